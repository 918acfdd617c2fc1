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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "lock") == 0) return Lock(argc, argv);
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
