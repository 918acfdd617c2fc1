// The "SysTreeView32" window class: a window procedure that hands each message to the window's
// CSysTreeView. The control sits in the window record's control slot, not in a window data slot,
// so that the framework may use GWL_USERDATA and subclass the window freely; the procedure finds
// it there without a look-up.
#include "platform/treectrl/TreeControl.h"

#include <memory>
#include <new>
#include <string_view>

namespace {

// For the window procedure, whose window is a tree window.
CSysTreeView* FindControl(HWND window)
{
    return static_cast<CSysTreeView*>(GetWindowObject(window, WindowObjectSlot::Control));
}

// For any handle: another kind of window may keep something else in its control slot.
CSysTreeView* FindTreeControl(HWND window)
{
    if (!IsWindowOfClass(window, WC_TREEVIEWW)) return nullptr;
    return FindControl(window);
}

LRESULT CreateControl(HWND window, LPARAM lParam)
{
    try {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto control = std::make_unique<CSysTreeView>(window, create ? create->hwndParent : GetParent(window),
                                                      GetDlgCtrlID(window));
        SetWindowObject(window, WindowObjectSlot::Control, control.get());
        control.release();
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return DefWindowProcW(window, WM_NCCREATE, 0, lParam);
}

LRESULT Dispatch(CSysTreeView& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(control.InsertItem(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: return control.DeleteItem(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: return control.Expand(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            control.GetNextItem(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: return control.SelectItem(static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMW: return control.GetItem(reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: return control.SetItem(reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETITEMTEXTLENGTHW: return control.GetItemTextLength(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETCOUNT: return static_cast<LRESULT>(control.GetCount());
    case TVM_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(
            control.SetImageList(static_cast<int>(wParam), reinterpret_cast<HIMAGELIST>(lParam)));
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(control.GetImageList(static_cast<int>(wParam)));
    case WM_DESTROY:
        // The parent and the framework's objects are still whole here, so every item is
        // reported to them before the window goes.
        control.DeleteItem(TVI_ROOT);
        break;
    case WM_NCDESTROY:
        SetWindowObject(window, WindowObjectSlot::Control, nullptr);
        control.Orphan();
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TreeWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && !FindControl(window)) return CreateControl(window, lParam);
    CSysTreeView* control = FindControl(window);
    if (!control) return DefWindowProcW(window, message, wParam, lParam);

    // A notification handler may destroy the window while a message is in progress; the object
    // lives on until the outermost message to it has returned.
    control->EnterMessage();
    LRESULT result = 0;
    try {
        result = Dispatch(*control, window, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    if (control->LeaveMessage()) delete control;
    return result;
}

}  // namespace

void InitTreeViewControl()
{
    static const bool registered = [] {
        const WNDCLASSW windowClass{0, TreeWindowProcedure, WC_TREEVIEWW};
        RegisterClassW(&windowClass);
        return true;
    }();
    (void)registered;
}

BOOL SetTreeObserver(HWND tree, ITreeObserver* observer)
{
    CSysTreeView* control = FindTreeControl(tree);
    if (!control) return FALSE;
    control->SetObserver(observer);
    return TRUE;
}

const CSysTreeView* TreeControlFromWindow(HWND tree) { return FindTreeControl(tree); }
