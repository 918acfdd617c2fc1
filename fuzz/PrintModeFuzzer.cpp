// The whole road from a file to the printed tree: the input is written to an in-memory file,
// and the print mode loads it by its /proc/self/fd path through the file layer, the stream, the
// DOM, the tree view and the printer, exactly as `tarnquill --print` would.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/PrintMode.h"
#include "app/ResourceLimits.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"

namespace {

// Entity references let a small file stand for an exponentially large tree; past this much
// output the sink refuses, which ends the print with its write error.
constexpr std::size_t kLargestOutput = std::size_t{8} << 20;

int g_file = -1;
std::string g_path;

std::FILE* BoundedSink(std::size_t& count)
{
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
        auto& total = *static_cast<std::size_t*>(cookie);
        if (total + size > kLargestOutput) return -1;
        total += size;
        return static_cast<ssize_t>(size);
    };
    return fopencookie(&count, "w", functions);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every load keeps its file open for the run, as the program does.
    RaiseOpenFileLimit();
    RegisterXmlDomClasses();
    InitTreeViewControl();
    g_file = memfd_create("tarnquill-fuzz", MFD_CLOEXEC);
    if (g_file < 0) return 1;
    g_path = "/proc/self/fd/" + std::to_string(g_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (ftruncate(g_file, 0) != 0) return 0;
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = pwrite(g_file, data + done, size - done, static_cast<off_t>(done));
        if (count <= 0) return 0;
        done += static_cast<std::size_t>(count);
    }
    std::size_t outCount = 0;
    std::size_t errCount = 0;
    std::FILE* out = BoundedSink(outCount);
    std::FILE* err = BoundedSink(errCount);
    const int status = RunPrintMode(CString::FromUtf8(g_path), -1, out, err);
    std::fclose(out);
    std::fclose(err);
    // Either a tree or one message, never both and never neither.
    if (status == 0 && (outCount == 0 || errCount != 0)) __builtin_trap();
    if (status == 1 && errCount == 0) __builtin_trap();
    if (status != 0 && status != 1) __builtin_trap();
    return 0;
}
