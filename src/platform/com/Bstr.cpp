// A BSTR points just past a 32-bit byte count; the characters end with an uncounted NUL.
#include "platform/com/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "platform/win/Unicode.h"

namespace {

// Short strings (the names and kinds that a tree's fill asks for, one pair per item) are made and
// freed in turn: their blocks, in four sizes, wait on a short list per size and thread for the
// next string rather than going back to the heap. The size of a block follows from the byte
// count in it, so freeing needs nothing more. Off under AddressSanitizer, so that it still sees a
// freed string that is used.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#elif defined(__has_feature)
constexpr bool kKeepBlocks = !__has_feature(address_sanitizer);
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr std::size_t kBlockStep = 16;
constexpr std::size_t kBlockSizes = 4;
constexpr std::size_t kKeptPerSize = 32;

struct KeptBlock {
    KeptBlock* next;
};

class CKeptBlocks {
public:
    CKeptBlocks() = default;
    CKeptBlocks(const CKeptBlocks&) = delete;
    CKeptBlocks& operator=(const CKeptBlocks&) = delete;
    ~CKeptBlocks()
    {
        for (KeptBlock* first : m_first) {
            while (first) std::free(std::exchange(first, first->next));
        }
    }

    // A block of the size for `blockBytes`, from the list or the heap; null when memory runs out.
    void* Take(std::size_t blockBytes)
    {
        if (blockBytes > kBlockStep * kBlockSizes) return std::malloc(blockBytes);
        const std::size_t size = (blockBytes - 1) / kBlockStep;
        if (KeptBlock* block = m_first[size]) {
            m_first[size] = block->next;
            --m_count[size];
            return block;
        }
        return std::malloc((size + 1) * kBlockStep);
    }
    // Keeps a block that Take gave for `blockBytes`, or frees it when its list is full.
    void Give(void* block, std::size_t blockBytes)
    {
        const std::size_t size = (blockBytes - 1) / kBlockStep;
        if (blockBytes > kBlockStep * kBlockSizes || m_count[size] == kKeptPerSize) {
            std::free(block);
            return;
        }
        m_first[size] = new (block) KeptBlock{m_first[size]};
        ++m_count[size];
    }

private:
    KeptBlock* m_first[kBlockSizes] = {};
    std::uint32_t m_count[kBlockSizes] = {};
};

thread_local CKeptBlocks t_keptBlocks;

std::size_t BlockBytes(std::size_t bytes) { return sizeof(DWORD) + bytes + sizeof(WCHAR); }

}  // namespace

BSTR SysAllocStringLen(const WCHAR* text, UINT length)
{
    if (length > (std::numeric_limits<DWORD>::max() - sizeof(DWORD) - sizeof(WCHAR)) / sizeof(WCHAR)) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(kKeepBlocks ? t_keptBlocks.Take(BlockBytes(bytes))
                                                          : std::malloc(BlockBytes(bytes)));
    if (!block) return nullptr;
    const DWORD byteCount = static_cast<DWORD>(bytes);
    std::memcpy(block, &byteCount, sizeof byteCount);
    auto* characters = reinterpret_cast<WCHAR*>(block + sizeof(DWORD));
    if (text) std::memcpy(characters, text, bytes);
    characters[length] = u'\0';
    return characters;
}

BSTR SysAllocString(const WCHAR* text)
{
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<WCHAR>::length(text)));
}

BSTR SysAllocStringFromUtf8(std::string_view text)
{
    // Most names and values are ASCII: widen those straight into the string, in the one pass
    // that finds out whether they are; at the first other byte the text is decoded instead.
    if (text.size() > std::numeric_limits<UINT>::max()) return nullptr;
    BSTR ascii = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (!ascii) return nullptr;
    std::size_t widened = 0;
    for (; widened < text.size(); ++widened) {
        const auto unit = static_cast<unsigned char>(text[widened]);
        if (unit >= 0x80) break;
        ascii[widened] = unit;
    }
    if (widened == text.size()) return ascii;
    SysFreeString(ascii);
    const std::u16string wide = Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void SysFreeString(BSTR text)
{
    if (!text) return;
    unsigned char* block = reinterpret_cast<unsigned char*>(text) - sizeof(DWORD);
    if (!kKeepBlocks) {
        std::free(block);
        return;
    }
    DWORD byteCount = 0;
    std::memcpy(&byteCount, block, sizeof byteCount);
    t_keptBlocks.Give(block, BlockBytes(byteCount));
}

UINT SysStringLen(BSTR text)
{
    if (!text) return 0;
    DWORD byteCount = 0;
    std::memcpy(&byteCount, reinterpret_cast<unsigned char*>(text) - sizeof(DWORD), sizeof byteCount);
    return byteCount / sizeof(WCHAR);
}
