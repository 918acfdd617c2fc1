/*
 * Builds runtime menus from flat resource templates and fills the bar's menu, buttons and
 * adornments. The bar owns the menu it loads and destroys it on replacement or at its own end.
 */
#include "platform/framework/CommandBar.h"

#include "platform/framework/Resources.h"

HMENU AfxLoadMenu(UINT menuId)
{
    const MenuTemplate* menuTemplate = AfxLoadMenuTemplate(menuId);
    if (!menuTemplate) return nullptr;
    HMENU bar = CreateMenu();
    // The levels still open, innermost last; the resource closes each with MF_END.
    std::vector<HMENU> open{bar};
    // Ends early once the top level has been closed, even if items remain.
    for (std::size_t i = 0; i < menuTemplate->count && !open.empty(); ++i) {
        const MenuTemplateItem& item = menuTemplate->items[i];
        HMENU level = open.back();
        if (item.flags & MF_POPUP) {
            HMENU popup = CreatePopupMenu();
            AppendMenuW(level, MF_POPUP | (item.flags & (MF_GRAYED | MF_DISABLED)), reinterpret_cast<UINT_PTR>(popup),
                        item.text);
            // The parent is closed before the popup opens. If File is the last item of the bar,
            // the bar is popped and File pushed, so File's items still go into File and its own
            // MF_END then empties the stack.
            if (item.flags & MF_END) open.pop_back();
            open.push_back(popup);
            continue;
        }
        const UINT flags = item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
        AppendMenuW(level, flags, item.id, (item.flags & MF_SEPARATOR) ? nullptr : item.text);
        if (item.flags & MF_END) open.pop_back();
    }
    return bar;
}

CCommandBar::~CCommandBar()
{
    if (m_menu) DestroyMenu(m_menu);
}

BOOL CCommandBar::InsertMenuBar(UINT menuId)
{
    // Loaded before the old menu is destroyed, so a missing resource leaves the bar as it was.
    HMENU menu = AfxLoadMenu(menuId);
    if (!menu) return FALSE;
    if (m_menu) DestroyMenu(m_menu);
    m_menu = menu;
    return TRUE;
}

BOOL CCommandBar::InsertButtons(const TBBUTTON* buttons, int count, UINT bitmapId, int imageCount)
{
    if (!buttons || count < 0 || imageCount < 0 || !AfxFindResource(RT_BITMAP, bitmapId)) return FALSE;
    // Every record is checked before the insert, so one bad index rejects the whole batch. With 4
    // images, indices 0 to 3 pass.
    for (int i = 0; i < count; ++i) {
        const TBBUTTON& button = buttons[i];
        if (!(button.fsStyle & TBSTYLE_SEP) && (button.iBitmap < 0 || button.iBitmap >= imageCount)) return FALSE;
    }
    m_buttons.insert(m_buttons.end(), buttons, buttons + count);
    m_bitmapId = bitmapId;
    m_imageCount = imageCount;
    return TRUE;
}

BOOL CCommandBar::AddAdornments(DWORD flags)
{
    if (m_hasAdornments) return FALSE;
    m_hasAdornments = true;
    m_adornmentFlags = flags;
    return TRUE;
}
