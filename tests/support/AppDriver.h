// The whole program, headless: its main routine run in this process with a command line, a
// script inside its message loop, and the headless user interface answering its dialogs. Each
// driver has a configuration folder of its own (the recent-file list lives there), kept for
// every run of that driver.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/headless/HeadlessUserInterface.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

class CMainFrame;

// The text of every message box `ui` has shown so far, in UTF-8.
std::vector<std::string> MessageTexts(const CHeadlessUserInterface& ui);

class AppDriver {
public:
    AppDriver();
    ~AppDriver();
    // Start-up with `files` on the command line, `whileRunning` inside the message loop with the
    // main frame, then the window closed; the main routine's exit status. `whileRunning` is not
    // called when start-up fails.
    int Run(const std::vector<std::filesystem::path>& files, const std::function<void(CMainFrame&)>& whileRunning);
    // File Open, Save As and Save as the menu gives them, the file dialog answering `path`.
    void OpenThroughDialog(CMainFrame& frame, const std::filesystem::path& path);
    void SaveAs(CMainFrame& frame, const std::filesystem::path& path);
    void Save(CMainFrame& frame);
    // The frame's tree view dumped whole (support/TreeDump.h), or "<no view>".
    static std::string Tree(CMainFrame& frame);
    // The text of every message box shown so far, in UTF-8.
    std::vector<std::string> Messages() const { return MessageTexts(m_ui); }
    CHeadlessUserInterface& UserInterface() { return m_ui; }

private:
    TempDir m_config;
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME"};
    CHeadlessUserInterface m_ui;
};
