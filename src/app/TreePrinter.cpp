#include "app/TreePrinter.h"

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

CTreePrinter::CTreePrinter(const CTreeCtrl& tree, int maxDepth, std::FILE* out)
    : m_tree(tree), m_maxDepth(maxDepth), m_out(out)
{
    m_buffer.reserve(kFlushSize + 4096);
}

void CTreePrinter::AppendEscapedLabel(std::u16string_view label, std::string& out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < label.size(); ++i) {
        char32_t code = label[i];
        switch (code) {
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        if (code < 0x20 || code == 0x7F) {
            out += "\\x";
            out.push_back(kHex[code >> 4]);
            out.push_back(kHex[code & 0xF]);
            continue;
        }
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < label.size() && label[i + 1] >= 0xDC00 && label[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (label[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // UTF-8 cannot carry a lone surrogate
        }
        AppendUtf8(code, out);
    }
}

void CTreePrinter::WriteLine(HTREEITEM item, int depth)
{
    int image = 0;
    int selectedImage = 0;
    m_tree.GetItemImage(item, image, selectedImage);
    m_buffer.append(static_cast<std::size_t>(depth) * 2, ' ');
    m_buffer += std::to_string(image);
    m_buffer.push_back(' ');
    AppendEscapedLabel(m_tree.GetItemText(item).View(), m_buffer);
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

bool CTreePrinter::PrintAndConsume(HTREEITEM root)
{
    HTREEITEM item = root;
    int depth = 0;
    while (item && !m_failed) {
        WriteLine(item, depth);
        if (m_maxDepth < 0 || depth < m_maxDepth) {
            // Only an item with a child can have anything to fill: its placeholder is that child.
            if (m_tree.GetChildItem(item)) m_tree.Expand(item, TVE_EXPAND);
            if (HTREEITEM child = m_tree.GetChildItem(item)) {
                item = child;
                ++depth;
                continue;
            }
        }
        // The item's subtree is written: delete it and go on with the next sibling, climbing
        // as far as needed.
        while (item) {
            HTREEITEM next = m_tree.GetNextSiblingItem(item);
            HTREEITEM parent = item == root ? nullptr : m_tree.GetParentItem(item);
            m_tree.DeleteItem(item);
            if (next && item != root) {
                item = next;
                break;
            }
            item = parent;
            --depth;
        }
    }
    const bool flushed = Flush();
    return flushed && std::fflush(m_out) == 0;
}
