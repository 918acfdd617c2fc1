// tq_pixelart: makes the program's BMP and ICO files, PNG previews and an embeddable C++ source
// from the pixel-art sources. Exit status 0 on success, 1 when a source or file is wrong, 2 for
// a usage error; nothing is written unless every source reads cleanly.
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ImageWriters.h"
#include "PixelSource.h"

namespace {

// Goes to standard error after a usage mistake, but to standard output for --help. The default of
// 8 quoted here repeats the initial value of `scale` in main, so change both together.
constexpr const char* kUsage =
    "usage: tq_pixelart [--bmp OUT.bmp] [--ico OUT.ico] [--png OUT.png [--scale N]] [--icon-png OUT.png] SOURCE...\n"
    "       tq_pixelart --cpp OUT.cpp [--header HEADER] NAME=FILE...\n"
    "  --bmp    a 4-bit BMP file of the one SOURCE\n"
    "  --ico    an icon file holding every SOURCE, in order\n"
    "  --png    a preview of every SOURCE side by side, each pixel N by N (default 8)\n"
    "  --icon-png  the one SOURCE as a transparent PNG at its own size (a desktop icon)\n"
    "  --cpp    a C++ source defining NAME[] and NAMESize with the bytes of each FILE\n";

// Returns the exit status so that a caller can report the mistake and leave with one `return
// UsageError(...)`.
int UsageError(const std::string& what)
{
    std::cerr << "tq_pixelart: " << what << "\n" << kUsage;
    return 2;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    // Binary mode keeps every byte as stored. RunCpp embeds these bytes, and newline translation
    // on Windows would alter them.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // An empty file gives empty `bytes` and still counts as read; RunCpp tests for that case
    // itself.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk shows up in the test below. A failed
    // open is caught there too, because the stream stays in its failed state through the write.
    out.close();
    if (!out) {
        std::cerr << "tq_pixelart: cannot write " << path << "\n";
        return false;
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    // Accepts both separators, so "art\icons/app.txt" gives "app.txt". A path without a separator
    // comes back whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loads every FILE into memory before it writes, so a bad item or unreadable file leaves `outPath`
// untouched.
int RunCpp(const std::string& outPath, const std::string& header, const std::vector<std::string>& items)
{
    if (items.empty()) return UsageError("--cpp needs at least one NAME=FILE");
    std::vector<std::pair<std::string, std::string>> namedBytes;
    for (const std::string& item : items) {
        // Splits at the first '=', so the file part may contain more: "kIcon=a=b.ico" names kIcon
        // and reads "a=b.ico". Position 0 means an empty NAME and is refused.
        const std::size_t equals = item.find('=');
        if (equals == 0 || equals == std::string::npos) return UsageError("expected NAME=FILE, not \"" + item + "\"");
        std::string bytes;
        if (!ReadFile(item.substr(equals + 1), bytes) || bytes.empty()) {
            std::cerr << "tq_pixelart: cannot read " << item.substr(equals + 1) << "\n";
            return 1;
        }
        namedBytes.emplace_back(item.substr(0, equals), std::move(bytes));
    }
    return WriteFile(outPath, pixelart::WriteCppArray(namedBytes, header)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string bmpPath, icoPath, pngPath, iconPngPath, cppPath, header;
    int scale = 8;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Advances the loop's own `i`, so the value is not seen again as an argument. It takes
        // whatever comes next, even another option: "--bmp --ico" sets the BMP path to "--ico".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (argument == "--bmp" || argument == "--ico" || argument == "--png" || argument == "--cpp" ||
            argument == "--header" || argument == "--icon-png") {
            // A repeated option overwrites the earlier value. An empty value counts as not given,
            // because the checks after the loop only test for empty strings.
            std::string& into = argument == "--bmp"        ? bmpPath
                                : argument == "--ico"      ? icoPath
                                : argument == "--png"      ? pngPath
                                : argument == "--icon-png" ? iconPngPath
                                : argument == "--cpp"      ? cppPath
                                                           : header;
            if (!value(into)) return UsageError(argument + " needs a value");
        } else if (argument == "--scale") {
            std::string text;
            if (!value(text)) return UsageError("--scale needs a value");
            // from_chars stops at the first character it cannot use, so "8x" yields 8 with `end`
            // at the 'x'; comparing `end` with the end of the text rejects it. Empty text and
            // numbers too big for int set `error`.
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
            if (error != std::errc() || end != text.data() + text.size() || scale < 1 || scale > 64)
                return UsageError("--scale takes a whole number from 1 to 64");
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (argument.starts_with("--")) {
            return UsageError("unknown option " + argument);
        } else {
            // Arguments with a single dash, other than -h, also land here and are taken as file
            // names.
            positional.push_back(argument);
        }
    }

    // Settled before the picture checks because positional arguments mean NAME=FILE here, not
    // picture sources.
    if (!cppPath.empty()) {
        if (!bmpPath.empty() || !icoPath.empty() || !pngPath.empty() || !iconPngPath.empty())
            return UsageError("--cpp cannot be combined with --bmp, --ico, --png or --icon-png");
        return RunCpp(cppPath, header, positional);
    }
    if (bmpPath.empty() && icoPath.empty() && pngPath.empty() && iconPngPath.empty())
        return UsageError("nothing to make: give --bmp, --ico, --png, --icon-png or --cpp");
    if (positional.empty()) return UsageError("no SOURCE given");
    // Both writers are given only images[0], so further sources would be dropped silently. The
    // limit also holds when --ico or --png is asked for in the same run.
    if ((!bmpPath.empty() || !iconPngPath.empty()) && positional.size() != 1)
        return UsageError("--bmp and --icon-png take exactly one SOURCE");

    std::vector<pixelart::PixelImage> images;
    for (const std::string& path : positional) {
        std::string text;
        if (!ReadFile(path, text)) {
            std::cerr << "tq_pixelart: cannot read " << path << "\n";
            return 1;
        }
        pixelart::ParseResult parsed = pixelart::ParsePixelSource(text, BaseName(path));
        if (!parsed.ok) {
            std::cerr << "tq_pixelart: " << parsed.error << "\n";
            return 1;
        }
        images.push_back(std::move(parsed.image));
    }

    // Every output is built in memory and checked before the first is written, so a picture that
    // one writer refuses leaves no files from the others. Keep the two loops below separate for
    // that reason.
    std::vector<std::pair<std::string, pixelart::WriteResult>> outputs;
    if (!bmpPath.empty()) outputs.emplace_back(bmpPath, pixelart::WriteBmp(images[0]));
    if (!icoPath.empty()) outputs.emplace_back(icoPath, pixelart::WriteIco(images));
    if (!pngPath.empty()) outputs.emplace_back(pngPath, pixelart::WritePng(images, scale));
    if (!iconPngPath.empty()) outputs.emplace_back(iconPngPath, pixelart::WriteIconPng(images[0]));
    for (const auto& [path, result] : outputs) {
        if (!result.ok) {
            std::cerr << "tq_pixelart: " << result.error << "\n";
            return 1;
        }
    }
    // Stops at the first failure; files already written in this loop stay on disk.
    for (const auto& [path, result] : outputs) {
        if (!WriteFile(path, result.bytes)) return 1;
    }
    return 0;
}
