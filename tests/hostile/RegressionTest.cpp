// Faults found by fuzzing and by the hostile-input tables, each pinned down where it was found.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "support/StandInStream.h"
#include "DomTestSupport.h"
#include "HostileSupport.h"

namespace {

// "<r a='", `count` copies of `fill`, "'/>", made as they are read.
class CLongTokenStream final : public CStandInStream {
public:
    CLongTokenStream(std::uint64_t count, char fill) : m_count(count), m_fill(fill) {}
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        static constexpr std::string_view kHead = "<r a='";
        static constexpr std::string_view kTail = "'/>";
        const std::uint64_t total = kHead.size() + m_count + kTail.size();
        auto* out = static_cast<char*>(buffer);
        ULONG count = 0;
        while (count < size && m_position < total) {
            if (m_position < kHead.size()) {
                out[count++] = kHead[m_position++];
            } else if (m_position < kHead.size() + m_count) {
                const std::uint64_t run = std::min<std::uint64_t>(kHead.size() + m_count - m_position, size - count);
                std::memset(out + count, m_fill, run);
                count += static_cast<ULONG>(run);
                m_position += run;
            } else {
                out[count++] = kTail[m_position++ - kHead.size() - m_count];
            }
        }
        if (read) *read = count;
        return count == 0 ? S_FALSE : S_OK;
    }

private:
    ~CLongTokenStream() override = default;
    std::uint64_t m_count;
    char m_fill;
    std::uint64_t m_position = 0;
};

}  // namespace

// Fuzzing found that LeakSanitizer reported every stream a load keeps open for the run: they
// were held in a list that static destruction freed before the leak check at exit. A child
// process loads a file and exits normally; under the sanitizers a leak makes it exit non-zero.
TEST(Regression, TheStreamsHeldForTheRunAreNotLeakedAtExit)
{
    TempDir folder;
    const auto file = folder.Write("held.xml", "<held/>");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const PrintResult result = PrintFile(file);
        std::exit(result.status == 0 && result.out == "0 held\n" ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// One token of hundreds of megabytes (an attribute value here) used to be scanned again from its
// start with every 256 KiB that arrived, which made a load take time quadratic in its length:
// about seven minutes for this one. Now it takes seconds; should the fault come back, it shows
// as this test running for minutes.
TEST(Regression, AnAttributeValueOfAQuarterGigabyteIsScannedInLinearTime)
{
    constexpr std::uint64_t kLength = std::uint64_t{256} << 20;
    auto* stream = new CLongTokenStream(kLength, 'v');
    const LoadResult result = LoadFrom(stream);
    stream->Release();
    ASSERT_TRUE(result.succeeded) << result.reason;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ComPtr<IXMLDOMNode> root = DocumentElement(result.document.Get());
    ASSERT_EQ(root->get_attributes(attributes.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IXMLDOMNode> value;
    ASSERT_EQ(attributes->get_item(0, value.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(TextOf(value.Get()).size(), kLength);
}
