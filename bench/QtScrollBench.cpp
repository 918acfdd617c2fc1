// Measures the window with a million items under the root, offscreen: how long the file takes to
// show after File Open (parse, the root's expansion, the model's rows), how long the view takes
// to lay out and draw the rows again after the root is collapsed and expanded, how long a first
// expansion of the root takes until its million rows are drawn, and how smoothly it scrolls from
// top to bottom. A program run by hand, never by ctest.
//
//   tq_qt_scroll_bench [ITEMS]     (default 1000000)
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/TarnquillApp.h"
#include "platform/framework/Wnd.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/TreeCtrl.h"
#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtTreeModel.h"
#include "platform/gui/qt/QtTreeView.h"
#include "platform/gui/qt/QtUserInterface.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/ProgramResources.h"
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path file = WriteWideFile(items);
    // The recent-file list of this run goes to a folder of its own, not the user's settings.
    const std::filesystem::path settings = std::filesystem::temp_directory_path() / "tarnquill-scroll-bench-settings";
    std::filesystem::create_directories(settings);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);

    CQtUserInterface userInterface(argc, argv);
    RegisterProgramResources();
    RegisterXmlDomClasses();
    InitTreeViewControl();
    userInterface.SetFileDialogAnswerer(
        [&](const FileDialogRequest&) -> std::optional<CString> { return CString::FromUtf8(file.string()); });
    userInterface.SetDialogHook([](QDialog& dialog) {
        std::fprintf(stderr, "tq_qt_scroll_bench: a box came up: %s\n", qPrintable(dialog.windowTitle()));
    });

    CTarnquillApp app;
    int status = 0;
    QTimer::singleShot(0, [&] {
        CWnd* main = AfxGetMainWnd();
        CQtMainWindow* window = main ? userInterface.MainWindowOf(main->m_hWnd) : nullptr;
        if (!window) {
            std::fprintf(stderr, "tq_qt_scroll_bench: no main window\n");
            status = 1;
            return;
        }
        window->resize(800, 600);
        CQtTreeView& view = *window->TreeView();
        std::printf("%ld items under the root\n", items);

        QElapsedTimer timer;
        timer.start();
        window->SendCommand(ID_FILE_OPEN);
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
            status = 1;
            return;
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
        if (CWnd* still = AfxGetMainWnd()) still->SendMessage(WM_CLOSE);
    });
    AfxWinMain({CString(u"tq_qt_scroll_bench")});
    std::filesystem::remove(file);
    std::filesystem::remove_all(settings);
    return status;
}
