// The program run in the Qt window, offscreen: start-up, a script inside the message loop, close.
// File dialogs and boxes are answered by the test; the tree model is checked by Qt's model tester.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtTreeView.h"
#include "platform/gui/qt/QtUserInterface.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

class CWinApp;

class QtWindow : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program's main routine with `files` on its command line; `whileRunning` runs inside
    // the message loop with the main window, after which the window is closed. Returns the exit status.
    int Run(const std::vector<std::filesystem::path>& files, const std::function<void(CQtMainWindow&)>& whileRunning);
    // The same with another application object in the program's place.
    int Run(CWinApp& app, const std::vector<std::filesystem::path>& files,
            const std::function<void(CQtMainWindow&)>& whileRunning);

    // The file dialogs from here on answer with these paths (nullopt: Cancel), in order.
    void AnswerFileDialogs(std::vector<std::optional<std::filesystem::path>> answers);
    // Opens `path` through the File menu's Open item.
    void OpenThroughMenu(CQtMainWindow& window, const std::filesystem::path& path);
    // Checks the window's tree model with Qt's model tester for the rest of the test.
    void TestModel(CQtMainWindow& window);

    // The rows the view shows, top to bottom: two spaces per level, the image number, the label
    // as shown; "\n" after each.
    static std::string ShownRows(CQtTreeView& view);
    // Writes the widget's picture to the screenshot folder as `name`.png; the path written.
    static std::filesystem::path SaveScreenshot(QWidget& widget, const std::string& name);

    std::unique_ptr<CQtUserInterface> m_ui;
    TempDir m_config;
    // The settings go to m_config during the test; declared after it, so the old value is back
    // before the folder goes.
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME"};
    TempDir m_files;
    int m_fileDialogs = 0;

private:
    std::vector<std::optional<std::filesystem::path>> m_answers;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};
