// The program's entry: the print mode, --help and --version are handled here; everything else
// goes to the desktop window.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "app/FindMode.h"
#include "app/PrintMode.h"
#include "app/ResourceLimits.h"
#include "app/TarnquillApp.h"
#include "app/TreePrinter.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/ProgramResources.h"
#include "res/Version.h"
#if TARNQUILL_WITH_QT
#include "platform/gui/qt/QtUserInterface.h"
#endif
#if TARNQUILL_WITH_QT || TARNQUILL_WINDOW_PROGRAM
#include <unistd.h>

#include <climits>

#include "platform/gui/qt/QtDisplay.h"
#endif

// The one application object, made before main runs.
CTarnquillApp theApp;

namespace {

constexpr const char* kUsage =
    "Usage: tarnquill [FILE]\n"
    "       tarnquill --print [--depth N] FILE\n"
    "       tarnquill --find TEXT [--match-case] FILE\n"
    "\n"
    "Shows the node tree of an XML file.\n"
    "\n"
    "  --print      write the tree to standard output instead of opening a window:\n"
    "               one line per item, two spaces per level, the node image number, the label\n"
    "  --depth N    with --print: no item deeper than N (the root is at 0)\n"
    "  --find TEXT  write the location path of every node that holds TEXT, one per line,\n"
    "               as the find bar matches: names, values, text, comments, instructions,\n"
    "               ignoring case; exit status 0 when something matched, 1 when nothing did\n"
    "  --match-case with --find: upper and lower case must match\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

int UsageError(const char* message)
{
    std::fprintf(stderr, "tarnquill: %s\n%s", message, kUsage);
    return 2;
}

// The usage error for an option the program does not know, named as the print mode writes a
// label: control characters escaped, bytes that are not UTF-8 as U+FFFD.
int UnknownOption(const char* option)
{
    std::string message = "unknown option '";
    CTreePrinter::AppendEscapedLabel(CString::FromNameBytes(option).View(), message);
    message += "'.";
    return UsageError(message.c_str());
}

bool ParseDepth(const char* text, int& depth)
{
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 1000000000L) return false;
    depth = static_cast<int>(value);
    return true;
}

#if TARNQUILL_WITH_QT
// The desktop window: the framework's main routine with the Qt backend, the file (if any) on
// its command line. Its status when the window ends.
std::optional<int> RunWindow(int argc, char** argv, const char* file)
{
    CQtUserInterface userInterface(argc, argv);
    RegisterProgramResources();
    // Names are bytes; every byte of them reaches the file layer.
    std::vector<CString> arguments{CString::FromNameBytes(argv[0])};
    if (file) {
        // A name that looks like an option is still a file name.
        if (file[0] == '-') arguments.emplace_back(u"--");
        arguments.push_back(CString::FromNameBytes(file));
    }
    return AfxWinMain(arguments);
}
#endif

#if TARNQUILL_WINDOW_PROGRAM
// This program holds the print and find modes alone, so that they start without the window's
// libraries; the desktop window is the program kWindowProgram beside it (in the build
// tree) or in ../libexec/tarnquill (when installed), run in this process's place with the same
// arguments. Returns only when it cannot be run, having said why, and with no status, so that
// the tree goes to the terminal instead.
constexpr const char* kWindowProgram = "tarnquill-window";

std::optional<int> RunWindow(int, char** argv, const char*)
{
    std::string reason;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string folder(self, static_cast<std::size_t>(length));
        folder.erase(folder.rfind('/') + 1);
        for (const char* place : {"", "../libexec/tarnquill/"}) {
            const std::string program = folder + place + kWindowProgram;
            execv(program.c_str(), argv);
            // Only a program that is not there sends the search on.
            reason = std::strerror(errno);
            if (errno != ENOENT) break;
        }
    } else {
        reason = std::strerror(errno);
    }
    std::fprintf(stderr,
                 "tarnquill: the desktop window (%s) could not be started: %s; showing the tree in the terminal "
                 "instead.\n",
                 kWindowProgram, reason.c_str());
    return std::nullopt;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    bool print = false;
    int depth = -1;
    const char* findText = nullptr;
    bool matchCase = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::puts("Tarnquill " TARNQUILL_VERSION_TEXT);
            return 0;
        }
        if (argument == "--print") {
            print = true;
        } else if (argument == "--find") {
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError("--find needs a text to find.");
            findText = argv[++i];
        } else if (argument.rfind("--find=", 0) == 0) {
            if (!argv[i][7]) return UsageError("--find needs a text to find.");
            findText = argv[i] + 7;
        } else if (argument == "--match-case") {
            matchCase = true;
        } else if (argument == "--depth") {
            if (i + 1 >= argc || !ParseDepth(argv[i + 1], depth))
                return UsageError("--depth needs a whole number of 0 or more.");
            ++i;
        } else if (argument.rfind("--depth=", 0) == 0) {
            if (!ParseDepth(argv[i] + 8, depth)) return UsageError("--depth needs a whole number of 0 or more.");
        } else if (argument == "--") {
            if (i + 1 < argc && !file) file = argv[++i];
            if (i + 1 < argc) return UsageError("only one file can be named.");
        } else if (argument.size() > 1 && argument[0] == '-') {
            return UnknownOption(argv[i]);
        } else if (file) {
            return UsageError("only one file can be named.");
        } else {
            file = argv[i];
        }
    }
    if (depth >= 0 && !print) return UsageError("--depth goes with --print.");
    if (findText && print) return UsageError("--find and --print cannot go together.");
    if (matchCase && !findText) return UsageError("--match-case goes with --find.");
    if (findText && !file) return UsageError("--find needs a file.");

    RaiseOpenFileLimit();
    RegisterXmlDomClasses();
    InitTreeViewControl();

    if (findText) return RunFindMode(findText, matchCase, CString::FromNameBytes(file), stdout, stderr);
    if (!print) {
#if TARNQUILL_WITH_QT || TARNQUILL_WINDOW_PROGRAM
        if (!HasDisplay()) {
            std::fputs("tarnquill: no display found; showing the tree in the terminal instead.\n", stderr);
        } else if (const std::optional<int> status = RunWindow(argc, argv, file)) {
            return *status;
        }
#else
        std::fputs("tarnquill: this build has no desktop window; showing the tree in the terminal instead.\n", stderr);
#endif
        if (!file) return UsageError("name a file to see its tree in the terminal.");
    }
    if (!file) return UsageError("--print needs a file.");
    return RunPrintMode(CString::FromNameBytes(file), depth, stdout, stderr, PrintModeEnd::EndProcess);
}
