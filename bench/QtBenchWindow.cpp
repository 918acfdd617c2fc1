/*
 * Hosts the whole application inside a benchmark process and hands its main window to the caller's
 * code. The environment is set first, then the user interface and the registrations, and
 * AfxWinMain runs last. The measuring code runs from a timer inside that call, and its result
 * travels back through a shared status variable. Command line parsing stands apart, and callers do
 * it beforehand.
 */
#include "QtBenchWindow.h"

#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/TarnquillApp.h"
#include "platform/framework/Wnd.h"
#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtUserInterface.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/ProgramResources.h"

int RunInMainWindow(const char* name, std::function<CString()> nextFile, std::function<int(CQtMainWindow&)> body)
{
    // The last argument 0 keeps a platform the caller has already chosen; the 1 for
    // XDG_CONFIG_HOME below always replaces the value.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path settings = std::filesystem::temp_directory_path() /
                                           (std::string("tarnquill-") + name + "-settings");
    std::filesystem::create_directories(settings);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);

    // The benchmark's own arguments are not Qt's.
    static int argc = 1;
    // Static because Qt keeps referring to argc and argv for as long as its application object
    // lives.
    static char* argv[] = {const_cast<char*>(name), nullptr};
    CQtUserInterface userInterface(argc, argv);
    RegisterProgramResources();
    RegisterXmlDomClasses();
    InitTreeViewControl();
    userInterface.SetFileDialogAnswerer([&](const FileDialogRequest&) -> std::optional<CString> { return nextFile(); });
    userInterface.SetDialogHook([name](QDialog& dialog) {
        std::fprintf(stderr, "%s: a box came up: %s\n", name, qPrintable(dialog.windowTitle()));
    });

    CTarnquillApp app;
    int status = 0;
    // A zero timer fires only once an event loop runs, so this waits until AfxWinMain is under
    // way.
    QTimer::singleShot(0, [&] {
        CWnd* main = AfxGetMainWnd();
        CQtMainWindow* window = main ? userInterface.MainWindowOf(main->m_hWnd) : nullptr;
        if (!window) {
            std::fprintf(stderr, "%s: no main window\n", name);
            status = 1;
            return;
        }
        window->resize(800, 600);
        status = body(*window);
        // Looked up again because the body may have closed the window, leaving the earlier pointer
        // stale.
        if (CWnd* still = AfxGetMainWnd()) still->SendMessage(WM_CLOSE);
    });
    AfxWinMain({CString::FromUtf8(name)});
    std::filesystem::remove_all(settings);
    return status;
}

std::optional<BenchArguments> ParseBenchArguments(const char* name, int argc, char** argv)
{
    BenchArguments arguments;
    int firstFile = 1;
    if (argc > 2 && std::string(argv[1]) == "--rounds") {
        arguments.rounds = std::atoi(argv[2]);
        firstFile = 3;
    }
    // atoi gives 0 for text that is no number, so "--rounds x a.xml" ends here too, as does
    // "--rounds 3" without a file (argc 3, firstFile 3).
    if (argc <= firstFile || arguments.rounds < 1) {
        std::fprintf(stderr, "usage: %s [--rounds N] FILE...\n", name);
        return std::nullopt;
    }
    arguments.files.assign(argv + firstFile, argv + argc);
    return arguments;
}
