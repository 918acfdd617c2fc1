/*
 * Finds a needle in UTF-8 text by first looking for one chosen code point of it, the anchor. The
 * constructor decodes the needle, folds it unless case matters, and has ChooseAnchor pick the code
 * point whose lead bytes look rarest. FindAnchored goes from one such byte to the next with
 * NextLead and has Verify compare the code points around it. The anchor and its lead bytes are
 * shared state that SetAnchor replaces together; another choice changes the speed of a search, not
 * what counts as a match.
 */
#include "nodetools/TextMatcher.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nodetools/CaseFolding.h"

namespace {

// The first byte of the UTF-8 form of `codePoint`.
unsigned char LeadByte(char32_t codePoint)
{
    if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
    // The shift binds tighter than the bitwise or: U+00E9 gives 0xC0 | 3, which is 0xC3.
    if (codePoint < 0x800) return static_cast<unsigned char>(0xC0 | codePoint >> 6);
    if (codePoint < 0x10000) return static_cast<unsigned char>(0xE0 | codePoint >> 12);
    return static_cast<unsigned char>(0xF0 | codePoint >> 18);
}

// Without a sample: how common a byte is in the text of documents, roughly (higher is commoner).
int GuessedFrequency(unsigned char byte)
{
    // The order is the weight: the space, first of 39, gets 3900 and the slash, last, gets 100.
    // Bytes not listed, such as capitals and those beyond ASCII, get 1.
    static constexpr std::string_view kCommon = " etaoinsrhldcumfpgwybvk0123456789.\"=<>/";
    const std::size_t at = kCommon.find(static_cast<char>(byte));
    return at == std::string_view::npos ? 1 : static_cast<int>(kCommon.size() - at) * 100;
}

}  // namespace

CTextMatcher::CTextMatcher(std::string_view needle, bool matchCase) : m_matchCase(matchCase)
{
    for (std::size_t at = 0; at < needle.size();) {
        std::size_t length = 0;
        const char32_t codePoint = DecodeUtf8(needle, at, length);
        m_needle.push_back(matchCase ? codePoint : FoldCase(codePoint));
        at += length;
    }
    if (m_needle.empty()) return;
    // With no sample yet, the guessed frequencies decide.
    ChooseAnchor({});
}

// Lists the code points that fold to the same one as `codePoint`, sorted. Beyond ASCII it tries
// the whole code space, over a million candidates, so it is costly to call.
std::vector<char32_t> CTextMatcher::CaseForms(char32_t codePoint)
{
    const char32_t folded = FoldCase(codePoint);
    std::vector<char32_t> forms;
    if (folded < 0x80) {
        // Only two code points beyond ASCII fold into it: KELVIN SIGN to k and LONG S to s.
        forms.push_back(folded);
        if (folded >= U'a' && folded <= U'z') forms.push_back(folded - 0x20);
        if (folded == U'k') forms.push_back(U'\u212A');
        if (folded == U's') forms.push_back(U'\u017F');
    } else {
        for (char32_t candidate = 0x80; candidate <= 0x10FFFF; ++candidate) {
            // Jumps over the surrogates, which are not characters.
            if (candidate == 0xD800) candidate = 0xE000;
            if (FoldNonAsciiCase(candidate) == folded) forms.push_back(candidate);
        }
    }
    std::sort(forms.begin(), forms.end());
    return forms;
}

void CTextMatcher::ChooseAnchor(std::string_view sample)
{
    if (m_needle.empty()) return;
    std::array<std::size_t, 256> counts{};
    for (const char byte : sample) ++counts[static_cast<unsigned char>(byte)];
    // Each distinct code point of the needle is weighed once; the rarest lead bytes win.
    std::size_t best = 0;
    std::size_t bestCost = std::numeric_limits<std::size_t>::max();
    for (std::size_t index = 0; index < m_needle.size(); ++index) {
        const char32_t codePoint = m_needle[index];
        std::vector<char32_t> forms;
        // A code point beyond ASCII is weighed by itself alone, which spares the long search in
        // CaseForms; SetAnchor makes that search once, for the winner.
        if (m_matchCase || codePoint >= 0x80) forms.push_back(codePoint);
        else forms = CaseForms(codePoint);
        std::array<bool, 256> seen{};
        std::size_t cost = 0;
        for (const char32_t form : forms) {
            const unsigned char lead = LeadByte(form);
            if (seen[lead]) continue;
            seen[lead] = true;
            // Adding 1 for each lead byte makes fewer bytes win when none is in the sample.
            // Without a sample and ignoring case, "key" costs 1702 for k (k, K and the KELVIN
            // SIGN's 0xE2), 3801 for e and 2001 for y, so k is the anchor.
            cost += sample.empty() ? static_cast<std::size_t>(GuessedFrequency(lead)) : counts[lead] + 1;
        }
        // On a tie the earlier code point stays.
        if (cost < bestCost) bestCost = cost, best = index;
    }
    SetAnchor(best);
}

void CTextMatcher::SetAnchor(std::size_t index)
{
    m_anchor = index;
    m_isLead.fill(false);
    m_leadCount = 0;
    const std::vector<char32_t> forms = m_matchCase ? std::vector<char32_t>{m_needle[index]}
                                                    : CaseForms(m_needle[index]);
    for (const char32_t form : forms) {
        const unsigned char lead = LeadByte(form);
        // Forms often share a lead byte: U+00E9 and U+00C9 both start with 0xC3, which counts
        // once.
        if (m_isLead[lead]) continue;
        m_isLead[lead] = true;
        if (m_leadCount < static_cast<int>(m_leads.size())) m_leads[m_leadCount] = lead;
        // Counts on even when m_leads is full, so that NextLead can tell that the list is
        // incomplete and use the table m_isLead instead.
        ++m_leadCount;
    }
}

bool CTextMatcher::Same(char32_t codePoint, std::size_t index) const
{
    // Only the text's side is folded here; the needle was folded in the constructor.
    return (m_matchCase ? codePoint : FoldCase(codePoint)) == m_needle[index];
}

// The offset of the first lead byte from `at` on, or `size` when there is none. The plain loop at
// the end handles the last bytes, and everything when the vector path cannot be used.
std::size_t CTextMatcher::NextLead(const unsigned char* data, std::size_t at, std::size_t size) const
{
#if defined(__SSE2__)
    if (m_leadCount <= static_cast<int>(m_leads.size())) {
        const __m128i first = _mm_set1_epi8(static_cast<char>(m_leads[0]));
        // Unused places repeat the first lead byte, so they add no false hits.
        const __m128i second = _mm_set1_epi8(static_cast<char>(m_leads[m_leadCount > 1 ? 1 : 0]));
        const __m128i third = _mm_set1_epi8(static_cast<char>(m_leads[m_leadCount > 2 ? 2 : 0]));
        const __m128i fourth = _mm_set1_epi8(static_cast<char>(m_leads[m_leadCount > 3 ? 3 : 0]));
        const auto hits = [&](const __m128i chunk) {
            __m128i equal = _mm_or_si128(_mm_cmpeq_epi8(chunk, first), _mm_cmpeq_epi8(chunk, second));
            equal = _mm_or_si128(equal, _mm_or_si128(_mm_cmpeq_epi8(chunk, third), _mm_cmpeq_epi8(chunk, fourth)));
            return static_cast<unsigned>(_mm_movemask_epi8(equal));
        };
        for (; at + 32 <= size; at += 32) {
            const unsigned low = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
            const unsigned high = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16)));
            // Bit n of the mask stands for byte at + n, so the lowest set bit is the first hit: a
            // hit at byte 3 of the second half is bit 19.
            if (const unsigned mask = low | high << 16) return at + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#endif
    while (at < size && !m_isLead[data[at]]) ++at;
    return at;
}

// Compares the needle around an anchor candidate, backwards and then forwards. `begin` and `end`
// are set only on success. They come from decoding, since a match can differ from the needle in
// bytes: k takes one, the KELVIN SIGN three.
bool CTextMatcher::Verify(std::string_view text, std::size_t from, std::size_t at, std::size_t& begin,
                          std::size_t& end) const
{
    std::size_t length = 0;
    // A lead byte alone proves little: 0xC3 starts every code point from U+00C0 to U+00FF.
    if (!Same(DecodeUtf8(text, at, length), m_anchor)) return false;
    std::size_t back = at;
    for (std::size_t index = m_anchor; index-- > 0;) {
        if (back <= from) return false;
        const std::size_t start = PreviousCodePointStart(text, back);
        if (start < from) return false;
        std::size_t previousLength = 0;
        const char32_t codePoint = DecodeUtf8(text, start, previousLength);
        // The code point must end just where the next begins; otherwise the bytes are malformed
        // and stepping back and decoding disagree.
        if (start + previousLength != back || !Same(codePoint, index)) return false;
        back = start;
    }
    std::size_t forward = at + length;
    for (std::size_t index = m_anchor + 1; index < m_needle.size(); ++index) {
        if (forward >= text.size()) return false;
        std::size_t nextLength = 0;
        if (!Same(DecodeUtf8(text, forward, nextLength), index)) return false;
        forward += nextLength;
    }
    begin = back;
    end = forward;
    return true;
}

// The anchor must lie in [anchorFrom, anchorLimit), but the match may begin before that range,
// down to `from`, and end after it. An empty needle matches nothing.
bool CTextMatcher::FindAnchored(std::string_view text, std::size_t from, std::size_t anchorFrom,
                                std::size_t anchorLimit, std::size_t& begin, std::size_t& end,
                                std::size_t& anchor) const
{
    if (m_needle.empty() || from >= text.size()) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t limit = std::min(anchorLimit, text.size());
    // Every code point before the anchor takes at least a byte.
    for (std::size_t at = std::max(anchorFrom, from + m_anchor); (at = NextLead(data, at, limit)) < limit; ++at)
        if (Verify(text, from, at, begin, end)) {
            anchor = at;
            return true;
        }
    return false;
}
