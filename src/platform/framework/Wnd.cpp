#include "platform/framework/Wnd.h"

#include <new>

#include "platform/framework/UserInterface.h"
#include "platform/framework/WinApp.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Counts the objects taken off their windows, so that a message's end can tell cheaply whether
// its handler may have ended the object's life. Windows live on one thread, as their messages do.
unsigned long g_detachments = 0;

void RegisterFrameworkWindowClass()
{
    static const bool registered = [] {
        const WNDCLASSW windowClass{0, &DefWindowProcW, kFrameworkWindowClass};
        return RegisterClassW(&windowClass) != FALSE;
    }();
    (void)registered;
}

}  // namespace

CWnd::~CWnd()
{
    // The object is half gone: give the window its own procedure back before destroying it, so
    // that no message reaches this object again.
    if (HWND window = m_hWnd) {
        if (m_windowProcedure) SetWindowLongPtrW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_windowProcedure));
        Detach();
        ::DestroyWindow(window);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    // The object sits in the window record, so the window's own procedure finds it without a
    // look-up; any other handle is checked by the window layer.
    return static_cast<CWnd*>(GetWindowObject(window, WindowObjectSlot::Framework));
}

void CWnd::AttachWhileCreating(HWND window, void* object)
{
    auto* self = static_cast<CWnd*>(object);
    self->m_hWnd = window;
    SetWindowObject(window, WindowObjectSlot::Framework, self);
    self->m_windowProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::FrameworkWindowProcedure)));
}

void CWnd::Detach()
{
    if (!m_hWnd) return;
    if (FromHandlePermanent(m_hWnd) == this) SetWindowObject(m_hWnd, WindowObjectSlot::Framework, nullptr);
    m_hWnd = nullptr;
    ++g_detachments;
}

namespace {

void ReportOutOfMemory()
{
    try {
        AfxMessageBox(CString(u"There is not enough memory to complete the operation."), MB_OK | MB_ICONEXCLAMATION);
    } catch (const std::bad_alloc&) {
        // Not even the message could be made; the caller goes on without it.
    }
}

}  // namespace

// One message through the object's message pump, with the message in place for Default(). With
// `last` (WM_NCDESTROY), the object is taken off the window after it and ends its life.
template <bool last>
LRESULT CWnd::RouteMessage(CWnd* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const CurrentMessage saved = self->m_current;
    self->m_current = {message, wParam, lParam};
    const unsigned long detachments = g_detachments;
    LRESULT result = 0;
    try {
        const MessageMap& map = *self->GetMessageMap();
        result = self->RoutesPlainly(map) ? self->RoutePlainly(map, message, wParam, lParam)
                                          : self->WindowProc(message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        // Memory ran out in a handler: what it did stays half done, so the user is told, and the
        // message ends here rather than unwinding through the windows and controls that sent it.
        ReportOutOfMemory();
    }
    // A handler may have destroyed the window and with it the object (a frame closing itself).
    if (g_detachments != detachments && FromHandlePermanent(window) != self) return result;
    self->m_current = saved;
    if constexpr (last) {
        self->Detach();
        self->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::FrameworkWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = FromHandlePermanent(window);
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    // The last message on a path of its own, so that the others need not keep theirs past the handler.
    if (message == WM_NCDESTROY) [[unlikely]]
        return RouteLastMessage(self, window, message, wParam, lParam);
    return RouteMessage<false>(self, window, message, wParam, lParam);
}

LRESULT CWnd::RouteLastMessage(CWnd* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RouteMessage<true>(self, window, message, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    RegisterFrameworkWindowClass();
    CREATESTRUCTW create{param,
                         nullptr,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                         parent ? parent->m_hWnd : nullptr,
                         rect.bottom - rect.top,
                         rect.right - rect.left,
                         rect.top,
                         rect.left,
                         static_cast<LONG>(style),
                         windowName,
                         className ? className : kFrameworkWindowClass,
                         exStyle};
    if (!PreCreateWindow(create)) {
        PostNcDestroy();
        return FALSE;
    }
    // Whether the object was attached is kept outside it: a window that was made and destroyed
    // again during its creation has ended the object's life, and the object is gone.
    struct Creation {
        CWnd* window;
        bool attached;
    } creation{this, false};
    SetWindowCreationHook(
        [](HWND window, void* context) {
            auto* pending = static_cast<Creation*>(context);
            pending->attached = true;
            AttachWhileCreating(window, pending->window);
        },
        &creation);
    HWND window = CreateWindowExW(create.dwExStyle, create.lpszClass, create.lpszName, static_cast<DWORD>(create.style),
                                  create.x, create.y, create.cx, create.cy, create.hwndParent, create.hMenu,
                                  create.hInstance, create.lpCreateParams);
    SetWindowCreationHook(nullptr, nullptr);
    if (window) return TRUE;
    // A window that was never made sent no WM_NCDESTROY: end the object's life here.
    if (!creation.attached) PostNcDestroy();
    return FALSE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) const
{
    return AfxShowMessageBox(m_hWnd, CString(text), CString(caption), type);
}

CWnd* CWnd::GetParent() const { return FromHandlePermanent(::GetParent(m_hWnd)); }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }

BOOL CWnd::ShowWindow(int showCommand) { return ::ShowWindow(m_hWnd, showCommand); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

void CWnd::SetWindowText(LPCWSTR text) { SetWindowTextW(m_hWnd, text); }

CString CWnd::GetWindowText() const { return CString(GetWindowTextPointer(m_hWnd)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

[[gnu::always_inline]] inline LRESULT CWnd::RoutePlainly(const MessageMap& map, UINT message, WPARAM wParam,
                                                         LPARAM lParam)
{
    LRESULT result = 0;
    if (!HandleThroughMap<true>(map, message, wParam, lParam, &result))
        result = CallOwnProcedure(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return HandleThroughMap<false>(*GetMessageMap(), message, wParam, lParam, result);
}

template <bool plain>
BOOL CWnd::HandleThroughMap(const MessageMap& map, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (!(plain ? CWnd::OnCommand(wParam, lParam) : OnCommand(wParam, lParam))) return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header) return FALSE;
        return plain ? CWnd::OnNotify(wParam, lParam, result) : OnNotify(wParam, lParam, result);
    }
    const MessageMapEntry* entry = FindMessageEntry(map, message, 0, 0);
    return entry ? entry->thunk(*this, message, wParam, lParam, result) : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // A command that its update handler disables is not carried out, whether it came from a key,
    // a menu drawn before the state changed, or a button.
    const UINT id = LOWORD(wParam);
    CCmdUI state(id);
    if (OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state) && !state.m_bEnabled) return TRUE;
    return OnCmdMsg(id, CN_COMMAND, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (CWnd* child = FromHandlePermanent(header->hwndFrom); child && child != this) {
        const MessageMap& childMap = *child->GetMessageMap();
        if (child->RoutesPlainly(childMap) ? ReflectThroughMap(*child, childMap, WM_NOTIFY, wParam, lParam, result)
                                           : child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
            return TRUE;
    }
    const MessageMapEntry* entry = FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    return entry ? entry->thunk(*this, WM_NOTIFY, wParam, lParam, result) : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectThroughMap(*this, *GetMessageMap(), message, wParam, lParam, result);
}

BOOL CWnd::ReflectThroughMap(CWnd& child, const MessageMap& map, UINT message, WPARAM wParam, LPARAM lParam,
                             LRESULT* result)
{
    if (message != WM_NOTIFY) return FALSE;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const MessageMapEntry* entry = FindMessageEntry(map, WM_REFLECT_BASE + WM_NOTIFY, header->code, 0);
    return entry ? entry->thunk(child, WM_REFLECT_BASE + WM_NOTIFY, wParam, lParam, result) : FALSE;
}

int CWnd::OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallOwnProcedure(message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}
