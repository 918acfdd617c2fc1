// A second process for the share-mode tests: opens a file through the file layer, as another
// instance of the program would, or locks it as a program that knows nothing of share modes.
//   file_open_helper try PATH ACCESS SHARE DISPOSITION
//     opens and closes again; the exit status is the open's error code, 0 when it opened.
//   file_open_helper hold PATH ACCESS SHARE DISPOSITION
//     opens, prints the error code on a line of its own, keeps the file open until its standard
//     input ends, then closes it and exits with 0.
//   file_open_helper lock PATH posix|ofd read|write START LENGTH [START LENGTH ...]
//     opens the file with open(2) and locks each range with fcntl (F_SETLK, or F_OFD_SETLK),
//     prints 0 or the errno of the first lock that failed, and holds the locks as `hold` does.
//   file_open_helper write PATH PAUSE_MS [PART ...]
//     opens the pipe PATH for writing, waiting for a reader, and writes the parts a byte at a
//     time: the first at once, each later one once the reader has taken all before it and
//     PAUSE_MS more have passed; then waits PAUSE_MS and closes. The exit status is 0, or the
//     errno of the open or write that failed (EPIPE: no reader had the pipe open), or ECANCELED
//     when its standard input ended while it still waited.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/files/Files.h"
#include "platform/win/Unicode.h"

namespace {

void WaitForTheEndOfInput()
{
    char ignored[64];
    while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
}

int Lock(int argc, char** argv)
{
    if (argc < 7 || (argc - 5) % 2 != 0) return 100;
    const bool openFileDescription = std::strcmp(argv[3], "ofd") == 0;
    const bool write = std::strcmp(argv[4], "write") == 0;
    const int fd = open(argv[2], O_RDWR | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    for (int at = 5; error == 0 && at + 1 < argc; at += 2) {
        struct flock region {};
        region.l_type = write ? F_WRLCK : F_RDLCK;
        region.l_whence = SEEK_SET;
        region.l_start = std::strtoll(argv[at], nullptr, 0);
        region.l_len = std::strtoll(argv[at + 1], nullptr, 0);
        if (fcntl(fd, openFileDescription ? F_OFD_SETLK : F_SETLK, &region) != 0) error = errno;
    }
    std::printf("%d\n", error);
    std::fflush(stdout);
    WaitForTheEndOfInput();
    if (fd >= 0) close(fd);
    return 0;
}

// Waits `milliseconds`, or less when standard input ends first: false then, when the test no
// longer waits for this writer.
bool Pause(int milliseconds)
{
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    int count;
    do count = poll(&input, 1, milliseconds);
    while (count < 0 && errno == EINTR);
    return count == 0;
}

int WritePipe(int argc, char** argv)
{
    if (argc < 4) return 100;
    // A write with no reader fails with EPIPE instead of ending the helper.
    std::signal(SIGPIPE, SIG_IGN);
    const int pause = static_cast<int>(std::strtol(argv[3], nullptr, 0));
    const int fd = open(argv[2], O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    for (int at = 4; error == 0 && at < argc; ++at) {
        if (at > 4) {
            int pending = 1;
            while (error == 0 && ioctl(fd, FIONREAD, &pending) == 0 && pending > 0)
                if (!Pause(1)) error = ECANCELED;
            if (error == 0 && !Pause(pause)) error = ECANCELED;
        }
        for (const char* byte = argv[at]; error == 0 && *byte; ++byte)
            if (write(fd, byte, 1) != 1) error = errno;
    }
    if (error == 0 && !Pause(pause)) error = ECANCELED;
    close(fd);
    return error;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "lock") == 0) return Lock(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "write") == 0) return WritePipe(argc, argv);
    if (argc != 6) return 100;
    const bool hold = std::strcmp(argv[1], "hold") == 0;
    const std::u16string path = Utf8ToUtf16(argv[2]);
    const auto number = [](const char* text) { return static_cast<DWORD>(std::strtoul(text, nullptr, 0)); };
    const HANDLE file = CreateFileW(path.c_str(), number(argv[3]), number(argv[4]), nullptr, number(argv[5]),
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (!hold) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return static_cast<int>(error > 99 ? 99 : error);
    }
    std::printf("%u\n", static_cast<unsigned>(error));
    std::fflush(stdout);
    WaitForTheEndOfInput();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
