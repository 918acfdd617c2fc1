/*
 * Searches a loaded document for a text and writes one location path per matching node. The
 * document is opened first, its store is then borrowed from the tree control, and the finder and
 * the path writer both work on that store. The finder runs in slices until it reports NotFound,
 * which ends the loop whether or not anything matched before.
 */
#include "app/FindMode.h"

#include <new>

#include "app/PrintMode.h"
#include "nodetools/LocationPath.h"
#include "nodetools/NodeFinder.h"
#include "nodetools/NodeCommands.h"
#include "shell/TarnquillView.h"

namespace {

// How many stops the search tries between two looks at the output.
constexpr std::size_t kStopsPerSlice = std::size_t{1} << 16;

int FindInFile(const std::string& text, bool matchCase, const CString& path, std::FILE* out, std::FILE* err)
{
    CTerminalDocument document(path, err);
    if (!document.Open()) return 1;

    ComPtr<IXMLDOMNode> keep;
    const CDomStore* store = CNodeCommands::DocumentStore(document.View().GetTreeCtrl(), keep);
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
        const bool sameAttribute = match.field == StopField::AttributeValue &&
                                   previous.field == StopField::AttributeName &&
                                   previous.attribute == match.attribute && previous.path == match.path;
        // Set even for a match that is then skipped, so it is always the stop just before. With
        // the text "id", id="id1" stops at the name, which is written, and then at the value,
        // which is not: one line, found is 1.
        previous = match;
        if (sameAttribute) continue;
        ++found;
        const std::string line = paths.PathOf(match) + '\n';
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
            std::fputs("tarnquill: could not write the matches to standard output.\n", err);
            return 1;
        }
    }
    // Buffered lines may fail only when they are flushed, so success is not reported before this.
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
        // Sends out the paths found so far ahead of the message; the status is 1 even if some were
        // written.
        std::fflush(out);
        std::fputs("tarnquill: there is not enough memory to search the whole document.\n", err);
        return 1;
    }
}
