#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/PrintMode.h"
#include "app/TarnquillApp.h"
#include "platform/framework/Resources.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "shell/MainFrame.h"
#include "shell/TarnquillView.h"
#include "support/TreeDump.h"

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
        if (counted.head.size() < kHeadBytes) counted.head.append(data, std::min(size, kHeadBytes - counted.head.size()));
        return static_cast<ssize_t>(size);
    };
    std::FILE* out = fopencookie(&result, "w", functions);
    std::FILE* err = std::tmpfile();
    result.status = RunPrintMode(CString(WidePath(path)), depth, out, err);
    std::fclose(out);
    result.err = ReadBack(err);
    return result;
}

std::string InChild(const std::string& what, const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << what << ": no pipe";
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << what << ": no child process";
        return {};
    }
    if (child == 0) {
        close(channel[0]);
        const std::string answer = body();
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t count = write(channel[1], answer.data() + done, answer.size() - done);
            if (count <= 0) _exit(3);
            done += static_cast<std::size_t>(count);
        }
        close(channel[1]);
        _exit(testing::Test::HasFailure() ? 4 : 0);
    }
    close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << what << ": the child " << (WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                                        : "exited with " + std::to_string(WEXITSTATUS(status)));
    return answer;
}

long PeakResidentKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

AppDriver::AppDriver()
{
    setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
    RegisterProgramResources();
    Register();
}

AppDriver::~AppDriver() = default;

int AppDriver::Run(const std::vector<std::filesystem::path>& files, const std::function<void(CMainFrame&)>& whileRunning)
{
    CTarnquillApp app;
    std::vector<CString> arguments{CString(u"tarnquill")};
    for (const auto& file : files) arguments.emplace_back(WidePath(file));
    m_ui.SetMessageLoopScript([&] {
        auto* frame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
        ASSERT_NE(frame, nullptr);
        whileRunning(*frame);
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
    });
    return AfxWinMain(arguments);
}

void AppDriver::OpenThroughDialog(CMainFrame& frame, const std::filesystem::path& path)
{
    m_ui.QueueFileDialogAnswer(CString(WidePath(path)));
    frame.SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
}

void AppDriver::SaveAs(CMainFrame& frame, const std::filesystem::path& path)
{
    m_ui.QueueFileDialogAnswer(CString(WidePath(path)));
    frame.SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
}

void AppDriver::Save(CMainFrame& frame) { frame.SendMessage(WM_COMMAND, ID_FILE_SAVE, 0); }

std::string AppDriver::Tree(CMainFrame& frame)
{
    auto* view = DYNAMIC_DOWNCAST(CTarnquillView, frame.GetActiveView());
    return view ? DumpTree(view->m_hWnd) : std::string("<no view>");
}

std::vector<std::string> AppDriver::Messages() const
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : m_ui.MessageBoxes()) texts.push_back(box.text.ToUtf8());
    return texts;
}

bool MakeSparseFile(const std::filesystem::path& path, const std::string& head, std::uint64_t size,
                    const std::string& tail)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
              ftruncate(fd, static_cast<off_t>(size)) == 0 &&
              pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                  static_cast<ssize_t>(tail.size());
    close(fd);
    return ok;
}
