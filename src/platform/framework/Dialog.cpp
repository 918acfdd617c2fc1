/*
 * Builds a dialog from its template and runs it modally. DoModal creates the hidden window and its
 * controls, sends WM_INITDIALOG, which OnWndMsg turns into OnInitDialog, then shows the window and
 * hands control to the user interface. OK and Cancel arrive through OnCommand and end in
 * EndDialog, whose stored result DoModal returns after destroying the window.
 */
#include "platform/framework/Dialog.h"

#include <algorithm>

#include "platform/framework/Resources.h"
#include "platform/framework/UserInterface.h"
#include "platform/framework/WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

void RegisterDialogClasses()
{
    // The static initialiser runs once per process, so later dialogs don't register the classes
    // again.
    static const bool registered = [] {
        const WNDCLASSW dialogClass{0, &DefWindowProcW, kDialogWindowClass};
        const WNDCLASSW staticClass{0, &DefWindowProcW, kStaticWindowClass};
        RegisterClassW(&dialogClass);
        RegisterClassW(&staticClass);
        return true;
    }();
    (void)registered;
}

// Adding half the divisor rounds to the nearest pixel: 7 units at base 6 over 4 are 10.5, and (42
// + 2) / 4 gives 11.
int Scale(int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; }

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal()
{
    const DialogTemplate* dialog = AfxLoadDialogTemplate(m_nIDTemplate);
    IUserInterface* userInterface = AfxGetUserInterface();
    if (!dialog || !userInterface) return -1;
    RegisterDialogClasses();

    int baseWidth = 0;
    int baseHeight = 0;
    userInterface->GetDialogBaseUnits(CString(dialog->fontName), dialog->pointSize, baseWidth, baseHeight);
    auto toPixels = [&](short x, short y, short cx, short cy) {
        const int left = Scale(x, baseWidth, 4);
        const int top = Scale(y, baseHeight, 8);
        return RECT{left, top, left + Scale(cx, baseWidth, 4), top + Scale(cy, baseHeight, 8)};
    };

    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // Both are reset so that the same object can be run again; -1 remains the result if the modal
    // run returns without EndDialog.
    m_ended = false;
    m_nModalResult = -1;
    // WS_VISIBLE is held back so that the window stays hidden until its controls exist and
    // OnInitDialog has run.
    if (!CreateEx(dialog->exStyle, kDialogWindowClass, dialog->caption, dialog->style & ~WS_VISIBLE,
                  toPixels(dialog->x, dialog->y, dialog->cx, dialog->cy), owner, 0))
        return -1;

    for (std::size_t i = 0; i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        const RECT place = toPixels(item.x, item.y, item.cx, item.cy);
        CString text = item.text ? CString(item.text) : CString();
        // An item with a resource id instead of text carries the id in its window text: id 128
        // becomes "#128".
        if (!item.text && item.resourceId) text.Format(u"#%u", static_cast<unsigned>(item.resourceId));
        CreateWindowExW(item.exStyle, item.className ? item.className : kStaticWindowClass, text, item.style,
                        place.left, place.top, place.right - place.left, place.bottom - place.top, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), nullptr, nullptr);
    }

    SendMessage(WM_INITDIALOG, 0, 0);
    // OnInitDialog may already have called EndDialog; the dialog is then neither shown nor run,
    // and its result is returned at once.
    if (!m_ended) {
        ShowWindow(SW_SHOW);
        userInterface->RunModalDialog(m_hWnd);
    }
    const int result = m_nModalResult;
    DestroyWindow();
    return result;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
    }
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result)
{
    // Stored before the user interface is told, so that DoModal finds the result even when no
    // modal run has begun.
    m_nModalResult = result;
    m_ended = true;
    if (IUserInterface* userInterface = AfxGetUserInterface()) userInterface->EndModalDialog(m_hWnd, result);
}

void CDialog::CenterWindow(CWnd* reference)
{
    IUserInterface* userInterface = AfxGetUserInterface();
    const RECT workArea = userInterface ? userInterface->GetWorkArea() : RECT{0, 0, 1024, 768};
    RECT around = workArea;
    CWnd* candidate = reference;
    if (!candidate) {
        CWnd* owner = GetParent();
        CWnd* main = AfxGetMainWnd();
        if (owner && IsWindowVisible(owner->m_hWnd)) candidate = owner;
        else if (main && main != this && IsWindowVisible(main->m_hWnd)) candidate = main;
    }
    if (candidate) GetWindowRect(candidate->m_hWnd, &around);
    RECT own{};
    GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int left = around.left + ((around.right - around.left) - width) / 2;
    int top = around.top + ((around.bottom - around.top) - height) / 2;
    // The outer max wins, so a dialog too large for the work area keeps its left and top edges in
    // view. With a work area 0 to 1024 and width 300, a left of 900 becomes 724.
    left = std::max<int>(workArea.left, std::min<int>(left, workArea.right - width));
    top = std::max<int>(workArea.top, std::min<int>(top, workArea.bottom - height));
    MoveWindow(m_hWnd, left, top, width, height, TRUE);
}
