/*
 * Does the tests' operating-system work through POSIX calls. A child's result comes back in two
 * ways: its answer as bytes through a pipe, and its verdict as an exit status that the parent
 * turns into a test failure unless it is zero. The other helpers stand alone.
 */
#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

std::string InChild(const std::string& what, const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << what << ": no pipe";
        return {};
    }
    // Output still buffered at the fork would be copied into the child and could appear twice.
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
        // Failures recorded before the fork are copied into the child, so they lead to status 4
        // too.
        _exit(testing::Test::HasFailure() ? 4 : 0);
    }
    // The read loop ends only when every write end is closed, the parent's own copy included.
    close(channel[1]);
    std::string answer;
    char buffer[4096];
    // Drained before waitpid: an answer larger than the pipe holds would block the child in write
    // while the parent waited for it.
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
        << what << ": the child "
        << (WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                : "exited with " + std::to_string(WEXITSTATUS(status)));
    return answer;
}

long PeakResidentKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string OpenError(const std::filesystem::path& path, const char* reason)
{
    return "Could not open \u201C" + path.string() + "\u201D.\n\n" + reason + "\n";
}

bool MakeSparseFile(const std::filesystem::path& path, const std::string& head, std::uint64_t size,
                    const std::string& tail)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The tail starts at size - tail.size(), for example 100 - 7 = 93, so `size` must cover at
    // least the tail.
    bool ok = pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
              ftruncate(fd, static_cast<off_t>(size)) == 0 &&
              pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                  static_cast<ssize_t>(tail.size());
    close(fd);
    return ok;
}
