/*
 * Runs the whole program inside a test: SetUp prepares one shared QApplication, the resources and
 * the user interface, Run starts the program's own main function, and a timer calls the test's
 * script once the main window is up and then closes it. File dialogs are answered from a queue
 * filled beforehand. Complaints of the model tester travel through Qt's message handler into a
 * list that TearDown turns into test failures.
 */
#include "QtWindowFixture.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

#include "app/TarnquillApp.h"
#include "platform/framework/Wnd.h"
#include "platform/framework/Resources.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/treectrl/TreeControl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"

namespace {

// The message handler is a plain function and can carry no state, so it finds the list here; null
// means that no test is collecting.
std::vector<std::string>* g_modelFailures = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void CollectModelFailures(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message may come without a category, so that is tested before it is compared.
    if (g_modelFailures && context.category && std::string_view(context.category) == "qt.modeltest" &&
        type != QtDebugMsg)
        g_modelFailures->push_back(message.toStdString());
    // Collected messages are passed on too, so they still appear in the output.
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// The command line the application and the user interface are made with; both may keep it, so it
// lives as long as the test program.
int g_argc = 1;
char g_programName[] = "gui_qt_tests";
char* g_argv[] = {g_programName, nullptr};

void EnsureApplication()
{
    if (QApplication::instance()) return;
    // Offscreen unless the environment asks for a platform (e.g. xcb under xvfb-run).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(g_argc, g_argv);  // lives for the whole test program
    g_previousHandler = qInstallMessageHandler(CollectModelFailures);
}

std::vector<std::string> g_failures;

}  // namespace

void QtWindow::SetUp()
{
    EnsureApplication();
    // Set before the user interface is made, so that nothing is built against an earlier folder.
    m_configHome.Set(m_config.Path().string());
    RegisterProgramResources();
    RegisterXmlDomClasses();
    InitTreeViewControl();
    m_ui = std::make_unique<CQtUserInterface>(g_argc, g_argv);
    m_ui->SetFileDialogAnswerer([this](const FileDialogRequest&) -> std::optional<CString> {
        ++m_fileDialogs;
        if (m_answers.empty()) return std::nullopt;
        // Copied before the erase, which destroys the front element. A queued empty answer uses up
        // its turn; an empty queue gives the same reply.
        std::optional<std::filesystem::path> answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        if (!answer) return std::nullopt;
        return CString(WidePath(*answer));
    });
    g_failures.clear();
    g_modelFailures = &g_failures;
}

void QtWindow::TearDown()
{
    m_tester.reset();
    m_ui.reset();
    // Collecting ends after the user interface is gone, so complaints during its destruction still
    // count.
    g_modelFailures = nullptr;
    for (const std::string& failure : g_failures) ADD_FAILURE() << "model tester: " << failure;
}

int QtWindow::Run(const std::vector<std::filesystem::path>& files,
                  const std::function<void(CQtMainWindow&)>& whileRunning)
{
    CTarnquillApp app;
    return Run(app, files, whileRunning);
}

// The application is not used by name; it has to exist while AfxWinMain runs.
int QtWindow::Run(CWinApp&, const std::vector<std::filesystem::path>& files,
                  const std::function<void(CQtMainWindow&)>& whileRunning)
{
    std::vector<CString> arguments{CString(u"tarnquill")};
    for (const auto& file : files) {
        const std::u16string path = WidePath(file);
        arguments.push_back(CString(path));
    }
    // A timer of this call only: when start-up fails it must not fire in a later run.
    QTimer script;
    script.setSingleShot(true);
    QObject::connect(&script, &QTimer::timeout, [&] {
        // Only in the message loop itself: a box of the start-up runs a loop of its own.
        CWnd* main = AfxGetMainWnd();
        CQtMainWindow* window = main ? m_ui->MainWindowOf(main->m_hWnd) : nullptr;
        // Not ready yet: the timer is started again and looks anew in the next pass of the event
        // loop.
        if (!window || QApplication::activeModalWidget()) {
            script.start(0);
            return;
        }
        whileRunning(*window);
        m_tester.reset();
        // Asked for again, since the script may have closed the window itself.
        if (CWnd* still = AfxGetMainWnd()) still->SendMessage(WM_CLOSE);
    });
    script.start(0);
    return AfxWinMain(arguments);
}

void QtWindow::AnswerFileDialogs(std::vector<std::optional<std::filesystem::path>> answers)
{
    m_answers = std::move(answers);
}

void QtWindow::OpenThroughMenu(CQtMainWindow& window, const std::filesystem::path& path)
{
    // Queued first, because trigger() opens the dialog before it returns.
    AnswerFileDialogs({path});
    QAction* open = window.MenuAction(ID_FILE_OPEN);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
}

void QtWindow::TestModel(CQtMainWindow& window)
{
    // Warning mode reports through the message handler, where a fatal mode would end the test
    // program.
    m_tester = std::make_unique<QAbstractItemModelTester>(window.TreeView()->TreeModel(),
                                                          QAbstractItemModelTester::FailureReportingMode::Warning);
}

std::string QtWindow::ShownRows(CQtTreeView& view)
{
    auto* model = static_cast<CQtTreeModel*>(view.model());
    const CSysTreeView* control = model->Control();
    std::string rows;
    // indexBelow follows the rows as displayed, so children of collapsed items are left out.
    for (QModelIndex index = model->index(0, 0); index.isValid(); index = view.indexBelow(index)) {
        int depth = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++depth;
        // Two blanks per level, then the image number: a child of the root with image 3 and label
        // e gives "  3 e".
        rows += std::string(2 * depth, ' ') + std::to_string(control ? control->ImageOf(model->ItemOf(index)) : -1);
        const std::string label = index.data().toString().toStdString();
        if (!label.empty()) rows += " " + label;
        rows += "\n";
    }
    return rows;
}

std::filesystem::path QtWindow::SaveScreenshot(QWidget& widget, const std::string& name)
{
    const std::filesystem::path folder = TARNQUILL_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(file.string()))) << file;
    return file;
}
