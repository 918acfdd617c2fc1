/*
 * Carries the application from start to exit. The constructor records the object in a file-level
 * pointer, through which AfxWinMain finds it, hands it the arguments and calls InitInstance, then
 * Run. Start-up code opens the settings store, loads the recent files and adds templates before
 * documents are opened. New and Open, from the command line or a menu, end at the first template,
 * while recent-file changes go to the store and then the main frame's menu.
 */
#include "platform/framework/WinApp.h"

#include "platform/framework/CommandIds.h"
#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ProfileStore.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/UserInterface.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp* g_app = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxEnableControlContainer(void*)
{
    if (g_app) g_app->m_bControlContainerEnabled = TRUE;
}

int AfxMessageBox(const CString& text, UINT type)
{
    CWnd* main = AfxGetMainWnd();
    const CString caption = g_app ? CString(g_app->m_pszAppName) : CString(u"Tarnquill");
    return AfxShowMessageBox(main ? main->m_hWnd : nullptr, text, caption, type);
}

CWinApp::CWinApp(const WCHAR* appName) : m_appName(appName)
{
    // A null pointer marks an unnamed application, for which AfxWinMain fills in a default.
    // Otherwise it points into m_appName's buffer, so changing m_appName means setting it again.
    m_pszAppName = appName ? m_appName.GetString() : nullptr;
    g_app = this;
}

CWinApp::~CWinApp()
{
    for (CDocTemplate* docTemplate : m_templates) delete docTemplate;
    // If another application object was constructed later, the pointer is no longer this one's to
    // clear.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    int status = 0;
    if (m_pMainWnd) {
        // With no main window or no backend the loop is skipped, yet the exit step still runs.
        if (IUserInterface* userInterface = AfxGetUserInterface()) status = userInterface->RunMessageLoop();
    }
    const int exitStatus = ExitInstance();
    // The loop's code wins unless it is zero: 3 from the loop and 5 from ExitInstance give 3,
    // while 0 and 5 give 5.
    return status != 0 ? status : exitStatus;
}

int CWinApp::ExitInstance()
{
    if (m_recentFiles && m_profile) m_recentFiles->WriteList(*m_profile);
    return 0;
}

// Call this before LoadStdProfileSettings, which otherwise opens a store with an empty key and
// reads the recent files from that one.
void CWinApp::SetRegistryKey(const WCHAR* key)
{
    m_registryKey = CString(key);
    m_pszRegistryKey = m_registryKey.GetString();
    m_profile = std::make_unique<CProfileStore>();
    m_profile->Open(m_registryKey, m_appName);
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles)
{
    if (!m_profile) {
        m_profile = std::make_unique<CProfileStore>();
        m_profile->Open(CString(), m_appName);
    }
    // A limit of zero still leaves the store open for other settings, but creates no recent-file
    // list.
    if (maxRecentFiles == 0) return;
    m_recentFiles = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, CString(u"Recent File List"),
                                                      CString(u"File%d"), static_cast<int>(maxRecentFiles));
    m_recentFiles->ReadList(*m_profile);
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    // Each template must be added only once and come from new, since the destructor deletes every
    // entry.
    if (docTemplate) m_templates.push_back(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) { ::ParseCommandLine(info, m_arguments); }

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // A handler found by command routing takes precedence; this class's own map has no entry
        // for ID_FILE_NEW, so OnFileNew is the fallback.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr)) OnFileNew();
        // OnFileNew reports no result, so success is judged by whether a main window exists.
        return m_pMainWnd ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen: return OpenDocumentFile(info.m_strFileName) ? TRUE : FALSE;
    default: return TRUE;
    }
}

CDocument* CWinApp::OpenDocumentFile(const CString& path)
{
    if (m_templates.empty()) return nullptr;
    return m_templates.front()->OpenDocumentFile(path.GetString());
}

void CWinApp::AddToRecentFileList(const CString& path)
{
    if (!m_recentFiles) return;
    m_recentFiles->Add(path);
    if (m_profile) m_recentFiles->WriteList(*m_profile);
    UpdateRecentFileMenu();
}

void CWinApp::UpdateRecentFileMenu()
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pMainWnd);
    if (!frame || !m_recentFiles) return;
    // Changing the menu does not by itself reach the backend, hence the notification that follows.
    m_recentFiles->UpdateMenu(frame->GetCommandBar()->GetMenu());
    AfxNotifyFrameChanged(frame->m_hWnd);
}

BOOL CWinApp::DoPromptFileName(CString& path, const CString& title, BOOL openFileDialog, CDocTemplate* docTemplate)
{
    IUserInterface* userInterface = AfxGetUserInterface();
    if (!userInterface) return FALSE;
    FileDialogRequest request{openFileDialog ? FileDialogKind::Open : FileDialogKind::Save,
                              m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr,
                              title,
                              path,
                              CString(),
                              CString()};
    if (docTemplate) {
        docTemplate->GetDocString(request.filterName, CDocTemplate::filterName);
        docTemplate->GetDocString(request.filterExtension, CDocTemplate::filterExt);
    }
    CString chosen;
    // The caller's path is the dialog's starting point and is replaced only by a non-empty choice,
    // so cancelling leaves it as it was.
    if (!userInterface->ShowFileDialog(request, chosen) || chosen.IsEmpty()) return FALSE;
    path = chosen;
    return TRUE;
}

CString CWinApp::GetProfileString(const CString& section, const CString& entry, const CString& defaultValue)
{
    return m_profile ? m_profile->GetProfileString(section, entry, defaultValue) : defaultValue;
}

BOOL CWinApp::WriteProfileString(const CString& section, const CString& entry, const CString& value)
{
    return m_profile ? m_profile->WriteProfileString(section, entry, value) : FALSE;
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString path;
    if (!DoPromptFileName(path, CString(u"Open"), TRUE, m_templates.empty() ? nullptr : m_templates.front())) return;
    OpenDocumentFile(path);
}

void CWinApp::OnAppExit()
{
    // Sending WM_CLOSE instead of destroying the window lets the main window's own close handling
    // run.
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_recentFiles) return FALSE;
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    // The first id of the range is entry 0, so ID_FILE_MRU_FILE1 + 2 means index 2. The range may
    // be wider than the list, and ids beyond its count are left unhandled.
    if (index < 0 || index >= m_recentFiles->GetCount()) return FALSE;
    const CString path = m_recentFiles->GetPath(index);
    if (!OpenDocumentFile(path)) {
        // An entry that no longer opens leaves the list.
        m_recentFiles->Remove(index);
        if (m_profile) m_recentFiles->WriteList(*m_profile);
        UpdateRecentFileMenu();
    }
    // A failed open still counts as handled, so the command is not routed further.
    return TRUE;
}

int AfxWinMain(const std::vector<CString>& arguments)
{
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    // Set before InitInstance, because ParseCommandLine reads these arguments.
    app->m_arguments = arguments;
    if (!app->m_pszAppName) {
        // The default name: the program's file name.
        const bool named = !arguments.empty() && !arguments[0].IsEmpty();
        app->m_appName = named ? AfxGetFileName(arguments[0]) : CString(u"tarnquill");
        app->m_pszAppName = app->m_appName.GetString();
    }
    if (!app->InitInstance()) {
        // A failed start still removes a window already made and runs the exit step, but the
        // status is 1 whatever ExitInstance returns.
        if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        app->ExitInstance();
        return 1;
    }
    return app->Run();
}
