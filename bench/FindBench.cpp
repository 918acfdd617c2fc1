// Times the find bar's search on one file, in the process that loaded it, as the window runs it:
//   absent      a search from the top for a text that the document does not hold
//   last        a search from the top for a text that only the last record holds, with the
//               reveal of its match (each ancestor expanded, the match selected)
//   expansion   one first expansion of the root's level (a fresh item for the document element
//               expanded through the view's handler), which the reveal may have to add
// Each is run ROUNDS times; the medians are printed in milliseconds, one "name value" per line,
// with the path of the last match. bench/run-find.sh sets them beside grep.
// Usage: tq_find_bench FILE ABSENT LAST [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nodetools/LocationPath.h"
#include "nodetools/NodeFinder.h"
#include "nodetools/NodeCommands.h"
#include "platform/framework/FrameWnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "platform/xmldom/XmlDom.h"
#include "shell/TarnquillView.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The search from the top to its first match, or to its end: how the find bar runs it, in slices.
FindStatus Search(const CDomStore& store, const std::string& text, NodeStop& match)
{
    CNodeFinder finder(store, CTextMatcher(text, false));
    finder.StartNext(NodeStop{});
    FindStatus status;
    while ((status = finder.Run(std::size_t{1} << 16)) == FindStatus::Running) {
    }
    if (status == FindStatus::Found) match = finder.Match();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: tq_find_bench FILE ABSENT LAST [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    RegisterXmlDomClasses();
    InitTreeViewControl();
    CHeadlessUserInterface userInterface;
    CWnd host;
    const RECT area{0, 0, 640, 480};
    host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, area, nullptr, 0);
    auto* view = static_cast<CTarnquillView*>(RUNTIME_CLASS(CTarnquillView)->CreateObject());
    view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &host, AFX_IDW_PANE_FIRST);
    if (!view->LoadXmlFile(CString::FromNameBytes(argv[1]))) {
        std::fprintf(stderr, "%s: the load failed\n", argv[1]);
        return 1;
    }
    const CTreeCtrl tree = view->GetTreeCtrl();
    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = CNodeCommands::DocumentStore(tree, keep);
    if (!store) return 1;

    std::vector<double> absent;
    std::vector<double> last;
    std::vector<double> expansion;
    std::string lastPath;
    for (int round = 0; round < rounds; ++round) {
        NodeStop match;
        Clock::time_point start = Clock::now();
        if (Search(*store, argv[2], match) != FindStatus::NotFound) {
            std::fprintf(stderr, "'%s' is in the document\n", argv[2]);
            return 1;
        }
        absent.push_back(Milliseconds(start));

        // Each round reveals in a tree as the load left it: the match's record collapsed again.
        start = Clock::now();
        if (Search(*store, argv[3], match) != FindStatus::Found) {
            std::fprintf(stderr, "'%s' is not in the document\n", argv[3]);
            return 1;
        }
        bool shownByItem = false;
        HTREEITEM item = CNodeCommands::Reveal(tree, *store, match, shownByItem);
        last.push_back(Milliseconds(start));
        lastPath = CLocationPath(*store).PathOf(match);
        for (HTREEITEM at = tree.GetParentItem(item); at && at != tree.GetRootItem(); at = tree.GetParentItem(at))
            tree.Expand(at, TVE_COLLAPSE);

        // The root's level made once more, under an item of its own.
        HTREEITEM root = tree.GetRootItem();
        auto* element = reinterpret_cast<IXMLDOMNode*>(tree.GetItemData(root));
        HTREEITEM fresh = view->InsertNodeItem(element, u"fresh", 0, 0, TVI_ROOT, TVI_LAST);
        start = Clock::now();
        tree.Expand(fresh, TVE_EXPAND);
        expansion.push_back(Milliseconds(start));
        tree.DeleteItem(fresh);
    }
    std::printf("absent %.1f\nlast %.1f\nexpansion %.1f\npath %s\n", Median(absent), Median(last), Median(expansion),
                lastPath.c_str());
    host.DestroyWindow();
    return 0;
}
