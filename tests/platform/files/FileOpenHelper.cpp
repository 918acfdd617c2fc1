// A second process for the share-mode tests: opens a file through the file layer, as another
// instance of the program would.
//   file_open_helper try PATH ACCESS SHARE DISPOSITION
//     opens and closes again; the exit status is the open's error code, 0 when it opened.
//   file_open_helper hold PATH ACCESS SHARE DISPOSITION
//     opens, prints the error code on a line of its own, keeps the file open until its standard
//     input ends, then closes it and exits with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/files/Files.h"
#include "platform/win/Unicode.h"

int main(int argc, char** argv)
{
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
    char ignored[64];
    while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
