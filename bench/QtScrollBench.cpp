// Measures the window with a million items under the root, offscreen: how long the file takes to
// show after File Open (parse, the root's expansion, the model's rows), how long the view takes
// to lay out and draw the rows again after the root is collapsed and expanded, how long a first
// expansion of the root takes until its million rows are drawn, and how smoothly it scrolls from
// top to bottom. A program run by hand, never by ctest.
//
//   tq_qt_scroll_bench [ITEMS]     (default 1000000)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QtBenchWindow.h"
#include "platform/framework/Wnd.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/TreeCtrl.h"
#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtTreeModel.h"
#include "platform/gui/qt/QtTreeView.h"
#include "res/Resource.h"
#include "xmltree/XmlTreeView.h"

namespace {

std::filesystem::path WriteWideFile(long items)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tarnquill-scroll-bench-" + std::to_string(items) + ".xml");
    std::ofstream out(path, std::ios::binary);
    out << "<root>\n";
    for (long i = 0; i < items; ++i) out << "<item n='" << i << "'/>\n";
    out << "</root>\n";
    return path;
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

struct Steps {
    int count = 0;
    double total = 0;
    double worst = 0;
    void Add(double ms)
    {
        ++count;
        total += ms;
        worst = std::max(worst, ms);
    }
    void Print(const char* what) const
    {
        std::printf("%-36s %8d steps, %9.1f ms, mean %7.3f ms, worst %7.3f ms\n", what, count, total,
                    count ? total / count : 0.0, worst);
    }
};

// Scrolls the view by `step` from top to bottom, drawing after each step; at most `limit` steps.
Steps Scroll(CQtTreeView& view, int step, int limit)
{
    Steps steps;
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    for (int value = 0; value <= bar->maximum() && steps.count < limit; value += step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value);
        QApplication::processEvents();
        view.viewport()->repaint();
        steps.Add(Milliseconds(timer));
        if (value == bar->maximum()) break;
        if (value + step > bar->maximum()) value = bar->maximum() - step;
    }
    return steps;
}

}  // namespace

int main(int argc, char** argv)
{
    const long items = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    if (items <= 0) {
        std::fprintf(stderr, "usage: tq_qt_scroll_bench [ITEMS]\n");
        return 2;
    }
    const std::filesystem::path file = WriteWideFile(items);
    const int status = RunInMainWindow(
        "tq_qt_scroll_bench", [&] { return CString::FromUtf8(file.string()); },
        [&](CQtMainWindow& window) {
            CQtTreeView& view = *window.TreeView();
            std::printf("%ld items under the root\n", items);

            QElapsedTimer timer;
            timer.start();
            window.SendCommand(ID_FILE_OPEN);
            const double opened = Milliseconds(timer);
            QApplication::processEvents();
            view.viewport()->repaint();
            std::printf("%-36s %9.1f ms (of which File Open %.1f ms)\n", "open until the rows are drawn",
                        Milliseconds(timer), opened);
            const QModelIndex root = view.model()->index(0, 0);
            std::printf("%-36s %9d\n", "rows under the root", view.model()->rowCount(root));

            view.collapse(root);
            QApplication::processEvents();
            timer.restart();
            view.expand(root);
            QApplication::processEvents();
            view.viewport()->repaint();
            std::printf("%-36s %9.1f ms\n", "expand the root until drawn", Milliseconds(timer));

            // The first expansion on its own: the root again as a fresh item with its placeholder,
            // then expanded through the view, so that the view's handler makes the million items
            // while the window watches, until they are drawn.
            HWND tree = static_cast<CQtTreeModel*>(view.model())->Tree();
            auto* treeView = dynamic_cast<CXmlTreeView*>(CWnd::FromHandlePermanent(tree));
            if (!treeView) {
                std::fprintf(stderr, "tq_qt_scroll_bench: no tree view\n");
                return 1;
            }
            const CTreeCtrl control = treeView->GetTreeCtrl();
            ComPtr<IXMLDOMNode> rootNode(reinterpret_cast<IXMLDOMNode*>(control.GetItemData(control.GetRootItem())));
            const CString rootLabel = control.GetItemText(control.GetRootItem());
            control.DeleteAllItems();
            treeView->InsertNodeItem(rootNode.Get(), rootLabel, kDocumentElementImage, kDocumentElementImage, TVI_ROOT,
                                     TVI_LAST);
            QApplication::processEvents();
            const QModelIndex freshRoot = view.model()->index(0, 0);
            timer.restart();
            view.expand(freshRoot);
            QApplication::processEvents();
            view.viewport()->repaint();
            std::printf("%-36s %9.1f ms (%d rows)\n", "first expansion until drawn", Milliseconds(timer),
                        view.model()->rowCount(freshRoot));

            const int page = std::max(1, view.verticalScrollBar()->pageStep());
            Scroll(view, page, 5000).Print("page by page (first 5000 pages)");
            const int range = view.verticalScrollBar()->maximum();
            Scroll(view, std::max(1, range / 500), 1000).Print("top to bottom in 500 jumps");
            timer.restart();
            view.scrollToBottom();
            QApplication::processEvents();
            view.viewport()->repaint();
            std::printf("%-36s %9.1f ms\n", "scrollToBottom", Milliseconds(timer));
            return 0;
        });
    std::filesystem::remove(file);
    return status;
}
