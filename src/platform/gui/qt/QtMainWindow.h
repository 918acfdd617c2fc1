// CQtMainWindow: the window of one frame. Across the top one tool bar row is the frame's command
// bar: the menu bar's pop-ups, the tool buttons with their separators, and the close button at
// the right end. The frame's active view fills the rest. Every menu item, button and accelerator
// becomes WM_COMMAND for the frame; the frame decides what runs. A file dropped on the window
// opens as File > Open opens it.
//
// The desktop's own habits live here, not in the program's menus and tables: F5 and Ctrl+R reload
// the shown file through the framework's open path and show again what was expanded and
// selected; Ctrl+Q is File > Exit and Ctrl+W the close button. A bar above the tree says when the
// shown file has changed on disk, and offers to reload it. The window's size and place are kept in
// the settings file when its frame goes, and taken up again by the next window.
//
// Finding, reading and copying nodes are the program's: its view names the commands it offers
// (ViewCommandSet) and the window sends them. Ctrl+F opens the find bar at the bottom; Enter or F3
// there asks for the next match, Shift+Enter or Shift+F3 for the previous; F4 shows or hides the
// details pane beside the tree; a right click on the tree, the Menu key or Shift+F10 opens the
// context menu of the view's commands, each enabled as its update handler says.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <vector>

#include "platform/framework/String.h"
#include "platform/framework/UserInterface.h"
#include "platform/treectrl/CommCtrl.h"
#include "platform/win/WinUser.h"

class QAction;
class QHideEvent;
class QMimeData;
class QMenu;
class QMenuBar;
class QPoint;
class QSplitter;
class QToolBar;
class QToolButton;
class CFrameWnd;
class CQtChangeBar;
class CQtDetailsPane;
class CQtFindBar;
class CQtFileWatch;
class CQtTreeView;
class CQtUserInterface;

class CQtMainWindow final : public QMainWindow {
    Q_OBJECT

public:
    CQtMainWindow(CQtUserInterface& userInterface, HWND frame);

    HWND Frame() const { return m_frame; }
    // The frame object, or null once its window is gone.
    CFrameWnd* FrameObject() const;
    CQtTreeView* TreeView() const { return m_treeView; }
    CQtChangeBar* ChangeBar() const { return m_changeBar; }
    CQtFindBar* FindBar() const { return m_findBar; }
    CQtDetailsPane* DetailsPane() const { return m_details; }
    QSplitter* Splitter() const { return m_splitter; }
    // The tree's context menu while it is up, or null.
    QMenu* ContextMenu() const;
    QToolBar* CommandBar() const { return m_commandBar; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    // The tool button or menu action that sends `command`; null when there is none.
    QAction* ButtonAction(UINT command) const;
    QAction* MenuAction(UINT command) const;

    // Takes over what the frame shows now: title, menus, buttons, view, visibility.
    void Refresh();
    // Greys out what nothing handles, in the menus and on the buttons.
    void UpdateCommandStates();
    // Sends the command to the frame, then refreshes what it may have changed.
    void SendCommand(UINT command);
    // Opens the shown file again as the recent-file list opens a file, then expands again the
    // items that were expanded and selects the selected one, where they are still found (see
    // CQtTreeState). Nothing happens while no file is shown or a load is running.
    void Reload();

    // Whether the details pane is shown (also while the window itself is hidden).
    bool IsDetailsShown() const { return m_detailsShown; }
    // Shows or hides the details pane; the choice is kept in the settings file.
    void ShowDetails(bool shown);
    // Opens the tree's context menu at `point` of the tree's viewport; nothing when the view
    // offers no entries.
    void ShowContextMenu(const QPoint& point);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // True, with the file's path, for a drop that the window takes now.
    bool IsDropWelcome(const QMimeData* data, CString& path) const;
    void BuildCommandBar();
    void RebuildMenuBar();
    void FillMenu(QMenu* menu, HMENU source);
    void AddShortcuts();
    // The commands the shown view offers; empty when it offers none.
    const ViewCommandSet& ViewCommands() const;
    // F3 and Shift+F3: the bar opens first when it is closed.
    void FindAgain(bool next);
    // Watches the file the frame's document names, anew after each load (each load makes a new
    // root item, whose handle is never given again).
    void FollowShownFile();

    CQtUserInterface& m_userInterface;
    HWND m_frame;
    QToolBar* m_commandBar;
    QMenuBar* m_menuBar;
    CQtTreeView* m_treeView;
    CQtChangeBar* m_changeBar;
    QSplitter* m_splitter;
    CQtDetailsPane* m_details;
    CQtFindBar* m_findBar;
    QPointer<QMenu> m_contextMenu;
    bool m_detailsShown = false;
    CQtFileWatch* m_fileWatch;
    HTREEITEM m_shownRoot = nullptr;
    bool m_placementSaved = false;
    std::vector<QAction*> m_buttons;
    // One pop-up per entry of the frame's menu bar; their items are filled each time they open.
    std::vector<QMenu*> m_menus;
    HMENU m_shownMenu = nullptr;
    bool m_commandBarBuilt = false;
};

// The first local file among dropped URLs (file: with no host or "localhost", an absolute path):
// true, with the path's bytes, percent-decoded, as CString::FromNameBytes takes them, so that a
// name that is not UTF-8 is kept whole. False when the data names no such file.
bool DroppedFilePath(const QMimeData& data, CString& path);
