// CQtTreeView: the widget that draws a tree control through CQtTreeModel. Every expansion,
// collapse and selection the user makes goes to the control as TVM_EXPAND or TVM_SELECTITEM, so
// that the control's owner fills an item before it opens; what the control does comes back
// through the model. Draws the control's styles: buttons, lines, the selection kept visible.
//
// It lays its rows out itself rather than through QTreeView, which lays a tree out recursively
// and walks every ancestor again for each expanded level: a chain of 100,000 expanded items
// takes it quadratic time, and overflows the stack. Here the rows shown are one array of
// (item, depth, row), made again in one walk without recursion whenever the tree's shape has
// changed and the rows are next needed, so an expansion or collapse costs time in the rows shown
// and nothing per ancestor. While long work runs, only the rows down to the last one in view are
// made for drawing. The control's TVIS_EXPANDED says which items are open; the view keeps
// no expansion state of its own. Rows have the height of the first one; the view scrolls by rows
// and, across, by pixels.
#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <vector>

#include "platform/gui/qt/QtTreeModel.h"

class CQtLoadProgress;

class CQtTreeView final : public QAbstractItemView {
    Q_OBJECT

public:
    explicit CQtTreeView(QWidget* parent = nullptr);

    CQtTreeModel* TreeModel() const { return m_model; }
    // Shows the tree window `tree` (null: nothing).
    void Attach(HWND tree);
    // The progress of long work, through which Expand All shows how it goes and hears a cancel;
    // null: none. Not owned.
    void SetLongWork(CQtLoadProgress* progress) { m_longWork = progress; }
    // Expands the item and every item below it that has a child (a button), level by level
    // through the control; no recursion. A cancel of the long work stops it between two items:
    // every item is filled whole or keeps its placeholder.
    void ExpandSubtree(const QModelIndex& index);

    // As a tree view offers them. expand() and collapse() send TVM_EXPAND; isExpanded() is the
    // control's TVIS_EXPANDED.
    void expand(const QModelIndex& index);
    void collapse(const QModelIndex& index);
    void setExpanded(const QModelIndex& index, bool expanded);
    bool isExpanded(const QModelIndex& index) const;
    // The row shown below or above, or an invalid index past the end or for a row not shown.
    QModelIndex indexBelow(const QModelIndex& index) const;
    QModelIndex indexAbove(const QModelIndex& index) const;
    // The width of one level, in pixels.
    int indentation() const { return m_indentation; }
    // True once the rows have been drawn: a window shown but never painted yet is painted before
    // long work starts in it.
    bool HasPainted() const { return m_painted; }

    // The item's own rectangle, right of its lines and button; empty for a row not shown.
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The row at the point's height, wherever across it is; invalid below the last row.
    QModelIndex indexAt(const QPoint& point) const override;
    // Finds the next shown row, after the current one and round again, whose label starts with
    // what was typed within the desktop's keyboard-input interval.
    void keyboardSearch(const QString& search) override;
    void reset() override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct ShownRow {
        HTREEITEM item;
        std::uint32_t depth;  // 0 for the top level
        std::uint32_t row;    // among its parent's children
    };

    void OnViewCurrentChanged(const QModelIndex& current);
    void OnControlSelectionChanged(const QModelIndex& current);
    void ApplyStyle();
    void KeepSelectionVisible();
    // Sends TVM_EXPAND; the view follows what the control then reports.
    void SendExpand(const QModelIndex& index, UINT action);
    bool MaySend() const;

    // The rows changed shape: they are made again when next needed.
    void ShapeChanged();
    // Asks for the rows shown to be drawn again, once until they are.
    void Redraw();
    void EnsureRows() const;
    // Makes the rows again if they changed, or the first `wanted` of them at least.
    void MakeRows(std::size_t wanted) const;
    // True while long work runs in the window (the view then neither scrolls nor takes input).
    bool IsWorking() const;
    // The position of the item among the rows shown, or -1; searched outward from the last found.
    int FindRow(HTREEITEM item) const;
    QModelIndex IndexOfRow(int row) const;
    // The row at the point's height, or -1 below the last one.
    int RowAt(const QPoint& point) const;
    int RowHeight() const;
    int FirstShownRow() const;
    // Rows that fit the viewport whole (at least 1).
    int RowsPerPage() const;
    // Levels of indentation left of a row's item: its depth, and one more with lines at the root.
    int LevelOf(const ShownRow& row) const;
    // In the viewport's coordinates, mirrored for a right-to-left layout.
    QRect ItemRect(int row) const;
    QRect ButtonRect(int row) const;
    bool ShowsButton(const ShownRow& row) const;
    bool IsOpen(HTREEITEM item) const;
    void DrawRow(QPainter& painter, int row, std::vector<bool>& continues);
    void DrawBranches(QPainter& painter, int row, const std::vector<bool>& continues);

    CQtTreeModel* m_model;
    CQtLoadProgress* m_longWork = nullptr;
    mutable std::vector<ShownRow> m_rows;
    mutable bool m_shapeChanged = true;
    // The rows are the first ones only, made for drawing while long work runs.
    mutable bool m_rowsCut = false;
    mutable int m_lastFound = 0;
    mutable int m_rowHeight = 0;
    mutable std::uint32_t m_deepest = 0;
    // The widest row drawn so far, from the left edge of the content, in pixels.
    int m_widest = 0;
    int m_indentation = 20;
    bool m_rootDecorated = true;
    bool m_painted = false;
    bool m_redrawAsked = false;
    // Set while the view follows the control, so that the change is not sent back to it.
    bool m_following = false;
    bool m_applyingPalette = false;
    // The item to scroll to once long work is over, and how.
    HTREEITEM m_pendingScroll = nullptr;
    ScrollHint m_pendingScrollHint = EnsureVisible;
    QString m_typed;
    QElapsedTimer m_typedTime;
    QPointer<QWindow> m_watchedWindow;
};
