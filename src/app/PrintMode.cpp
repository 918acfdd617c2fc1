#include "app/PrintMode.h"

#include <new>

#include "app/TreePrinter.h"
#include "platform/framework/FrameWnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "platform/win/Unicode.h"
#include "shell/TarnquillDoc.h"
#include "shell/TarnquillView.h"

namespace {

int PrintTree(const CString& path, int maxDepth, std::FILE* out, std::FILE* err)
{
    // Every box the window would show is an error: after one, nothing more is printed and the
    // print fails, so that a tree that could not be filled whole is never taken for the whole.
    bool reported = false;
    CHeadlessUserInterface userInterface;
    userInterface.SetMessageBoxListener([err, &path, &reported](const MessageBoxRecord& box) {
        reported = true;
        const std::string text = TerminalText(box.text, path);
        std::fprintf(err, "%s\n", text.c_str());
        std::fflush(err);
    });

    // The view lives in a window of its own, as in the desktop window, so that the tree
    // control's notifications reach it the same way.
    CWnd host;
    const RECT area{0, 0, 640, 480};
    if (!host.CreateEx(0, nullptr, u"Tarnquill", WS_OVERLAPPED, area, nullptr, 0)) {
        std::fprintf(err, "tarnquill: could not make the view's window.\n");
        return 1;
    }
    // Destroying the host while it is still attached lets the items that remain give their
    // nodes back through the usual notifications.
    struct HostGuard {
        CWnd& host;
        ~HostGuard() { host.DestroyWindow(); }
    } guard{host};

    auto* view = static_cast<CTarnquillView*>(RUNTIME_CLASS(CTarnquillView)->CreateObject());
    if (!view || !view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &host, AFX_IDW_PANE_FIRST)) {
        std::fprintf(err, "tarnquill: could not make the tree view.\n");
        return 1;
    }
    // The window opens a file through the document's open hook: the framework's open step, then
    // the view's load; so does the print mode.
    CTarnquillDoc document;
    document.AddView(view);
    if (!document.OnOpenDocument(path) || reported) return 1;

    CTreePrinter printer(view->GetTreeCtrl(), maxDepth, out, &reported);
    switch (printer.PrintAndConsume(view->GetTreeCtrl().GetRootItem())) {
    case CTreePrinter::Outcome::Written: return 0;
    case CTreePrinter::Outcome::Stopped: return 1;
    case CTreePrinter::Outcome::LabelUnreadable:
        std::fputs("tarnquill: the tree is incomplete: there was not enough memory to read an item's label.\n", err);
        return 1;
    case CTreePrinter::Outcome::OutputFailed: break;
    }
    std::fputs("tarnquill: could not write the tree to standard output.\n", err);
    return 1;
}

}  // namespace

std::string TerminalText(const CString& text, const CString& path)
{
    const std::u16string quoted = u"\u201C" + path.Str() + u"\u201D";
    std::string out;
    std::u16string_view rest = text.View();
    for (std::size_t at; (at = rest.find(quoted)) != std::u16string_view::npos;) {
        AppendUtf16AsUtf8(rest.substr(0, at + 1), out);
        CTreePrinter::AppendEscapedLabel(path.View(), out);
        rest.remove_prefix(at + quoted.size() - 1);
    }
    AppendUtf16AsUtf8(rest, out);
    return out;
}

int RunPrintMode(const CString& path, int maxDepth, std::FILE* out, std::FILE* err)
{
    // Memory that runs out outside any window's message (where the framework reports it) ends
    // the print here, with what was written so far in whole lines.
    try {
        return PrintTree(path, maxDepth, out, err);
    } catch (const std::bad_alloc&) {
        std::fflush(out);
        std::fputs("tarnquill: there is not enough memory to show the whole tree.\n", err);
        return 1;
    }
}
