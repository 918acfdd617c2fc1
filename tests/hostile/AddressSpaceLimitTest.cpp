// A process whose address space is limited (ulimit -v): the DOM's stores take address space in
// steps as they fill, so a small file loads under a limit of a few megabytes, and a file too
// large for the limit fails with a message that says memory ran out, without a crash, and gives
// back what it took. Each case runs in a child process that lowers its own limit to what it
// already takes plus a budget.
//
// The cases skip themselves under AddressSanitizer: it reserves terabytes of shadow memory and
// keeps freed blocks in quarantine, so a limit on address space there measures the sanitizer's
// allocator rather than the program's stores.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "HostileSupport.h"
#include "platform/xmldom/MappedBuffer.h"

namespace {

constexpr const char* kWhyNotUnderAddressSanitizer =
    "AddressSanitizer reserves terabytes of shadow memory and holds freed blocks back, so an address-space "
    "limit would measure its allocator, not the program";

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The address space this process takes now, in bytes; 0 when it cannot be read.
std::size_t AddressSpaceInUse()
{
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Sets this process's soft limit on address space to what it takes now plus `budget`, leaving
// the hard limit, so that it can be set again; false when refused.
bool LimitAddressSpace(std::size_t budget)
{
    const std::size_t inUse = AddressSpaceInUse();
    struct rlimit limit {};
    if (inUse == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = inUse + budget;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// One element holding `bytes` of text in lines of 64 characters.
std::string LongText(std::size_t bytes)
{
    std::string xml = "<r>\n";
    xml.reserve(bytes + 16);
    const std::string line = std::string(63, 'x') + "\n";
    while (xml.size() < bytes) xml += line;
    return xml + "</r>\n";
}

constexpr const char* kSmall = "<a><b x='1'>text</b><!--note--></a>";
constexpr const char* kSmallTree = "0 a\n  1 b\n    4 x\n      2 1\n    2 text\n  5 #comment\n";

}  // namespace

// A buffer that cannot take its usual quarter more settles for what the limit leaves, so it
// fills nearly all of it whatever the budget; taking the quarter or nothing would stop it up to
// a fifth short, depending on where its steps fall.
TEST(AddressSpaceLimit, ABufferGrowsIntoNearlyAllTheRoomThatIsLeft)
{
    if (kUnderAddressSanitizer) GTEST_SKIP() << kWhyNotUnderAddressSanitizer;
    const std::string answer = InChild("buffer", [] {
        std::string filled;
        for (std::size_t budget = 40; budget <= 80; budget += 8) {
            if (!LimitAddressSpace(budget * kMiB)) return std::string("no limit");
            CMappedBuffer buffer;
            constexpr std::size_t kPiece = 64 * 1024;
            while (std::uint8_t* slot = buffer.Reserve(kPiece)) {
                slot[0] = slot[kPiece - 1] = 1;
                buffer.Commit(kPiece);
            }
            const std::size_t megabytes = buffer.Size() / kMiB;
            filled += std::to_string(budget) +
                      (megabytes + 3 >= budget ? " nearly all" : " only " + std::to_string(megabytes)) + "\n";
        }
        return filled;
    });
    EXPECT_EQ(answer, "40 nearly all\n48 nearly all\n56 nearly all\n64 nearly all\n72 nearly all\n80 nearly all\n");
}

// Each store once reserved the largest power of two up to 64 GiB that the address space allowed,
// so the third store of a small file found no room under a limit of a few gigabytes.
TEST(AddressSpaceLimit, ASmallFilePrintsUnderALimitOfAFewMegabytes)
{
    if (kUnderAddressSanitizer) GTEST_SKIP() << kWhyNotUnderAddressSanitizer;
    TempDir folder;
    const auto file = folder.Write("small.xml", kSmall);
    const std::string answer = InChild("small", [&] {
        if (!LimitAddressSpace(32 * kMiB)) return std::string("no limit");
        const PrintResult result = PrintFile(file);
        return std::to_string(result.status) + "|" + result.out + "|" + result.err;
    });
    EXPECT_EQ(answer, std::string("0|") + kSmallTree + "|");
}

TEST(AddressSpaceLimit, AFileTooLargeForTheLimitSaysSoAndGivesItsMemoryBack)
{
    if (kUnderAddressSanitizer) GTEST_SKIP() << kWhyNotUnderAddressSanitizer;
    TempDir folder;
    const auto small = folder.Write("small.xml", kSmall);
    const auto large = folder.Write("large.xml", LongText(48 * kMiB));
    const std::string answer = InChild("large", [&] {
        // The first print sets up what every print shares, so that the second one measures its load alone.
        if (PrintFile(small).out != kSmallTree) return std::string("the small file did not print");
        if (!LimitAddressSpace(32 * kMiB)) return std::string("no limit");
        const std::size_t before = AddressSpaceInUse();
        const PrintResult failed = PrintFile(large);
        const std::size_t after = AddressSpaceInUse();
        const PrintResult again = PrintFile(small);
        return std::to_string(failed.status) + "|" + failed.out + "|" + failed.err + "|" +
               std::to_string(after < before + 4 * kMiB) + "|" + again.out;
    });
    const std::string prefix = "1||Error 0xC00CE583 on line ";
    const std::string suffix = "\r\nReason: The document has more text than can be held in memory.\n|1|" +
                               std::string(kSmallTree);
    EXPECT_EQ(answer.substr(0, prefix.size()), prefix) << answer;
    ASSERT_GE(answer.size(), suffix.size()) << answer;
    EXPECT_EQ(answer.substr(answer.size() - suffix.size()), suffix) << answer;
}

// The tree's items once went silently missing when memory ran short while a level was filled:
// the print wrote part of the level and exited 0. Now the fill says that the tree is incomplete,
// the print stops there, and what it wrote is whole lines only.
struct ShortTreeCase {
    const char* name;
    const char* head;  // before the million children
    const char* tail;
    const char* printed;
    const char* filled;
};

void PrintTo(const ShortTreeCase& row, std::ostream* out) { *out << row.name; }

class AddressSpaceLimitTree : public testing::TestWithParam<ShortTreeCase> {};

TEST_P(AddressSpaceLimitTree, ALevelThatDoesNotFitFailsThePrintAndSaysSo)
{
    if (kUnderAddressSanitizer) GTEST_SKIP() << kWhyNotUnderAddressSanitizer;
    const ShortTreeCase& row = GetParam();
    std::string xml = row.head;
    for (int i = 0; i < 1'000'000; ++i) xml += "<e/>";
    xml += row.tail;
    TempDir folder;
    const auto file = folder.Write("wide.xml", xml);
    const std::string answer = InChild("wide", [&] {
        // Room for the document (about 20 MB) but not for a million items with their nodes.
        if (!LimitAddressSpace(48 * kMiB)) return std::string("no limit");
        const PrintResult result = PrintFile(file);
        return std::to_string(result.status) + "|" + result.out + "|" + result.err;
    });
    EXPECT_EQ(answer, std::string("1|") + row.printed +
                          "|The tree is incomplete: there was not enough memory to show every item below \u201C" +
                          row.filled + "\u201D.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, AddressSpaceLimitTree,
    testing::Values(ShortTreeCase{"TheRootsLevel", "<r>", "</r>", "", "r"},
                    ShortTreeCase{"ALevelBelow", "<r><a/><big>", "</big></r>", "0 r\n  1 a\n  1 big\n", "big"}),
    [](const testing::TestParamInfo<ShortTreeCase>& info) { return std::string(info.param.name); });
