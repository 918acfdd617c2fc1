/*
 * Runs RunPrintMode inside the test process and hands back its status and both outputs. PrintFile
 * lets it write to temporary files and reads them back whole, while PrintCounting gives it a
 * stream whose write callback counts bytes and lines and keeps the head. Both call Register first,
 * so the DOM classes and the tree control exist before the print mode starts.
 */
#include "support/PrintCapture.h"

#include <algorithm>
#include <cstdio>

#include "app/PrintMode.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"
#include "support/TempDir.h"

namespace {

std::string ReadBack(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    std::fclose(file);
    return text;
}

void Register()
{
    RegisterXmlDomClasses();
    InitTreeViewControl();
}

}  // namespace

PrintResult PrintFile(const std::filesystem::path& path, int depth)
{
    Register();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    PrintResult result;
    result.status = RunPrintMode(CString(WidePath(path)), depth, out, err);
    result.out = ReadBack(out);
    result.err = ReadBack(err);
    return result;
}

CountedPrint PrintCounting(const std::filesystem::path& path, int depth)
{
    Register();
    CountedPrint result;
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        auto& counted = *static_cast<CountedPrint*>(cookie);
        counted.bytes += size;
        for (std::size_t i = 0; i < size; ++i) counted.lines += data[i] == '\n';
        // The head stops at kHeadBytes: with 4000 bytes held and 200 arriving, min(200, 96)
        // appends 96.
        if (counted.head.size() < kHeadBytes)
            counted.head.append(data, std::min(size, kHeadBytes - counted.head.size()));
        return static_cast<ssize_t>(size);
    };
    std::FILE* out = fopencookie(&result, "w", functions);
    std::FILE* err = std::tmpfile();
    result.status = RunPrintMode(CString(WidePath(path)), depth, out, err);
    // Closing flushes what stdio still buffers through the callback, so the counts are complete
    // only after this.
    std::fclose(out);
    result.err = ReadBack(err);
    return result;
}
