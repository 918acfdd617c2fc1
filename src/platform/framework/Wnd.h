// CWnd: the framework's object for a window. The framework attaches the object to its window
// while the window is made, before its first message, and routes every message of the window
// through the object's message map; what the map does not handle goes to the window's own
// procedure. A parent hands each WM_NOTIFY back to the child's object first (reflection).
#pragma once

#include <type_traits>
#include <typeinfo>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/String.h"

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The object attached to `window`, or null when the framework made none for it.
    static CWnd* FromHandlePermanent(HWND window);

    // Makes the window: runs the create-style hook on the creation record first and makes
    // nothing when it returns FALSE. `className` null means the framework's own window class.
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // A message box owned by this window, through the user interface.
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) const;
    CWnd* GetParent() const;
    DWORD GetStyle() const;
    BOOL ShowWindow(int showCommand);
    void UpdateWindow();
    void SetWindowText(LPCWSTR text);
    CString GetWindowText() const;
    int GetDlgCtrlID() const;

    // The create-style hook: sees and may change the creation record; FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& create);
    // The message pump of the object: OnWndMsg, then DefWindowProc for what it did not handle.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A parent's message about this child: by default handed to the reflected entries of the map.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // WM_CREATE's handler; the default lets the window's own procedure answer.
    int OnCreate(CREATESTRUCTW* create);

protected:
    // What the window's own procedure does with the message being handled.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone; objects that own themselves delete themselves here.
    virtual void PostNcDestroy();

    // T itself when T overrides none of the steps above that a message takes (WindowProc,
    // OnWndMsg, OnCommand, OnNotify, OnChildNotify, DefWindowProc), else null. A name that T
    // declares anew, or one this cannot see, counts as an override.
    template <class T>
    static constexpr const std::type_info* PlainRoutingType()
    {
        if constexpr (requires {
                          requires std::is_same_v<decltype(&T::WindowProc), decltype(&CWnd::WindowProc)>;
                          requires std::is_same_v<decltype(&T::OnWndMsg), decltype(&CWnd::OnWndMsg)>;
                          requires std::is_same_v<decltype(&T::OnCommand), decltype(&CWnd::OnCommand)>;
                          requires std::is_same_v<decltype(&T::OnNotify), decltype(&CWnd::OnNotify)>;
                          requires std::is_same_v<decltype(&T::OnChildNotify), decltype(&CWnd::OnChildNotify)>;
                          requires std::is_same_v<decltype(&T::DefWindowProc), decltype(&CWnd::DefWindowProc)>;
                      })
            return &typeid(T);
        else return nullptr;
    }

    // Empty: it makes a window of this class alone one that routes its messages plainly.
    DECLARE_MESSAGE_MAP()

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    static LRESULT FrameworkWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    template <bool last>
    static LRESULT RouteMessage(CWnd* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    [[gnu::noinline]] static LRESULT RouteLastMessage(CWnd* self, HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam);
    // Whether this object's class takes every step as CWnd does, by its map `map`.
    bool RoutesPlainly(const MessageMap& map) const { return map.plainRoutingType == &typeid(*this); }
    // WindowProc for an object that RoutesPlainly: CWnd's own steps, called directly, which is
    // what their virtual calls come to for such an object.
    LRESULT RoutePlainly(const MessageMap& map, UINT message, WPARAM wParam, LPARAM lParam);
    // OnWndMsg by `map`, the object's own; `plain` calls CWnd's OnCommand and OnNotify directly.
    template <bool plain>
    BOOL HandleThroughMap(const MessageMap& map, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // ReflectChildNotify of `child` by `map`, the child's own.
    static BOOL ReflectThroughMap(CWnd& child, const MessageMap& map, UINT message, WPARAM wParam, LPARAM lParam,
                                  LRESULT* result);
    // CWnd's DefWindowProc: the window's own procedure, inline for RoutePlainly.
    LRESULT CallOwnProcedure(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return m_windowProcedure ? CallWindowProcW(m_windowProcedure, m_hWnd, message, wParam, lParam)
                                 : DefWindowProcW(m_hWnd, message, wParam, lParam);
    }
    static void AttachWhileCreating(HWND window, void* object);
    void Detach();

    WNDPROC m_windowProcedure = nullptr;
    CurrentMessage m_current{};
};

// The framework's own window class, for windows that are not controls.
inline constexpr const WCHAR* kFrameworkWindowClass = u"TarnquillWnd";
