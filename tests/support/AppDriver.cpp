/*
 * Runs the whole program inside a test. The constructor prepares the environment and
 * registrations, Run enters the main routine with a script for its message loop, and the other
 * methods are meant to be called from that script on the frame it receives.
 */
#include "support/AppDriver.h"

#include <gtest/gtest.h>

#include "app/TarnquillApp.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/xmldom/XmlDom.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "shell/MainFrame.h"
#include "shell/TarnquillView.h"
#include "support/TreeDump.h"

std::vector<std::string> MessageTexts(const CHeadlessUserInterface& ui)
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : ui.MessageBoxes()) texts.push_back(box.text.ToUtf8());
    return texts;
}

AppDriver::AppDriver()
{
    // Set before the program runs, so that it looks for its settings in this driver's folder.
    m_configHome.Set(m_config.Path().string());
    RegisterProgramResources();
    RegisterXmlDomClasses();
    InitTreeViewControl();
}

AppDriver::~AppDriver() = default;

int AppDriver::Run(const std::vector<std::filesystem::path>& files,
                   const std::function<void(CMainFrame&)>& whileRunning)
{
    // Local, so every run gets a fresh application object; it must exist before AfxWinMain, which
    // works on it.
    CTarnquillApp app;
    std::vector<CString> arguments{CString(u"tarnquill")};
    for (const auto& file : files) arguments.emplace_back(WidePath(file));
    m_ui.SetMessageLoopScript([&] {
        auto* frame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
        ASSERT_NE(frame, nullptr);
        whileRunning(*frame);
        // Fetched again because the script may have closed the window already.
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
    });
    return AfxWinMain(arguments);
}

void AppDriver::OpenThroughDialog(CMainFrame& frame, const std::filesystem::path& path)
{
    // Queued first: SendMessage returns only after the command is handled, dialog included.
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
