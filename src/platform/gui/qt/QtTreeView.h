// CQtTreeView: the widget that draws a tree control through CQtTreeModel. Every expansion,
// collapse and selection the user makes goes to the control as TVM_EXPAND or TVM_SELECTITEM, so
// that the control's owner fills an item before it opens; what the control does comes back
// through the model. Draws the control's styles: buttons, lines, the selection kept visible.
#pragma once

#include <QPointer>
#include <QTreeView>
#include <QWindow>


#include "platform/gui/qt/QtTreeModel.h"

class CQtTreeView final : public QTreeView {
    Q_OBJECT

public:
    explicit CQtTreeView(QWidget* parent = nullptr);

    CQtTreeModel* TreeModel() const { return m_model; }
    // Shows the tree window `tree` (null: nothing).
    void Attach(HWND tree);
    // Expands the item and everything below it, level by level through the control; no recursion.
    void ExpandSubtree(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnViewExpanded(const QModelIndex& index);
    void OnViewCollapsed(const QModelIndex& index);
    void OnViewCurrentChanged(const QModelIndex& current);
    void OnControlExpandedChanged(const QModelIndex& index, bool expanded);
    void OnControlSelectionChanged(const QModelIndex& current);
    void ApplyStyle();
    void KeepSelectionVisible();
    // Sends TVM_EXPAND; the view follows what the control then reports.
    void SendExpand(const QModelIndex& index, UINT action);
    bool MaySend() const;

    CQtTreeModel* m_model;
    // Set while the view follows the control, so that the change is not sent back to it.
    bool m_following = false;
    bool m_applyingPalette = false;
    QPointer<QWindow> m_watchedWindow;
};
