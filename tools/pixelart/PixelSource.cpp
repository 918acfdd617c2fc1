/*
 * Parses the text of a pixel-art source into one PixelImage or one error message. Run cuts the
 * text into numbered lines without blanks and comments, hands those before the first "image" line
 * to Directive, which fills in the sizes and the legend, and then gives each image with its rows
 * to Tile, which copies it into place. The sizes and the mask are checked between the two stages,
 * as Tile relies on whole tiles and an allocated picture. The first failure ends the parse.
 */
#include "PixelSource.h"

#include <charconv>
#include <optional>
#include <vector>

namespace pixelart {

bool PixelImage::HasTransparent() const
{
    for (int value : pixels) {
        if (value == kTransparent) return true;
    }
    return false;
}

namespace {

constexpr int kMaxSide = 256;

// The text points into the source passed to Run, so a Line is good only while that source lives.
// Numbers count from 1.
struct Line {
    int number = 0;
    std::string_view text;
};

// The carriage return of a CRLF file goes too; otherwise it would count as a pixel of the row.
std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The line "transparent . # sky" gives two words. A '#' as the second word is kept, so "mask #"
// reaches the message about legend characters and is not reported as a missing word.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        // After a keyword and its first value, a word starting with '#' starts a comment.
        if (end > at && text[at] == '#' && words.size() >= 2) break;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Accepts a word only when all of it is a number that fits an int: "16x" leaves an x over and
// fails, as does an overflow. A negative number passes here and is caught by the range check in
// Directive.
std::optional<int> ParseInt(std::string_view word)
{
    int value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Hex digits may be in either case, so "c0c0c0" finds index 7. The colour must equal a palette
// entry; no nearest one is chosen.
std::optional<int> PaletteIndex(std::string_view hex)
{
    if (hex.size() != 6) return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (error != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        if (kPalette[i] == value) return static_cast<int>(i);
    }
    return std::nullopt;
}

// A legend character must be visible and must not start a comment.
bool UsableCharacter(std::string_view word)
{
    // Rows are trimmed on the right and a line that starts with '#' is dropped, so a space or '#'
    // used as a pixel could vanish. The upper bound also keeps the character a valid index into
    // m_legend.
    return word.size() == 1 && word[0] > ' ' && word[0] < 0x7F && word[0] != '#';
}

// Holds the state of a single parse: Run moves m_image out at the end, and the legend is never
// cleared, so each text needs a new Parser.
class Parser {
public:
    explicit Parser(const std::string& name) : m_name(name) {}

    ParseResult Run(std::string_view text);

private:
    bool Fail(int line, const std::string& what);
    bool Directive(const Line& line);
    bool Tile(const Line& header, const std::vector<Line>& rows, int tileNumber);

    const std::string& m_name;
    std::string m_error;
    int m_width = 0, m_height = 0, m_tileWidth = 0, m_tileHeight = 0;
    // Stays 0 until a size line is read, so it also tells Run whether there was one.
    int m_sizeLine = 0;
    std::optional<char> m_maskCharacter;
    int m_maskLine = 0;
    // Character -> palette index or kTransparent.
    std::array<std::optional<int>, 128> m_legend{};
    PixelImage m_image;
};

bool Parser::Fail(int line, const std::string& what)
{
    m_error = line > 0 ? m_name + ":" + std::to_string(line) + ": " + what : m_name + ": " + what;
    return false;
}

bool Parser::Directive(const Line& line)
{
    std::vector<std::string_view> words = Words(line.text);
    std::string_view keyword = words[0];
    auto wantWords = [&](std::size_t count, const char* form) {
        return words.size() == count || Fail(line.number, std::string("expected \"") + form + "\"");
    };
    if (keyword == "size" || keyword == "tile") {
        const char* form = keyword == "size" ? "size WIDTH HEIGHT" : "tile WIDTH HEIGHT";
        if (!wantWords(3, form)) return false;
        std::optional<int> width = ParseInt(words[1]), height = ParseInt(words[2]);
        if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide)
            return Fail(line.number, std::string(keyword) + " must be two whole numbers from 1 to 256");
        // Size and tile may come in either order, since Run checks them against each other later;
        // a repeated line replaces the earlier values.
        if (keyword == "size") {
            m_width = *width;
            m_height = *height;
            m_sizeLine = line.number;
        } else {
            m_tileWidth = *width;
            m_tileHeight = *height;
        }
        return true;
    }
    if (keyword == "colour" || keyword == "transparent" || keyword == "mask") {
        const bool isColour = keyword == "colour";
        if (!wantWords(isColour ? 3 : 2, isColour            ? "colour CHARACTER RRGGBB"
                                         : keyword == "mask" ? "mask CHARACTER"
                                                             : "transparent CHARACTER"))
            return false;
        if (!UsableCharacter(words[1]))
            return Fail(line.number, "a legend character is one visible character other than '#'");
        const char character = words[1][0];
        // The character is just remembered here, because its colour line may come later; Run looks
        // it up when the legend is complete.
        if (keyword == "mask") {
            m_maskCharacter = character;
            m_maskLine = line.number;
            return true;
        }
        if (m_legend[character]) return Fail(line.number, std::string("'") + character + "' is already in the legend");
        if (!isColour) {
            m_legend[character] = kTransparent;
            return true;
        }
        std::optional<int> index = PaletteIndex(words[2]);
        if (!index)
            return Fail(line.number, "colour " + std::string(words[2]) + " is not one of the 16 palette colours");
        m_legend[character] = *index;
        return true;
    }
    return Fail(line.number,
                "unknown directive \"" + std::string(keyword) + "\" (rows of pixels come after an \"image\" line)");
}

bool Parser::Tile(const Line& header, const std::vector<Line>& rows, int tileNumber)
{
    std::string_view rest = header.text.substr(5);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    const std::string title(rest);
    std::string label = title.empty() ? "image " + std::to_string(tileNumber) : "image \"" + title + "\"";
    if (static_cast<int>(rows.size()) != m_tileHeight)
        return Fail(header.number, label + ": expected " + std::to_string(m_tileHeight) + " rows, found " +
                                       std::to_string(rows.size()));
    // Tiles fill the picture left to right, then down. In a 64 by 32 picture with 16 by 16 tiles,
    // tile 5 goes to column 5 % 4 = 1 and row 5 / 4 = 1, so left = 16 and top = 16.
    const int tilesAcross = m_width / m_tileWidth;
    const int left = tileNumber % tilesAcross * m_tileWidth;
    const int top = tileNumber / tilesAcross * m_tileHeight;
    for (int y = 0; y < m_tileHeight; ++y) {
        const Line& row = rows[y];
        if (static_cast<int>(row.text.size()) != m_tileWidth)
            return Fail(row.number, "row is " + std::to_string(row.text.size()) + " pixels wide, expected " +
                                        std::to_string(m_tileWidth));
        for (int x = 0; x < m_tileWidth; ++x) {
            // Unsigned, so that a byte from 0x80 up becomes a large index, which the size check
            // rejects, and not a negative one.
            const unsigned char character = static_cast<unsigned char>(row.text[x]);
            if (character >= m_legend.size() || !m_legend[character])
                return Fail(row.number, "column " + std::to_string(x + 1) + ": character '" +
                                            std::string(1, static_cast<char>(character)) + "' is not in the legend");
            m_image.pixels[static_cast<std::size_t>(top + y) * m_width + left + x] = *m_legend[character];
        }
    }
    return true;
}

ParseResult Parser::Run(std::string_view text)
{
    std::vector<Line> lines;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Counted before blank lines and comments are dropped, so messages name the line as it
        // stands in the source.
        ++number;
        std::string_view line = TrimRight(text.substr(start, end - start));
        if (!line.empty() && line[0] != '#') lines.push_back({number, line});
        start = end + 1;
    }

    auto isHeader = [](std::string_view line) {
        return line == "image" || line.starts_with("image ") || line.starts_with("image\t");
    };
    std::size_t at = 0;
    for (; at < lines.size() && !isHeader(lines[at].text); ++at) {
        if (!Directive(lines[at])) return {false, {}, m_error};
    }

    if (m_sizeLine == 0) {
        Fail(0, "no \"size WIDTH HEIGHT\" line");
        return {false, {}, m_error};
    }
    if (m_tileWidth == 0) {
        m_tileWidth = m_width;
        m_tileHeight = m_height;
    }
    if (m_width % m_tileWidth != 0 || m_height % m_tileHeight != 0) {
        Fail(m_sizeLine, "the size is not a whole number of tiles");
        return {false, {}, m_error};
    }
    m_image.width = m_width;
    m_image.height = m_height;
    m_image.pixels.assign(static_cast<std::size_t>(m_width) * m_height, 0);
    m_image.name = m_name;
    if (m_maskCharacter) {
        std::optional<int> index = m_legend[*m_maskCharacter];
        // A transparent character is refused because its value, -1, is what maskIndex uses for "no
        // mask".
        if (!index || *index == kTransparent) {
            Fail(m_maskLine, std::string("mask character '") + *m_maskCharacter + "' is not a colour of the legend");
            return {false, {}, m_error};
        }
        m_image.maskIndex = *index;
    }

    const int expectedTiles = (m_width / m_tileWidth) * (m_height / m_tileHeight);
    int tileNumber = 0;
    while (at < lines.size()) {
        const Line& header = lines[at++];
        std::vector<Line> rows;
        for (; at < lines.size() && !isHeader(lines[at].text); ++at) rows.push_back(lines[at]);
        // Checked before Tile runs, because a tile beyond the grid would be written past the end
        // of the pixels.
        if (tileNumber == expectedTiles) {
            Fail(header.number, "one image too many: the size holds " + std::to_string(expectedTiles));
            return {false, {}, m_error};
        }
        if (!Tile(header, rows, tileNumber++)) return {false, {}, m_error};
    }
    // Too few images would leave part of the picture at its initial index 0, which is black, so a
    // gap is an error.
    if (tileNumber != expectedTiles) {
        Fail(0, "expected " + std::to_string(expectedTiles) + " images, found " + std::to_string(tileNumber));
        return {false, {}, m_error};
    }
    return {true, std::move(m_image), {}};
}

}  // namespace

ParseResult ParsePixelSource(std::string_view text, const std::string& name) { return Parser(name).Run(text); }

}  // namespace pixelart
