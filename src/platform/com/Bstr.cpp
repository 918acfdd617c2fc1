// A BSTR points just past a 32-bit byte count; the characters end with an uncounted NUL.
#include "platform/com/Bstr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win/Unicode.h"

BSTR SysAllocStringLen(const WCHAR* text, UINT length)
{
    if (length > (std::numeric_limits<DWORD>::max() - sizeof(DWORD) - sizeof(WCHAR)) / sizeof(WCHAR)) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(DWORD) + bytes + sizeof(WCHAR)));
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
    // Most names and values are ASCII: widen those straight into the string, without a copy.
    if (text.size() > std::numeric_limits<UINT>::max()) return nullptr;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        BSTR ascii = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
        if (ascii) std::copy(text.begin(), text.end(), ascii);
        return ascii;
    }
    const std::u16string wide = Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void SysFreeString(BSTR text)
{
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(DWORD));
}

UINT SysStringLen(BSTR text)
{
    if (!text) return 0;
    DWORD byteCount = 0;
    std::memcpy(&byteCount, reinterpret_cast<unsigned char*>(text) - sizeof(DWORD), sizeof byteCount);
    return byteCount / sizeof(WCHAR);
}
