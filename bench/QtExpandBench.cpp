// Measures expansion in the window, offscreen, with the rows drawn: for each file, the first
// expansion of its root (a fresh root item with its placeholder, expanded through the view as a
// click would), Expand All of the root ("*", level by level through the control, with the
// progress of long work as a user sees it), scrolling to the last row, collapsing the root, the
// same Expand All with the tree detached from the window (what the program and the control cost
// on their own), and deleting every item. Each step is timed until the window has drawn its rows;
// each column gives the median of the rounds (the machine may be shared, and one lucky round says
// little). Make the files with tq_generate_xml (bench/run-load.sh
// shows how), e.g. wide 1000000, deep 10000, deep 100000. A program run by hand, never by ctest.
//
//   tq_qt_expand_bench [--rounds N] FILE...     (default 5 rounds)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "QtBenchWindow.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/TreeCtrl.h"
#include "platform/framework/Wnd.h"
#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtTreeModel.h"
#include "platform/gui/qt/QtTreeView.h"
#include "platform/treectrl/TreeControl.h"
#include "res/Resource.h"
#include "xmltree/XmlTreeView.h"

namespace {

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Lets the window lay out and draw what changed, as the event loop would.
void Draw(CQtTreeView& view)
{
    QApplication::processEvents();
    view.viewport()->repaint();
}

struct Row {
    unsigned long items = 0;
    double first = 0;
    double expandAll = 0;
    double bottom = 0;
    double collapse = 0;
    double detached = 0;
    double deleteAll = 0;
    double ratio = 0;  // Expand All over the first expansion, in the same round

    static constexpr double Row::*kColumns[] = {&Row::first,    &Row::expandAll, &Row::bottom, &Row::collapse,
                                                &Row::detached, &Row::deleteAll, &Row::ratio};
};

// Each column's median over the rounds.
Row Median(const std::vector<Row>& rounds)
{
    Row median;
    median.items = rounds.back().items;
    for (double Row::*column : Row::kColumns) {
        std::vector<double> values;
        for (const Row& round : rounds) values.push_back(round.*column);
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        median.*column = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    return median;
}

// As the view's Expand All sends them, under one wait cursor: TVM_EXPAND to the item and to every
// item below it that has a child, in pre-order.
void ExpandAllThroughTheControl(HWND tree, HTREEITEM top)
{
    CWaitCursor wait;
    const CSysTreeView* control = TreeControlFromWindow(tree);
    std::vector<HTREEITEM> pending{top};
    while (!pending.empty() && control) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        const std::size_t first = pending.size();
        for (HTREEITEM child = control->FirstChildOf(item); child; child = control->NextSiblingOf(child))
            if (control->HasChildren(child)) pending.push_back(child);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
}

// The root again as a fresh item with its placeholder, as the load leaves it before expanding it.
bool FreshRoot(CXmlTreeView& treeView, CQtTreeView& view)
{
    const CTreeCtrl control = treeView.GetTreeCtrl();
    HTREEITEM root = control.GetRootItem();
    if (!root) return false;
    ComPtr<IXMLDOMNode> rootNode(reinterpret_cast<IXMLDOMNode*>(control.GetItemData(root)));
    const CString label = control.GetItemText(root);
    control.DeleteAllItems();
    treeView.InsertNodeItem(rootNode.Get(), label, kDocumentElementImage, kDocumentElementImage, TVI_ROOT, TVI_LAST);
    Draw(view);
    return true;
}

bool Measure(CQtMainWindow& window, Row& row)
{
    CQtTreeView& view = *window.TreeView();
    window.SendCommand(ID_FILE_OPEN);
    Draw(view);
    auto* treeView = dynamic_cast<CXmlTreeView*>(CWnd::FromHandlePermanent(view.TreeModel()->Tree()));
    if (!treeView || !FreshRoot(*treeView, view)) return false;

    QElapsedTimer timer;
    timer.start();
    view.expand(view.model()->index(0, 0));
    Draw(view);
    row.first = Milliseconds(timer);

    if (!FreshRoot(*treeView, view)) return false;
    const QModelIndex root = view.model()->index(0, 0);
    view.setCurrentIndex(root);
    timer.restart();
    view.ExpandSubtree(root);
    Draw(view);
    row.expandAll = Milliseconds(timer);
    row.items = view.TreeModel()->Control()->GetCount();
    row.ratio = row.first > 0 ? row.expandAll / row.first : 0.0;

    timer.restart();
    view.scrollToBottom();
    Draw(view);
    row.bottom = Milliseconds(timer);

    timer.restart();
    view.collapse(view.model()->index(0, 0));
    Draw(view);
    row.collapse = Milliseconds(timer);

    if (!FreshRoot(*treeView, view)) return false;
    const HWND tree = view.TreeModel()->Tree();
    HTREEITEM top = view.TreeModel()->ItemOf(view.model()->index(0, 0));
    view.Attach(nullptr);
    timer.restart();
    ExpandAllThroughTheControl(tree, top);
    row.detached = Milliseconds(timer);
    view.Attach(tree);
    Draw(view);

    timer.restart();
    treeView->GetTreeCtrl().DeleteAllItems();
    Draw(view);
    row.deleteAll = Milliseconds(timer);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<BenchArguments> arguments = ParseBenchArguments("tq_qt_expand_bench", argc, argv);
    if (!arguments) return 2;
    const int rounds = arguments->rounds;
    const std::vector<std::filesystem::path>& files = arguments->files;
    std::size_t next = 0;
    return RunInMainWindow(
        "tq_qt_expand_bench", [&] { return CString::FromUtf8(files[next].string()); },
        [&](CQtMainWindow& window) {
            int status = 0;
            std::printf(
                "| file | items | first expansion | Expand All | Expand All / first | Expand All, no window | "
                "to the last row | collapse | delete all |\n");
            std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
            for (next = 0; next < files.size(); ++next) {
                const std::string name = files[next].filename().string();
                std::vector<Row> measuredRounds;
                bool measured = true;
                for (int round = 0; round < rounds && measured; ++round) {
                    Row row;
                    measured = Measure(window, row);
                    if (measured) measuredRounds.push_back(row);
                }
                if (!measured) {
                    std::fprintf(stderr, "tq_qt_expand_bench: %s did not load\n", name.c_str());
                    status = 1;
                    continue;
                }
                const Row median = Median(measuredRounds);
                std::printf("| %s | %lu | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n",
                            name.c_str(), median.items, median.first, median.expandAll, median.ratio, median.detached,
                            median.bottom, median.collapse, median.deleteAll);
                std::fflush(stdout);
            }
            return status;
        });
}
