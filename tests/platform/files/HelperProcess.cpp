/*
 * Starts the helper program in one of its modes and learns from it through exit codes, a pipe from
 * its output and, for the pipe writer, what /proc shows. A one-shot open blocks until the helper
 * ends and takes its exit code as the result. The longer-lived helpers get a pipe as standard
 * input whose write end stays here, and closing that end tells them to finish. So the end is
 * closed before the wait, and a process id of -1 marks a child that has already been waited for.
 */
#include "platform/files/HelperProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The helper's path comes first because Spawn runs argv[0]. Numbers travel as decimal text:
// GENERIC_READ, 0x80000000, becomes "2147483648".
std::vector<std::string> Arguments(const char* mode, const std::filesystem::path& path, DWORD access, DWORD share,
                                   DWORD disposition)
{
    return {TARNQUILL_FILE_OPEN_HELPER, mode, path.string(), std::to_string(access), std::to_string(share),
            std::to_string(disposition)};
}

// Takes the strings by value since argv points into them: they must stay alive and unmoved until
// posix_spawn returns.
int Spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) std::abort();
    return pid;
}

int WaitFor(int pid)
{
    int status = 0;
    pid_t waited = -1;
    // A signal handled here can interrupt the wait while the child still runs, so only EINTR
    // repeats it.
    do waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    // A child that cannot be waited for counts as one that failed, as one killed by a signal does.
    if (waited < 0) return 255;
    // An exit code carries only 0 to 255; ERROR_SHARING_VIOLATION, 32, comes through whole.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

enum class OpenState { Waiting, NotYet, Unknown };

// Whether the process sleeps in its open(2) of the pipe for writing, which it does only once it
// counts as the pipe's writer: the system call that /proc shows it in, its access mode (what the
// loader opens is read-only) and its state.
OpenState WriterOpenState(int pid)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::ifstream call(process + "/syscall");
    std::string number;
    std::string directory;
    std::string name;
    std::string flags;
    // The file may be absent or closed to this user, and polling again would not change that.
    if (!(call >> number)) return OpenState::Unknown;
    if (number == "running" || !(call >> directory >> name >> flags)) return OpenState::NotYet;
    // The number is decimal and the arguments are hexadecimal with 0x, which base 0 accepts. The
    // flags are openat's third argument: 0x80001 masked with O_ACCMODE (3) gives 1, O_WRONLY.
    if (std::stol(number) != SYS_openat || (std::stoul(flags, nullptr, 0) & O_ACCMODE) != O_WRONLY)
        return OpenState::NotYet;
    std::ifstream status(process + "/stat");
    std::string field;
    // pid (name) state: the name holds no spaces here.
    status >> field >> field >> field;
    return field == "S" ? OpenState::Waiting : OpenState::NotYet;
}

}  // namespace

DWORD OpenInOtherProcess(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition)
{
    return static_cast<DWORD>(WaitFor(Spawn(Arguments("try", path, access, share, disposition), nullptr)));
}

HolderProcess::HolderProcess(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition)
{
    Start(Arguments("hold", path, access, share, disposition));
}

HolderProcess::HolderProcess(const std::filesystem::path& path, const ForeignLocks& locks)
{
    std::vector<std::string> arguments{TARNQUILL_FILE_OPEN_HELPER, "lock", path.string(),
                                       locks.style == ForeignLocks::Style::Posix ? "posix" : "ofd",
                                       locks.write ? "write" : "read"};
    // Ranges are flattened into pairs: {0, 10} and {20, 5} become "0" "10" "20" "5".
    for (const ByteRange& range : locks.ranges) {
        arguments.push_back(std::to_string(range.start));
        arguments.push_back(std::to_string(range.length));
    }
    Start(std::move(arguments));
}

void HolderProcess::Start(std::vector<std::string> arguments)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps these ends out of helpers started later. One that inherited input[1]
    // would hold the pipe open, and this holder would never see its input end. The dup2 copies
    // below do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    m_pid = Spawn(std::move(arguments), &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. If output[1] stayed open here, the read below would never
    // end for a holder that dies without writing a line.
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    // The first line tells how the holder's open went; the file is held from then on.
    std::string line;
    char character = 0;
    while (read(output[0], &character, 1) == 1 && character != '\n') line.push_back(character);
    close(output[0]);
    // No line means the holder ended early, which must not look like 0, a successful open.
    m_openError = line.empty() ? 0xFFFFFFFFu : static_cast<DWORD>(std::stoul(line));
}

HolderProcess::~HolderProcess() { Finish(); }

void HolderProcess::Finish()
{
    // The destructor calls this again after an explicit Finish, which must not wait twice.
    if (m_pid < 0) return;
    close(m_input);
    WaitFor(m_pid);
    m_pid = -1;
}

PipeWriterProcess::PipeWriterProcess(const std::filesystem::path& path, int pauseMilliseconds,
                                     const std::vector<std::string>& parts)
{
    std::vector<std::string> arguments{TARNQUILL_FILE_OPEN_HELPER, "write", path.string(),
                                       std::to_string(pauseMilliseconds)};
    arguments.insert(arguments.end(), parts.begin(), parts.end());
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    m_pid = Spawn(std::move(arguments), &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    m_input = input[1];
    for (;;) {
        int status = 0;
        // A writer that ends early, for instance on a failed open, would never reach the waiting
        // state. This check ends the loop and keeps its status for Finish.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
            m_pid = -1;
            return;
        }
        const OpenState state = WriterOpenState(m_pid);
        if (state == OpenState::Waiting) return;
        if (state == OpenState::Unknown) {
            m_known = false;
            return;
        }
        sched_yield();
    }
}

PipeWriterProcess::~PipeWriterProcess() { Finish(); }

int PipeWriterProcess::Finish()
{
    // Tested apart from the process id, because a writer that ended during construction leaves the
    // pipe end still to be closed.
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
    if (m_pid >= 0) {
        m_status = WaitFor(m_pid);
        m_pid = -1;
    }
    return m_status;
}
