/*
 * Turns the items of a tree control into indented lines by sending it messages. Walk goes through
 * the items with one loop and a depth counter, Next asks for a related item, and AppendLine
 * formats what LabelOf fetched. DumpTree also follows the siblings of the first item; DumpSubtree
 * does not.
 */
#include "support/TreeDump.h"

#include "platform/win/EscapedText.h"

#include <vector>

namespace {

HTREEITEM Next(HWND tree, HTREEITEM item, UINT relation)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The whole label: the buffer grows until the copy no longer fills it.
std::u16string LabelOf(HWND tree, HTREEITEM item, int& image, LPARAM& data)
{
    std::vector<WCHAR> buffer(256);
    for (;;) {
        TVITEMW fields{};
        fields.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
        fields.hItem = item;
        fields.pszText = buffer.data();
        fields.cchTextMax = static_cast<int>(buffer.size());
        // image and data keep the caller's 0 here, so a refused item is dumped as "0 <invalid>
        // <placeholder>".
        if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields))) return u"<invalid>";
        const std::u16string label(buffer.data());
        // A label that fills the buffer may have been cut. With 256 slots, 254 characters are
        // accepted, but 255 give 256 < 256, so the buffer doubles to 512 and the label is fetched
        // again.
        if (label.size() + 1 < buffer.size()) {
            image = fields.iImage;
            data = fields.lParam;
            return label;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void AppendLine(std::string& out, HWND tree, HTREEITEM item, int depth)
{
    int image = 0;
    LPARAM data = 0;
    const std::u16string label = LabelOf(tree, item, image, data);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::to_string(image);
    if (!label.empty()) {
        out += ' ';
        AppendEscapedText(label, out);
    }
    if (data == 0) out += " <placeholder>";
    out += '\n';
}

// Pre-order from `first` (and its following siblings when asked), climbing back by parent links.
std::string Walk(HWND tree, HTREEITEM first, bool siblings)
{
    std::string out;
    int depth = 0;
    HTREEITEM item = first;
    while (item) {
        AppendLine(out, tree, item, depth);
        if (HTREEITEM child = Next(tree, item, TVGN_CHILD)) {
            item = child;
            ++depth;
            continue;
        }
        for (;;) {
            // Tested before asking for the next sibling, or a subtree dump would run on into the
            // siblings of its own first item.
            if (depth == 0 && !siblings) return out;
            if (HTREEITEM next = Next(tree, item, TVGN_NEXT)) {
                item = next;
                break;
            }
            if (depth == 0) return out;
            item = Next(tree, item, TVGN_PARENT);
            --depth;
        }
    }
    return out;
}

}  // namespace

std::string DumpTree(HWND tree) { return Walk(tree, Next(tree, nullptr, TVGN_ROOT), true); }

std::string DumpSubtree(HWND tree, HTREEITEM item) { return Walk(tree, item, false); }
