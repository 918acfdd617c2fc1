// CTextMatcher: a plain-substring search for one text in UTF-8 texts, as the find bar and
// `--find` match: case-insensitive by Unicode simple case folding (each code point folded alone,
// so "straße" does not match "STRASSE"), or exact with match case. No pattern syntax.
//
// It looks first for one code point of the text, its anchor, chosen where its bytes are rarest,
// scanning for the first bytes of every form that folds to it; each hit is then checked
// backwards and forwards. A hit costs a few code points; the scan between hits runs over 16
// bytes at a time.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

class CTextMatcher {
public:
    // `needle` is UTF-8 (ill-formed bytes count as U+FFFD); an empty needle matches nothing.
    CTextMatcher(std::string_view needle, bool matchCase);

    bool IsEmpty() const { return m_needle.empty(); }
    bool MatchesCase() const { return m_matchCase; }
    // Chooses the anchor by how often its bytes occur in `sample` (a stretch of the text to be
    // searched); without a sample a fixed guess at the letters of text is used.
    void ChooseAnchor(std::string_view sample);

    // True when `text` holds the needle.
    bool Contains(std::string_view text) const
    {
        std::size_t begin = 0;
        std::size_t end = 0;
        return Find(text, 0, begin, end);
    }
    // The first match lying wholly in text[from, size) by the place of its anchor: true, with its
    // bytes in [begin, end); false when there is none.
    bool Find(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) const
    {
        std::size_t anchor = 0;
        return FindAnchored(text, from, from, text.size(), begin, end, anchor);
    }
    // The first match in text[from, size) whose anchor lies in [anchorFrom, anchorLimit), and
    // where its anchor lies: so that a long text can be searched in slices without losing a
    // match across their seams, and every match found in turn.
    bool FindAnchored(std::string_view text, std::size_t from, std::size_t anchorFrom, std::size_t anchorLimit,
                      std::size_t& begin, std::size_t& end, std::size_t& anchor) const;

    // The code points that fold to `codePoint` (itself among them), ascending.
    static std::vector<char32_t> CaseForms(char32_t codePoint);

private:
    bool Same(char32_t codePoint, std::size_t index) const;
    std::size_t NextLead(const unsigned char* data, std::size_t at, std::size_t size) const;
    bool Verify(std::string_view text, std::size_t from, std::size_t at, std::size_t& begin, std::size_t& end) const;
    void SetAnchor(std::size_t index);

    std::vector<char32_t> m_needle;  // folded unless case matters
    bool m_matchCase;
    std::size_t m_anchor = 0;
    std::array<bool, 256> m_isLead{};
    std::array<unsigned char, 4> m_leads{};
    int m_leadCount = 0;  // how many distinct lead bytes; above 4 the scan goes byte by byte
};
