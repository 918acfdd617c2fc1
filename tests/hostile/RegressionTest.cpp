// Faults found by fuzzing and by the hostile-input tables, each pinned down where it was found.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "DomTestSupport.h"
#include "HostileSupport.h"
#include "RepeatedStream.h"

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
    constexpr std::uint64_t kUnit = 65536;
    auto* stream = new CRepeatedStream("<r a='", std::string(kUnit, 'v'), kLength / kUnit, "'/>");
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
