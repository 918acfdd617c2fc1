// Reads the input twice, with the DOM's builder and with the reference reader (expat expanding
// entities itself), and traps when the two differ: one accepts what the other refuses, or both
// accept and the trees differ beyond what fuzz/README.md lists as differing by design. The
// difference and both readings go to standard error. With TARNQUILL_FUZZ_SHOW set, both readings
// of every input are shown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DomReading.h"
#include "ReferenceReading.h"

namespace {

bool g_show = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_show = std::getenv("TARNQUILL_FUZZ_SHOW") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DocumentReading dom = ReadWithDom(bytes);
    const DocumentReading reference = ReadWithExpat(bytes);
    if (g_show)
        std::fprintf(stderr, "--- the DOM's reading\n%s--- the reference reading\n%s", DumpReading(dom).c_str(),
                     DumpReading(reference).c_str());
    const std::string difference = FirstDifference(dom, reference);
    if (difference.empty()) return 0;
    std::fprintf(stderr, "\n%s\n", difference.c_str());
    __builtin_trap();
}
