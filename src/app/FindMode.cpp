#include "app/FindMode.h"

#include <new>

#include "app/PrintMode.h"
#include "inspect/LocationPath.h"
#include "inspect/NodeFinder.h"
#include "inspect/NodeInspector.h"
#include "platform/framework/FrameWnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "shell/TarnquillDoc.h"
#include "shell/TarnquillView.h"

namespace {

// How many stops the search tries between two looks at the output.
constexpr std::size_t kStopsPerSlice = std::size_t{1} << 16;

int FindInFile(const std::string& text, bool matchCase, const CString& path, std::FILE* out, std::FILE* err)
{
    bool reported = false;
    CHeadlessUserInterface userInterface;
    userInterface.SetMessageBoxListener([err, &path, &reported](const MessageBoxRecord& box) {
        reported = true;
        std::fprintf(err, "%s\n", TerminalText(box.text, path).c_str());
        std::fflush(err);
    });

    // The view in a window of its own, opened through the document, exactly as the print mode does.
    CWnd host;
    const RECT area{0, 0, 640, 480};
    if (!host.CreateEx(0, nullptr, u"Tarnquill", WS_OVERLAPPED, area, nullptr, 0)) {
        std::fprintf(err, "tarnquill: could not make the view's window.\n");
        return 1;
    }
    struct HostGuard {
        CWnd& host;
        ~HostGuard() { host.DestroyWindow(); }
    } guard{host};
    auto* view = static_cast<CTarnquillView*>(RUNTIME_CLASS(CTarnquillView)->CreateObject());
    if (!view || !view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &host, AFX_IDW_PANE_FIRST)) {
        std::fprintf(err, "tarnquill: could not make the tree view.\n");
        return 1;
    }
    CTarnquillDoc document;
    document.AddView(view);
    if (!document.OnOpenDocument(path) || reported) return 1;

    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = CNodeInspector::DocumentStore(view->GetTreeCtrl(), keep);
    if (!store) return 1;
    CNodeFinder finder(*store, CTextMatcher(text, matchCase));
    CLocationPath paths(*store);
    finder.StartAll();
    int found = 0;
    NodeStop previous;
    for (FindStatus status; (status = finder.Run(kStopsPerSlice)) != FindStatus::NotFound;) {
        if (status == FindStatus::Running) continue;
        const NodeStop& match = finder.Match();
        // An attribute's name and value are two stops of one node.
        const bool sameAttribute = match.part == StopPart::AttributeValue && previous.part == StopPart::AttributeName &&
                                   previous.attribute == match.attribute && previous.path == match.path;
        previous = match;
        if (sameAttribute) continue;
        ++found;
        const std::string line = paths.PathOf(match) + '\n';
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
            std::fputs("tarnquill: could not write the matches to standard output.\n", err);
            return 1;
        }
    }
    if (std::fflush(out) != 0) {
        std::fputs("tarnquill: could not write the matches to standard output.\n", err);
        return 1;
    }
    return found > 0 ? 0 : 1;
}

}  // namespace

int RunFindMode(const std::string& text, bool matchCase, const CString& path, std::FILE* out, std::FILE* err)
{
    try {
        return FindInFile(text, matchCase, path, out, err);
    } catch (const std::bad_alloc&) {
        std::fflush(out);
        std::fputs("tarnquill: there is not enough memory to search the whole document.\n", err);
        return 1;
    }
}
