// External entities and external DTDs: the component never reads them. Whatever they name (a
// local file by relative path or by file: address, /etc/passwd, a network address), the tree
// shows the reference and nothing of its target, the named files are never opened (the kernel
// reports every open of them through inotify), and no name is resolved and no socket made
// (this binary interposes the calls and counts them).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "HostileSupport.h"

namespace {

// Atomic because the interposed functions below may be called on any thread. A test sets it to
// zero just before the step it judges, so calls made earlier in the process do not count against
// it.
std::atomic<int> g_networkCalls{0};

}  // namespace

// The network calls of this process, interposed: each is counted and refused, so a test could
// never reach anything even if the code under test tried.
extern "C" int socket(int, int, int)
{
    // The C linkage and the exact signature make this definition take the place of the C library's
    // own when the program is linked. The errno value is set because callers of socket look there
    // after a result of -1.
    ++g_networkCalls;
    errno = EACCES;
    return -1;
}
extern "C" int connect(int, const struct sockaddr*, socklen_t)
{
    ++g_networkCalls;
    errno = EACCES;
    return -1;
}
// A lookup is counted at its own entry, because the C library's resolver need not go through the
// socket function defined above. The error is the return value here, not errno, and the caller's
// result pointer is left as it was.
extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo**)
{
    ++g_networkCalls;
    return EAI_FAIL;
}
extern "C" struct hostent* gethostbyname(const char*)
{
    ++g_networkCalls;
    return nullptr;
}

namespace {

// Counts the kernel's reports of opens and reads of the files it watches.
class AccessWatch {
public:
    // Non-blocking, because Events reads until the queue is empty and would otherwise hang there
    // when nothing was reported. A failed start leaves -1, which Watch turns into false.
    AccessWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~AccessWatch()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Watch(const std::filesystem::path& path)
    {
        // The kernel attaches the watch to the file itself, so an open is reported whatever path
        // led to it. The file must exist already, and only what happens after this call is
        // reported.
        return m_fd >= 0 && inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }
    // Takes the reports out of the kernel's queue, so a second call counts only what came since
    // the first. The kernel may merge identical reports that follow each other, so the number is a
    // lower bound; zero is the result to rely on.
    int Events() const
    {
        int events = 0;
        alignas(inotify_event) char buffer[4096];
        // An empty queue makes read return -1, which ends the loop. One read can give several
        // records of varying size, so each step passes the header and the name length it states.
        // Watched files carry no name: two reports are 2 x 16 = 32 bytes and count as 2.
        for (ssize_t count; (count = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                ++events;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int m_fd;
};

// FOLDER in the xml stands for the test's folder. In the expected tree two spaces mark a level,
// and the leading number is 0 for the document element, 1 for an element below it and 3 for an
// entity reference.
struct ExternalCase {
    const char* name;
    std::string xml;
    int status;
    std::string out;
    std::string err;
};
void PrintTo(const ExternalCase& given, std::ostream* out) { *out << given.name; }

class ExternalReferences : public testing::TestWithParam<ExternalCase> {
protected:
    void SetUp() override
    {
        m_secretText = m_folder.Write("secret.txt", "SECRET-TEXT <leak/>");
        m_secretDtd = m_folder.Write("secret.dtd",
                                     "<!ENTITY fromDtd 'SECRET-DTD'><!ATTLIST r leaked CDATA 'SECRET-ATTRIBUTE'>");
        std::filesystem::create_directory(m_folder.Path() / "sub");
        m_secretNested = m_folder.Write("sub/nested.xml", "<nested>SECRET-NESTED</nested>");
        // The watches come after the writes, since a watch needs an existing file and the writes
        // would themselves be reported. The check for zero then shows that each test starts with
        // an empty queue.
        ASSERT_TRUE(m_watch.Watch(m_secretText) && m_watch.Watch(m_secretDtd) && m_watch.Watch(m_secretNested));
        ASSERT_EQ(m_watch.Events(), 0);
    }

    std::string Expand(std::string text) const
    {
        for (std::size_t at; (at = text.find("FOLDER")) != std::string::npos;)
            text.replace(at, 6, m_folder.Path().string());
        return text;
    }

    TempDir m_folder;
    AccessWatch m_watch;
    std::filesystem::path m_secretText;
    std::filesystem::path m_secretDtd;
    std::filesystem::path m_secretNested;
};

}  // namespace

TEST_P(ExternalReferences, NothingOfTheTargetIsReadOrShown)
{
    const ExternalCase& given = GetParam();
    // The document lies beside the files it names, so a relative name would lead to a watched file
    // if it were followed. The document itself is not watched, and its own open is not counted.
    const auto file = m_folder.Write("document.xml", Expand(given.xml));
    g_networkCalls = 0;
    const PrintResult result = PrintFile(file);
    EXPECT_EQ(result.status, given.status);
    EXPECT_EQ(result.out, given.out);
    EXPECT_EQ(result.err, given.err);
    EXPECT_EQ(m_watch.Events(), 0) << "a named file was opened or read";
    EXPECT_EQ(g_networkCalls.load(), 0) << "a name was resolved or a socket made";
}

// Positions count from 1 and point at the ampersand: in the attribute case 52 characters come
// before it, giving 53. A name that only the unread subset could declare stays a reference, while
// standalone='yes' makes the same name an undeclared entity and an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalReferences,
    testing::Values(
        ExternalCase{"entityByRelativePath", "<!DOCTYPE r [<!ENTITY x SYSTEM 'secret.txt'>]><r>&x;</r>", 0,
                     "0 r\n  3 x\n", ""},
        ExternalCase{"entityInAFolderBelow", "<!DOCTYPE r [<!ENTITY x SYSTEM 'sub/nested.xml'>]><r><a>&x;</a></r>", 0,
                     "0 r\n  1 a\n    3 x\n", ""},
        ExternalCase{"entityByFileAddress", "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://FOLDER/secret.txt'>]><r>&x;</r>", 0,
                     "0 r\n  3 x\n", ""},
        ExternalCase{"entityByAbsolutePath", "<!DOCTYPE r [<!ENTITY x SYSTEM 'FOLDER/secret.txt'>]><r>&x;</r>", 0,
                     "0 r\n  3 x\n", ""},
        ExternalCase{"passwdByPath", "<!DOCTYPE r [<!ENTITY x SYSTEM '/etc/passwd'>]><r>&x;</r>", 0, "0 r\n  3 x\n",
                     ""},
        ExternalCase{"passwdByFileAddress", "<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><r>&x;&x;</r>", 0,
                     "0 r\n  3 x\n  3 x\n", ""},
        ExternalCase{"externalSubset", "<!DOCTYPE r SYSTEM 'secret.dtd'><r>&fromDtd;</r>", 0, "0 r\n  3 fromDtd\n", ""},
        ExternalCase{"externalSubsetAttributeDefaults", "<!DOCTYPE r SYSTEM 'secret.dtd'><r><e/></r>", 0,
                     "0 r\n  1 e\n", ""},
        ExternalCase{"externalSubsetOfPasswd", "<!DOCTYPE r SYSTEM '/etc/passwd'><r/>", 0, "0 r\n", ""},
        ExternalCase{"parameterEntity", "<!DOCTYPE r [<!ENTITY % p SYSTEM 'secret.dtd'> %p;]><r>&fromDtd;</r>", 0,
                     "0 r\n  3 fromDtd\n", ""},
        ExternalCase{"parameterEntityByPublicId",
                     "<!DOCTYPE r [<!ENTITY % p PUBLIC '-//Tarnquill//Test//EN' 'file:///etc/passwd'> %p;]><r/>", 0,
                     "0 r\n", ""},
        ExternalCase{"entityInsideAnInternalOne",
                     "<!DOCTYPE r [<!ENTITY y '<b>&x;</b>'><!ENTITY x SYSTEM 'secret.txt'>]><r>&y;</r>", 0,
                     "0 r\n  3 y\n    1 b\n      3 x\n", ""},
        ExternalCase{"httpAddress", "<!DOCTYPE r [<!ENTITY x SYSTEM 'http://127.0.0.1:9/x.xml'>]><r>&x;</r>", 0,
                     "0 r\n  3 x\n", ""},
        ExternalCase{"httpsName", "<!DOCTYPE r SYSTEM 'https://dtd.example.invalid/r.dtd'><r>&e;</r>", 0,
                     "0 r\n  3 e\n", ""},
        ExternalCase{"ftpAddressByPublicId", "<!DOCTYPE r PUBLIC '-//Tarnquill//Test//EN' 'ftp://[::1]/r.dtd'><r/>", 0,
                     "0 r\n", ""},
        ExternalCase{
            "externalEntityInAnAttribute", "<!DOCTYPE r [<!ENTITY x SYSTEM 'secret.txt'>]><r a='&x;'/>", 1, "",
            "Error 0xC00CE510 on line 1, position 53\r\nReason: An attribute value refers to an external entity.\n"},
        ExternalCase{
            "unparsedEntity",
            "<!DOCTYPE r [<!NOTATION n SYSTEM 'viewer'><!ENTITY x SYSTEM 'secret.txt' NDATA n>]><r>&x;</r>", 1, "",
            "Error 0xC00CE50F on line 1, position 87\r\nReason: The entity 'x' is an unparsed entity and cannot be "
            "referenced here.\n"},
        ExternalCase{"standaloneWithAnExternalSubset",
                     "<?xml version='1.0' standalone='yes'?><!DOCTYPE r SYSTEM 'secret.dtd'><r>&fromDtd;</r>", 1, "",
                     "Error 0xC00CE50B on line 1, position 74\r\nReason: The entity 'fromDtd' is not declared.\n"}),
    [](const testing::TestParamInfo<ExternalCase>& info) { return info.param.name; });

TEST(ExternalReferences_Window, TheWindowShowsTheReferenceAndReadsNothing)
{
    TempDir folder;
    const auto secret = folder.Write("secret.txt", "SECRET");
    AccessWatch watch;
    ASSERT_TRUE(watch.Watch(secret));
    const auto file = folder.Write("document.xml", "<!DOCTYPE r [<!ENTITY x SYSTEM 'secret.txt'>]><r><a>&x;</a></r>");
    g_networkCalls = 0;
    AppDriver app;
    app.Run({}, [&](CMainFrame& frame) {
        app.OpenThroughDialog(frame, file);
        // The window's tree has a placeholder under the element where the printed tree of such a
        // document has the reference itself.
        EXPECT_EQ(AppDriver::Tree(frame), "0 r\n  1 a\n    1 <placeholder>\n");
    });
    EXPECT_TRUE(app.Messages().empty());
    EXPECT_EQ(watch.Events(), 0);
    EXPECT_EQ(g_networkCalls.load(), 0);
}

// Without this check a replacement that did not take effect would leave the counter at zero and
// let the other tests pass for nothing. The count is exactly 2, one for each direct call, because
// the replaced lookup makes no socket of its own.
TEST(ExternalReferences_Window, TheInterposedCallsAreTheOnesThisProcessUses)
{
    // The counting works: a direct call is seen (and refused without reaching anything).
    g_networkCalls = 0;
    EXPECT_EQ(::socket(AF_INET, SOCK_STREAM, 0), -1);
    addrinfo* found = nullptr;
    EXPECT_NE(::getaddrinfo("localhost", "9", nullptr, &found), 0);
    EXPECT_EQ(g_networkCalls.load(), 2);
}
