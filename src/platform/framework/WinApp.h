// CWinApp: the application object. The program makes exactly one, as a global; the framework's
// main routine runs its start-up hook, then the message loop, then its exit step. It owns the
// document templates, the settings and the recent-file list, and handles New, Open, Exit and the
// recent-file commands.
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/String.h"

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CProfileStore;
class CRecentFileList;
class CWnd;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)

public:
    // A null name: the framework's default, the program's file name.
    explicit CWinApp(const WCHAR* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The start-up hook: TRUE lets the message loop run.
    virtual BOOL InitInstance();
    // The message loop, then the exit step; returns the exit status.
    virtual int Run();
    virtual int ExitInstance();

    // Settings are kept under this key and the application's name.
    void SetRegistryKey(const WCHAR* key);
    // Reads the standard settings, the recent-file list of `maxRecentFiles` entries among them.
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    // The application owns the template from here on.
    void AddDocTemplate(CDocTemplate* docTemplate);
    // Fills `info` from the program's command line.
    void ParseCommandLine(CCommandLineInfo& info);
    // Carries out the command line: a new document or the named file; TRUE when a main window
    // stands afterwards.
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    virtual CDocument* OpenDocumentFile(const CString& path);
    virtual void AddToRecentFileList(const CString& path);
    // Asks for a file name with the file dialog; FALSE when the user cancels.
    BOOL DoPromptFileName(CString& path, const CString& title, BOOL openFileDialog, CDocTemplate* docTemplate);

    // The settings store, for settings of the presentation (the window's place, the file dialog's
    // folder); null until SetRegistryKey or LoadStdProfileSettings.
    CProfileStore* GetProfileStore() const { return m_profile.get(); }
    CString GetProfileString(const CString& section, const CString& entry, const CString& defaultValue = CString());
    BOOL WriteProfileString(const CString& section, const CString& entry, const CString& value);

    // Shows the recent-file list in the main frame's File menu.
    void UpdateRecentFileMenu();
    CRecentFileList* GetRecentFileList() const { return m_recentFiles.get(); }

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    BOOL OnOpenRecentFile(UINT id);

    // The main window; null until the framework has made and installed it.
    CWnd* m_pMainWnd = nullptr;
    const WCHAR* m_pszAppName = nullptr;
    const WCHAR* m_pszRegistryKey = nullptr;
    // The program's arguments that are for the framework: argv[0], then at most a file name.
    std::vector<CString> m_arguments;
    BOOL m_bControlContainerEnabled = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(const std::vector<CString>& arguments);

    CString m_appName;
    CString m_registryKey;
    std::unique_ptr<CProfileStore> m_profile;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    std::vector<CDocTemplate*> m_templates;
};

// The one application object, or null.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The framework's main routine: the start-up hook, then the message loop. `arguments` are what
// the command line gives the framework (the program's own options already taken out).
int AfxWinMain(const std::vector<CString>& arguments);
// Turns on the framework's support for embedded controls; nothing the program relies on.
void AfxEnableControlContainer(void* manager = nullptr);
// A message box owned by the main window, with the application's name as its caption.
int AfxMessageBox(const CString& text, UINT type = MB_OK);
