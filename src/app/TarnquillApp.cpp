/*
 * Sets up the application in the order the framework needs: settings first, then the document
 * template, then the command line, which creates the main window through that template.
 */
#include "app/TarnquillApp.h"

#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/DocTemplate.h"
#include "res/Resource.h"
#include "shell/AboutBox.h"
#include "shell/MainFrame.h"
#include "shell/TarnquillDoc.h"
#include "shell/TarnquillView.h"

BEGIN_MESSAGE_MAP(CTarnquillApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CTarnquillApp::CTarnquillApp() : CWinApp(nullptr) {}

BOOL CTarnquillApp::InitInstance()
{
    AfxEnableControlContainer(nullptr);
    // The key comes before LoadStdProfileSettings, which reads the recent-file list (here up to
    // four names) from under it.
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    AddDocTemplate(new (std::nothrow) CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTarnquillDoc),
                                                         RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CTarnquillView)));

    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    // m_pMainWnd is set while the command is carried out, so it may be used only after this
    // succeeds.
    if (!ProcessShellCommand(commandLine)) return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CTarnquillApp::OnAppAbout()
{
    CAboutBox about;
    about.DoModal();
}
