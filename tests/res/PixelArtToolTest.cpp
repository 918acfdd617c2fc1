/*
 * Checks the pixel-art code at two levels: the parser and the writers called directly, and the
 * built tool run as a child process. The direct tests turn source text into an image, hand it to a
 * writer and check the bytes that come back, through DibView for bitmaps and icons and
 * StoredPngRows for PNGs. The tool tests work in a temporary folder and judge the exit status, the
 * error text and the files left there. Malformed sources go through both levels, so parser and
 * tool must report the same fault.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BmpReader.h"
#include "ImageWriters.h"
#include "PixelSource.h"
#include "support/TempDir.h"

namespace {

using pixelart::ParsePixelSource;

const std::string kLegend =
    "colour k 000000\n"
    "colour w FFFFFF\n"
    "colour r FF0000\n"
    "colour g C0C0C0\n";

struct RunResult {
    // The exit code, or -1 when the command did not exit normally, which matches none of the
    // expected codes 0, 1 and 2.
    int status = -1;
    std::string errors;
};

// Only the tool's stderr is captured, in a file that a second run in the same folder overwrites.
// The shell splits `arguments`, so full paths in it go through Quote; the single quotes hold only
// while the path has none itself.
RunResult RunTool(const TempDir& dir, const std::string& arguments)
{
    const std::filesystem::path errors = dir.Path() / "stderr.txt";
    // Run from the folder so that relative names in `arguments` land in it.
    const std::string command = "cd '" + dir.Path().string() + "' && '" + TQ_PIXELART_TOOL + "' " + arguments + " 2>'" +
                                errors.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(errors)};
}

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

struct MalformedCase {
    const char* name;
    std::string source;
    // What the message must say, after "bad.txt".
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in place of the struct's
// raw bytes.
void PrintTo(const MalformedCase& item, std::ostream* out) { *out << item.name; }

class MalformedSource : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSource, IsRejectedWithItsLineAndReason)
{
    pixelart::ParseResult result = ParsePixelSource(GetParam().source, "bad.txt");
    EXPECT_FALSE(result.ok);
    // Position 0 makes the message start with the file name and the expected text; anything after
    // that is free, so a case may give just the beginning of its message.
    EXPECT_EQ(result.error.find("bad.txt" + GetParam().message), 0u) << result.error;
}

TEST_P(MalformedSource, MakesTheToolFailWithoutWriting)
{
    TempDir dir;
    const std::filesystem::path source = dir.Write("bad.txt", GetParam().source);
    const std::filesystem::path bitmap = dir.Path() / "out.bmp";
    const std::filesystem::path preview = dir.Path() / "out.png";
    // Both outputs are asked for, so a tool that wrote one before noticing the fault would be
    // caught.
    RunResult run = RunTool(dir, "--bmp " + Quote(bitmap) + " --png " + Quote(preview) + " " + Quote(source));
    EXPECT_EQ(run.status, 1);
    // Searched for anywhere, unlike in the parser test, because the tool is given the full path
    // and may print it before "bad.txt".
    EXPECT_NE(run.errors.find("bad.txt" + GetParam().message), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(bitmap));
    EXPECT_FALSE(std::filesystem::exists(preview));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSource,
    testing::Values(
        MalformedCase{"RowTooNarrow", "size 3 2\n" + kLegend + "image\nkwr\nkw\n",
                      ":8: row is 2 pixels wide, expected 3"},
        MalformedCase{"RowTooWide", "size 3 2\n" + kLegend + "image\nkwrk\nkwr\n",
                      ":7: row is 4 pixels wide, expected 3"},
        MalformedCase{"UnknownCharacter", "size 3 2\n" + kLegend + "image\nkwr\nkxr\n",
                      ":8: column 2: character 'x' is not in the legend"},
        MalformedCase{"TooFewRows", "size 3 2\n" + kLegend + "image\nkwr\n", ":6: image 0: expected 2 rows, found 1"},
        MalformedCase{"TooManyRows", "size 3 2\n" + kLegend + "image top\nkwr\nkwr\nkwr\n",
                      ":6: image \"top\": expected 2 rows, found 3"},
        MalformedCase{"TooFewTiles", "size 4 1\ntile 2 1\n" + kLegend + "image a\nkw\n",
                      ": expected 2 images, found 1"},
        MalformedCase{"TooManyTiles", "size 2 1\ntile 2 1\n" + kLegend + "image a\nkw\nimage b\nwk\n",
                      ":9: one image too many: the size holds 1"},
        MalformedCase{"TilesDoNotFit", "size 5 1\ntile 2 1\n" + kLegend + "image\nkw\n",
                      ":1: the size is not a whole number of tiles"},
        MalformedCase{"NoSize", kLegend + "image\nkw\n", ": no \"size WIDTH HEIGHT\" line"},
        MalformedCase{"SizeOutOfRange", "size 0 16\n", ":1: size must be two whole numbers from 1 to 256"},
        MalformedCase{"ColourOutsideThePalette", "size 1 1\ncolour k 123456\nimage\nk\n",
                      ":2: colour 123456 is not one of the 16 palette colours"},
        MalformedCase{"CharacterTwiceInTheLegend", "size 1 1\ncolour k 000000\ntransparent k\n",
                      ":3: 'k' is already in the legend"},
        MalformedCase{"CommentCharacterInTheLegend", "size 1 1\ncolour # 000000\n",
                      ":2: a legend character is one visible character other than '#'"},
        MalformedCase{"MaskNotAColour", "size 1 1\ntransparent .\nmask .\nimage\n.\n",
                      ":3: mask character '.' is not a colour of the legend"},
        MalformedCase{"UnknownDirective", "size 1 1\npalette 16\n", ":2: unknown directive \"palette\""},
        MalformedCase{"RowsBeforeAnyImage", "size 2 1\n" + kLegend + "kw\n", ":6: unknown directive \"kw\" (rows"}),
    [](const auto& info) { return std::string(info.param.name); });

// EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
// value. After a failed parse the caller still goes on with whatever image the result holds.
pixelart::PixelImage Parse(const std::string& text)
{
    pixelart::ParseResult result = ParsePixelSource(text, "test.txt");
    EXPECT_TRUE(result.ok) << result.error;
    return result.image;
}

TEST(PixelSource, ReadsTilesLeftToRightPastCommentsAndBlankLines)
{
    pixelart::PixelImage image = Parse("# two tiles\nsize 4 2\ntile 2 2\n" + kLegend +
                                       "colour . 0000FF   # blue\n\nimage left\nkw\nr.\n"
                                       "# the second one\nimage right\nww  \nkk\r\n");
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    // The tiles are joined row by row: the top row is "kw" then "ww", giving 0, 15, 15, 15, and
    // the second is "r." then "kk", giving 9, 12, 0, 0. Neither the trailing blanks nor the
    // carriage return may count as pixels.
    EXPECT_EQ(image.pixels, (std::vector<int>{0, 15, 15, 15, 9, 12, 0, 0}));
}

TEST(WriteBmp, PadsRowsToFourBytesBottomUp)
{
    // Five pixels of 4 bits take 3 bytes, padded to 4.
    const std::string bytes = pixelart::WriteBmp(Parse("size 5 2\n" + kLegend + "image\nkwrgk\nwwwww\n")).bytes;
    // 118 is the 14-byte file header, the 40-byte info header and 16 palette entries of 4 bytes.
    ASSERT_EQ(bytes.size(), 118u + 2 * 4);
    EXPECT_EQ(Read32(bytes, 34), 8u);
    // The bottom row comes first.
    EXPECT_EQ(bytes.substr(118), std::string("\xFF\xFF\xF0\x00\x0F\x97\x00\x00", 8));
    const DibView dib{bytes, 14, false};
    // The top row is stored second, at byte 122. Pixel 3 is the low half of its second byte, 0x97,
    // hence 7.
    EXPECT_EQ(dib.Pixel(3, 0), 7);
}

TEST(WriteBmp, RefusesTransparentPixels)
{
    pixelart::WriteResult result = pixelart::WriteBmp(Parse("size 2 1\n" + kLegend + "transparent .\nimage\nk.\n"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("transparent"), std::string::npos) << result.error;
}

TEST(WriteIco, MarksTransparentPixelsInTheMask)
{
    const std::string bytes =
        pixelart::WriteIco({Parse("size 3 2\n" + kLegend + "transparent .\nimage\n.wr\nk..\n")}).bytes;
    // The icon header holds the image count at byte 4. The first directory entry starts at byte 6
    // and keeps the offset of its image 12 bytes in, at 18.
    ASSERT_EQ(Read16(bytes, 4), 1u);
    const DibView dib{bytes, Read32(bytes, 18), true};
    // An icon's DIB header gives twice the height, to cover the mask as well; DibView halves it
    // again.
    ASSERT_EQ(dib.Height(), 2);
    const bool expectedMask[2][3] = {{true, false, false}, {false, true, true}};
    // Transparent pixels must have colour index 0 besides their mask bit. The k at (0, 1) is also
    // 0 but opaque, so only the mask tells them apart.
    const int expectedPixel[2][3] = {{0, 15, 9}, {0, 0, 0}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(dib.Transparent(x, y), expectedMask[y][x]) << x << "," << y;
            EXPECT_EQ(dib.Pixel(x, y), expectedPixel[y][x]) << x << "," << y;
        }
    }
}

// Undoes the PNG that WritePng makes: checks every chunk's CRC and the zlib stream of stored
// blocks with its Adler-32, and returns the filtered rows.
std::string StoredPngRows(const std::string& png, std::uint32_t& width, std::uint32_t& height, char colourType = 2)
{
    auto big32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<unsigned char>(png[at + 1]) << 16 | static_cast<unsigned char>(png[at + 2]) << 8 |
               static_cast<unsigned char>(png[at + 3]);
    };
    // The CRC-32 that PNG uses, bit by bit, taken over a chunk's type and data but not its length.
    auto crc = [](std::string_view data) {
        std::uint32_t c = 0xFFFFFFFF;
        for (char byte : data) {
            c ^= static_cast<unsigned char>(byte);
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ c >> 1 : c >> 1;
        }
        return c ^ 0xFFFFFFFF;
    };
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    std::string stream;
    std::vector<std::string> types;
    // A chunk is length, type, data and CRC, so 12 bytes plus the data; an empty one such as IEND
    // still needs 12.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = big32(at);
        const std::string typed = png.substr(at + 4, 4 + length);
        EXPECT_EQ(big32(at + 8 + length), crc(typed)) << typed.substr(0, 4);
        types.push_back(typed.substr(0, 4));
        if (types.back() == "IHDR") {
            width = big32(at + 8);
            height = big32(at + 12);
            // `typed` begins with the 4-byte type, then width and height, so offset 12 is the bit
            // depth of 8, followed by the colour type and three zero bytes.
            EXPECT_EQ(typed.substr(12), std::string("\x08") + colourType + std::string("\x00\x00\x00", 3));
        }
        if (types.back() == "IDAT") stream += typed.substr(4);
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(stream.substr(0, 2), "\x78\x01");
    std::string rows;
    std::size_t at = 2;
    // Each stored block has a 5-byte header: a byte with the final flag in bit 0 and the type in
    // bits 1 and 2, then the length and its complement. These two are little-endian, unlike PNG's
    // own numbers.
    for (bool last = false; !last && at + 5 <= stream.size();) {
        last = (stream[at] & 1) != 0;
        EXPECT_EQ(stream[at] & 6, 0) << "stored block";
        const std::uint32_t length = Read16(stream, at + 1);
        EXPECT_EQ(Read16(stream, at + 3), ~length & 0xFFFF);
        rows += stream.substr(at + 5, length);
        at += 5 + length;
    }
    std::uint32_t a = 1, b = 0;
    for (char byte : rows) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(stream.size(), at + 4);
    // `at` is an offset into the zlib stream; adding it to the start of the IDAT data finds the
    // checksum in the file. This works because the chunk list above allows just one IDAT.
    EXPECT_EQ(big32(png.find("IDAT") + 4 + at), b << 16 | a) << "Adler-32";
    return rows;
}

TEST(WritePng, ScalesPixelsAndChecksTheMask)
{
    // Red, transparent and white; white is the mask colour, so it shows as the checkerboard too.
    pixelart::PixelImage image = Parse("size 3 1\n" + kLegend + "transparent .\nmask w\nimage\nr.w\n");
    std::uint32_t width = 0, height = 0;
    const std::string rows = StoredPngRows(pixelart::WritePng({image}, 4).bytes, width, height);
    ASSERT_EQ(width, 12u);
    ASSERT_EQ(height, 4u);
    ASSERT_EQ(rows.size(), (1 + 12 * 3) * 4u);
    // A row is 37 bytes: one filter byte and 12 pixels of 3 bytes.
    auto colour = [&](int x, int y) { return rows.substr(y * 37 + 1 + x * 3, 3); };
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(rows[y * 37], 0) << "filter";
        for (int x = 0; x < 4; ++x) EXPECT_EQ(colour(x, y), std::string("\xFF\x00\x00", 3));
    }
    // At scale 4 the transparent pixel starts at x = 4 and the white one at x = 8. Two steps right
    // must change the shade, and two right and two down must restore it, so the checks are
    // diagonal.
    for (int left : {4, 8}) {
        EXPECT_NE(colour(left, 0), colour(left + 2, 0)) << "checks alternate";
        EXPECT_EQ(colour(left, 0), colour(left + 2, 2));
        EXPECT_NE(colour(left, 0), std::string("\xFF\xFF\xFF", 3));
    }
}

TEST(WriteIconPng, KeepsTheSizeAndMakesTransparentPixelsClear)
{
    pixelart::PixelImage image = Parse("size 2 1\n" + kLegend + "transparent .\nimage\nr.\n");
    std::uint32_t width = 0, height = 0;
    const std::string rows = StoredPngRows(pixelart::WriteIconPng(image).bytes, width, height, 6);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
    // One filter byte, then red with alpha 255, then four zero bytes for the transparent pixel.
    // Colour type 6 has four bytes per pixel.
    EXPECT_EQ(rows, std::string("\x00\xFF\x00\x00\xFF\x00\x00\x00\x00", 9));
}

TEST(WritePng, SplitsALargePictureIntoStoredBlocks)
{
    // 300 by 100 at 2: more than 65535 bytes of rows, so the stream needs several blocks.
    pixelart::PixelImage image;
    image.width = 300;
    image.height = 100;
    image.pixels.assign(300 * 100, 4);
    std::uint32_t width = 0, height = 0;
    const std::string rows = StoredPngRows(pixelart::WritePng({image}, 2).bytes, width, height);
    // 1801 bytes for each of 200 rows make 360200, which takes at least six blocks of up to 65535
    // bytes. StoredPngRows checks every block header on the way.
    EXPECT_EQ(rows.size(), (1 + 600 * 3) * 200u);
}

struct UsageCase {
    const char* name;
    std::string arguments;
};

void PrintTo(const UsageCase& item, std::ostream* out) { *out << item.name; }

class PixelArtToolUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(PixelArtToolUsage, IsAUsageError)
{
    TempDir dir;
    // A valid source, so that only the arguments can be at fault. Status 2 sets such errors apart
    // from the 1 given for a malformed source.
    dir.Write("a.txt", "size 1 1\ncolour k 000000\nimage\nk\n");
    RunResult run = RunTool(dir, GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("usage:"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelArtToolUsage,
                         testing::Values(UsageCase{"NoArguments", ""}, UsageCase{"NothingToMake", "a.txt"},
                                         UsageCase{"NoSource", "--bmp out.bmp"},
                                         UsageCase{"BitmapOfTwoSources", "--bmp out.bmp a.txt a.txt"},
                                         UsageCase{"BadScale", "--png out.png --scale 0 a.txt"},
                                         UsageCase{"UnknownOption", "--gif out.gif a.txt"},
                                         UsageCase{"CppWithBitmap", "--cpp out.cpp --bmp out.bmp k=a.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelArtTool, WritesEveryOutputOfAGoodSource)
{
    TempDir dir;
    const std::filesystem::path source = dir.Write("good.txt", "size 2 1\n" + kLegend + "transparent .\nimage\nk.\n");
    const std::filesystem::path icon = dir.Path() / "good.ico", preview = dir.Path() / "good.png";
    const std::filesystem::path cpp = dir.Path() / "good.cpp";
    EXPECT_EQ(RunTool(dir, "--ico " + Quote(icon) + " --png " + Quote(preview) + " --scale 3 " + Quote(source)).status,
              0);
    EXPECT_EQ(ReadAll(icon).substr(0, 4), std::string("\0\0\1\0", 4));
    EXPECT_EQ(ReadAll(preview).substr(1, 3), "PNG");
    // The second run embeds the icon made by the first, so the order matters; the name before "="
    // becomes the array's name.
    EXPECT_EQ(RunTool(dir, "--cpp " + Quote(cpp) + " --header x/Y.h kGood=" + Quote(icon)).status, 0);
    const std::string text = ReadAll(cpp);
    EXPECT_NE(text.find("#include \"x/Y.h\""), std::string::npos) << text;
    // The icon's first bytes in decimal: reserved 0, type 1 and count 1 as 16-bit fields, then
    // width 2, height 1 and 16 colours.
    EXPECT_NE(text.find("const unsigned char kGood[] = {\n    0, 0, 1, 0, 1, 0, 2, 1, 16,"), std::string::npos) << text;
    EXPECT_NE(text.find("const std::size_t kGoodSize = sizeof kGood;"), std::string::npos) << text;
}

}  // namespace
