// CDialog: a dialog built from a dialog template and run modally through the user interface.
#pragma once

#include "platform/framework/Wnd.h"

struct DialogTemplate;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Makes the dialog and its controls from the template (dialog units scaled by the font of the
    // template), runs the initialisation hook, shows it until it ends, and destroys it. Returns the
    // value given to EndDialog, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // The initialisation hook; the framework's step does nothing more and returns TRUE.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    // Centres the window on `reference`, or by default on its owner or the main window when
    // they are visible, or else on the screen's work area; kept within the work area.
    void CenterWindow(CWnd* reference = nullptr);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;
    bool m_ended = false;
};

// The window class of dialogs and of the static controls they hold.
inline constexpr const WCHAR* kDialogWindowClass = u"TarnquillDialog";
inline constexpr const WCHAR* kStaticWindowClass = u"Static";
