/*
 * Builds BMP, ICO and PNG files and a C++ source in memory from palette-index pictures or bytes.
 * Each image writer returns either the whole file or an error with no bytes. BMP and ICO share the
 * info header, palette and colour rows, little-endian with the bottom row first, and an ICO adds
 * mask rows. The PNG writers build raw rows from the top, wrap them with StoredZlib and frame them
 * with PutChunk.
 */
#include "ImageWriters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace pixelart {

namespace {

void Put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Put32BigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
}

// Rounds a row up to whole 32-bit words, as bitmap rows require: 9 pixels at 4 bits are 36 bits,
// (36 + 31) / 32 = 2 words, so 8 bytes.
std::uint32_t RowBytes(int width, int bitsPerPixel)
{
    return (static_cast<std::uint32_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

// A positive height means bottom-up rows, the order in which PutColourRows and PutMaskRows write.
// WriteIco passes twice the picture's height, because an icon's header counts the colour and mask
// rows together.
void PutInfoHeader(std::string& out, int width, int height, std::uint32_t imageBytes)
{
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 0);  // pixels per metre, x and y: unknown
    Put32(out, 0);
    Put32(out, 16);  // colours used
    Put32(out, 0);   // all of them important
}

// Each entry is blue, green, red and a zero byte, so 0x800000 goes out as 00 00 80 00.
void PutPalette(std::string& out)
{
    for (std::uint32_t colour : kPalette) {
        out.push_back(static_cast<char>(colour & 0xFF));
        out.push_back(static_cast<char>(colour >> 8 & 0xFF));
        out.push_back(static_cast<char>(colour >> 16 & 0xFF));
        out.push_back(0);
    }
}

// 4-bit rows, bottom-up, zero-padded; transparent pixels are black.
void PutColourRows(std::string& out, const PixelImage& image)
{
    const std::uint32_t rowBytes = RowBytes(image.width, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < image.width; ++x) {
            const int value = image.At(x, y);
            // Index 0 is black, which leaves the background unchanged when an icon's colours are
            // XORed over it; another colour would alter it.
            const unsigned index = value == kTransparent ? 0u : static_cast<unsigned>(value);
            // Two pixels share a byte, the left one in the high half: indices 9 and 12 give 0x9C.
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out += row;
    }
}

// 1-bit rows, bottom-up, zero-padded; 1 marks a transparent pixel.
void PutMaskRows(std::string& out, const PixelImage& image)
{
    const std::uint32_t rowBytes = RowBytes(image.width, 1);
    for (int y = image.height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < image.width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            if (image.At(x, y) == kTransparent) row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> x % 8);
        }
        out += row;
    }
}

// The CRC-32 of PNG chunks, taken a byte at a time through a 256-entry table that is built once,
// on the first call.
std::uint32_t Crc32(std::string_view bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ c >> 1 : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ crc >> 8;
    return crc ^ 0xFFFFFFFFu;
}

// Two running sums modulo 65521: a adds the bytes, b adds the successive values of a. The single
// byte 0x01 gives a = 2 and b = 2, so 0x00020002. The cast keeps bytes from 0x80 up from counting
// as negative where char is signed.
std::uint32_t Adler32(std::string_view bytes)
{
    std::uint32_t a = 1, b = 0;
    for (char byte : bytes) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void PutChunk(std::string& out, const char* type, std::string_view data)
{
    // The length counts the data alone, while the CRC covers the type and the data.
    Put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type, 4);
    typed += data;
    out += typed;
    Put32BigEndian(out, Crc32(typed));
}

// A zlib stream of stored deflate blocks: no compression, so no zlib is needed to write it.
std::string StoredZlib(std::string_view data)
{
    std::string out;
    out.push_back(0x78);
    // Read as one big-endian number, the two header bytes make 30721, a multiple of 31, as the
    // zlib format demands.
    out.push_back(0x01);
    std::size_t at = 0;
    // The body runs at least once, so empty data still gets a block marked as the last, which the
    // stream needs.
    do {
        // A stored block's length is a 16-bit field; 70000 bytes become blocks of 65535 and 4465.
        const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + length == data.size();
        out.push_back(last ? 1 : 0);
        Put16(out, static_cast<std::uint32_t>(length));
        Put16(out, static_cast<std::uint32_t>(~length & 0xFFFF));
        out += data.substr(at, length);
        at += length;
    } while (at < data.size());
    Put32BigEndian(out, Adler32(data));
    return out;
}

// Checkerboard tints for transparent pixels; neither is a palette colour.
constexpr std::uint32_t kCheckLight = 0xE6D8F0;
constexpr std::uint32_t kCheckDark = 0xB4A0C8;
constexpr int kPreviewGap = 2;

}  // namespace

WriteResult WriteBmp(const PixelImage& image)
{
    // The 4-bit rows have no place for transparency; PutColourRows would turn such pixels black
    // without a word.
    if (image.HasTransparent())
        return {false, {}, image.name + ": a bitmap has no transparent pixels; use the icon form"};
    const std::uint32_t imageBytes = RowBytes(image.width, 4) * image.height;
    // File header, info header and 16 palette entries of 4 bytes make 118. A 16 by 16 picture adds
    // 8 * 16 = 128 bytes of pixels, for a file of 246.
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    std::string out;
    out += "BM";
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    PutInfoHeader(out, image.width, image.height, imageBytes);
    PutPalette(out);
    PutColourRows(out, image);
    return {true, std::move(out), {}};
}

WriteResult WriteIco(const std::vector<PixelImage>& images)
{
    if (images.empty()) return {false, {}, "an icon needs at least one image"};
    // The bodies are built first, because the directory in front of them holds their sizes and
    // offsets.
    std::vector<std::string> bodies;
    for (const PixelImage& image : images) {
        if (image.width > 256 || image.height > 256)
            return {false, {}, image.name + ": an icon image is at most 256 by 256"};
        const std::uint32_t colourBytes = RowBytes(image.width, 4) * image.height;
        const std::uint32_t maskBytes = RowBytes(image.width, 1) * image.height;
        std::string body;
        PutInfoHeader(body, image.width, image.height * 2, colourBytes + maskBytes);
        PutPalette(body);
        PutColourRows(body, image);
        PutMaskRows(body, image);
        bodies.push_back(std::move(body));
    }
    std::string out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, static_cast<std::uint32_t>(images.size()));
    // The first body starts after the 6-byte header and one 16-byte entry per image. With two 16
    // by 16 images the offsets are 38 and 38 + 296 = 334, where 296 is 40 header, 64 palette, 128
    // colour and 64 mask bytes.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<char>(images[i].width & 0xFF));  // 256 is written as 0
        out.push_back(static_cast<char>(images[i].height & 0xFF));
        out.push_back(16);  // colours
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, 4);  // bits per pixel
        Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const std::string& body : bodies) out += body;
    return {true, std::move(out), {}};
}

WriteResult WritePng(const std::vector<PixelImage>& images, int scale)
{
    if (images.empty()) return {false, {}, "a preview needs at least one image"};
    if (scale < 1 || scale > 64) return {false, {}, "the scale is a whole number from 1 to 64"};
    int width = 0, height = 0;
    for (const PixelImage& image : images) {
        width += (width > 0 ? kPreviewGap : 0) + image.width;
        height = std::max(height, image.height);
    }
    const std::uint32_t outWidth = static_cast<std::uint32_t>(width) * scale;
    const std::uint32_t outHeight = static_cast<std::uint32_t>(height) * scale;
    // Two checks per picture pixel and side, so transparency reads as such at any scale.
    const int check = std::max(1, scale / 2);

    std::string raw;
    raw.reserve((outWidth * 3 + 1) * outHeight);
    for (std::uint32_t py = 0; py < outHeight; ++py) {
        raw.push_back(0);  // filter: none
        for (std::uint32_t px = 0; px < outWidth; ++px) {
            const int x = static_cast<int>(px) / scale, y = static_cast<int>(py) / scale;
            int value = kTransparent;
            int left = 0;
            // Walks the pictures from the left to find the one over column x. A column in a gap
            // matches none, and a row below a shorter picture ends the search with value
            // unchanged, so both show the checkerboard.
            for (const PixelImage& image : images) {
                if (x >= left && x < left + image.width) {
                    if (y < image.height) {
                        value = image.At(x - left, y);
                        // The mask colour turns transparent in this preview alone; the other image
                        // writers keep it as an ordinary colour.
                        if (value == image.maskIndex) value = kTransparent;
                    }
                    break;
                }
                left += image.width + kPreviewGap;
            }
            std::uint32_t colour = value == kTransparent
                                       ? ((px / check + py / check) % 2 == 0 ? kCheckLight : kCheckDark)
                                       : kPalette[value];
            raw.push_back(static_cast<char>(colour >> 16 & 0xFF));
            raw.push_back(static_cast<char>(colour >> 8 & 0xFF));
            raw.push_back(static_cast<char>(colour & 0xFF));
        }
    }

    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    Put32BigEndian(header, outWidth);
    Put32BigEndian(header, outHeight);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return {true, std::move(out), {}};
}

WriteResult WriteIconPng(const PixelImage& image)
{
    if (image.width < 1 || image.height < 1) return {false, {}, "an icon needs a picture"};
    std::string raw;
    raw.reserve((static_cast<std::size_t>(image.width) * 4 + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < image.width; ++x) {
            const int value = image.At(x, y);
            const std::uint32_t colour = value == kTransparent ? 0 : kPalette[value];
            raw.push_back(static_cast<char>(colour >> 16 & 0xFF));
            raw.push_back(static_cast<char>(colour >> 8 & 0xFF));
            raw.push_back(static_cast<char>(colour & 0xFF));
            // Alpha is all or nothing: 0 for a transparent pixel, whose colour bytes are 0 as
            // well, and 255 for the rest.
            raw.push_back(static_cast<char>(value == kTransparent ? 0 : 0xFF));
        }
    }
    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    Put32BigEndian(header, static_cast<std::uint32_t>(image.width));
    Put32BigEndian(header, static_cast<std::uint32_t>(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return {true, std::move(out), {}};
}

std::string WriteCppArray(const std::vector<std::pair<std::string, std::string>>& namedBytes, const std::string& header)
{
    std::string out = "// Made by tq_pixelart at build time; edit the pixel-art sources instead.\n";
    // A const object at namespace scope has internal linkage unless it was declared extern before,
    // so without such a header other source files could not link to the arrays.
    if (!header.empty()) out += "#include \"" + header + "\"\n";
    out += "\n#include <cstddef>\n";
    for (const auto& [name, bytes] : namedBytes) {
        out += "\nconst unsigned char " + name + "[] = {";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%u,", static_cast<unsigned char>(bytes[i]));
            out += i % 16 == 0 ? "\n    " : " ";
            out += number;
        }
        out += "\n};\nconst std::size_t " + name + "Size = sizeof " + name + ";\n";
    }
    return out;
}

}  // namespace pixelart
