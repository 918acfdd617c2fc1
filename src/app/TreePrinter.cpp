#include "app/TreePrinter.h"

#include <charconv>

#include "platform/win/EscapedText.h"

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

}  // namespace

CTreePrinter::CTreePrinter(const CTreeCtrl& tree, int maxDepth, std::FILE* out, const bool* stop)
    : m_tree(tree), m_control(TreeControlFromWindow(tree.m_hWnd)), m_maxDepth(maxDepth), m_out(out), m_stop(stop)
{
    m_buffer.reserve(kFlushSize + 4096);
}

void CTreePrinter::AppendEscapedLabel(std::u16string_view label, std::string& out) { AppendEscapedText(label, out); }

void CTreePrinter::WriteLine(HTREEITEM item, int depth)
{
    m_buffer.append(static_cast<std::size_t>(depth) * 2, ' ');
    char number[16];
    const auto written = std::to_chars(number, number + sizeof number, m_control->ImageOf(item));
    m_buffer.append(number, written.ptr);
    m_buffer.push_back(' ');
    AppendEscapedText(m_control->LabelOf(item), m_buffer);
    m_buffer.push_back('\n');
    if (m_buffer.size() >= kFlushSize) Flush();
}

bool CTreePrinter::Flush()
{
    if (!m_buffer.empty() && !m_failed && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

CTreePrinter::Outcome CTreePrinter::PrintAndConsume(HTREEITEM root, Root atEnd)
{
    const auto stopped = [this] { return m_stop && *m_stop; };
    HTREEITEM item = m_control && m_control->IsItem(root) ? root : nullptr;
    int depth = 0;
    while (item && !m_failed && !stopped()) {
        WriteLine(item, depth);
        if (m_maxDepth < 0 || depth < m_maxDepth) {
            // Only an item with a child can have anything to fill: its placeholder is that child.
            if (m_control->FirstChildOf(item)) m_tree.Expand(item, TVE_EXPAND);
            // A fill that went wrong has said so: its items are not written as if they were all.
            if (stopped()) break;
            if (HTREEITEM child = m_control->FirstChildOf(item)) {
                item = child;
                ++depth;
                continue;
            }
        }
        // The item's subtree is written: go on with the next sibling, climbing as far as needed.
        // An item that was not entered stays until its parent goes, which deletes it with the
        // parent's other children in one step; an entered item goes once its last child is
        // written; the root goes last with whatever is left.
        bool entered = false;
        while (item) {
            if (item == root) {
                if (atEnd == Root::Delete) m_tree.DeleteItem(root);
                item = nullptr;
                break;
            }
            HTREEITEM next = m_control->NextSiblingOf(item);
            HTREEITEM parent = next ? nullptr : m_control->ParentOf(item);
            if (entered) m_tree.DeleteItem(item);
            if (next) {
                item = next;
                break;
            }
            item = parent;
            entered = true;
            --depth;
        }
    }
    const bool flushed = Flush() && std::fflush(m_out) == 0;
    if (!flushed) return Outcome::OutputFailed;
    return stopped() ? Outcome::Stopped : Outcome::Written;
}
