// The command bar across the top of a frame: its menu bar, its tool buttons (records and the
// bitmap they take their images from) and its adornments (the close button, and on request
// Help and OK buttons). The bar only holds this; a backend draws it and sends the commands.
#pragma once

#include <vector>

#include "platform/win/WinMenu.h"

struct TBBUTTON {
    int iBitmap;  // image index; for a separator its width in pixels (0: the default)
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    DWORD_PTR dwData;
    INT_PTR iString;  // -1: no text
};

inline constexpr BYTE TBSTATE_ENABLED = 0x04;
inline constexpr BYTE TBSTYLE_BUTTON = 0x00;
inline constexpr BYTE TBSTYLE_SEP = 0x01;

inline constexpr DWORD CMDBAR_HELP = 0x0001;
inline constexpr DWORD CMDBAR_OK = 0x0002;

class CCommandBar {
public:
    CCommandBar() = default;
    ~CCommandBar();
    CCommandBar(const CCommandBar&) = delete;
    CCommandBar& operator=(const CCommandBar&) = delete;

    // Builds the menu bar from menu resource `menuId`; FALSE when there is no such menu.
    BOOL InsertMenuBar(UINT menuId);
    // Appends `count` button records taking their images from bitmap `bitmapId` (`imageCount`
    // images of 16 by 16); FALSE, and nothing appended, when the bitmap is missing or a record
    // names an image it does not have.
    BOOL InsertButtons(const TBBUTTON* buttons, int count, UINT bitmapId, int imageCount);
    // Adds the close button and, by `flags`, Help and OK; FALSE when the adornments are there already.
    BOOL AddAdornments(DWORD flags);

    HMENU GetMenu() const { return m_menu; }
    const std::vector<TBBUTTON>& GetButtons() const { return m_buttons; }
    UINT GetBitmapId() const { return m_bitmapId; }
    int GetImageCount() const { return m_imageCount; }
    bool HasAdornments() const { return m_hasAdornments; }
    DWORD GetAdornmentFlags() const { return m_adornmentFlags; }

private:
    HMENU m_menu = nullptr;
    std::vector<TBBUTTON> m_buttons;
    UINT m_bitmapId = 0;
    int m_imageCount = 0;
    bool m_hasAdornments = false;
    DWORD m_adornmentFlags = 0;
};

// A runtime menu built from a menu resource; null when there is none. The caller owns it.
HMENU AfxLoadMenu(UINT menuId);
