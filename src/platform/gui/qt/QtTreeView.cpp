#include "platform/gui/qt/QtTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWindow>

#include <vector>

#include "platform/treectrl/TreeControl.h"

namespace {

struct FollowScope {
    explicit FollowScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FollowScope() { m_flag = m_old; }
    bool& m_flag;
    bool m_old;
};

}  // namespace

CQtTreeView::CQtTreeView(QWidget* parent) : QTreeView(parent), m_model(new CQtTreeModel(this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(true);

    connect(this, &QTreeView::expanded, this, &CQtTreeView::OnViewExpanded);
    connect(this, &QTreeView::collapsed, this, &CQtTreeView::OnViewCollapsed);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnViewCurrentChanged(current); });
    connect(m_model, &CQtTreeModel::ItemExpandedChanged, this, &CQtTreeView::OnControlExpandedChanged);
    connect(m_model, &CQtTreeModel::SelectedItemChanged, this, &CQtTreeView::OnControlSelectionChanged);
    connect(m_model, &CQtTreeModel::ImagesChanged, viewport(), [this] { viewport()->update(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &CQtTreeView::ApplyStyle);
    KeepSelectionVisible();
}

void CQtTreeView::Attach(HWND tree)
{
    const bool shownAlready = tree && tree == m_model->Tree();
    m_model->Attach(tree);
    ApplyStyle();
    // A tree shown already is followed through the control's reports. In a tree shown anew,
    // items the control shows expanded already are shown expanded here too.
    const CTreeControl* control = m_model->Control();
    if (shownAlready || !control) return;
    FollowScope follow(m_following);
    std::vector<HTREEITEM> pending{nullptr};
    while (!pending.empty()) {
        HTREEITEM parent = pending.back();
        pending.pop_back();
        for (int row = 0, count = control->ChildCount(parent); row < count; ++row) {
            HTREEITEM item = control->ChildAt(parent, row);
            if (!(control->StateOf(item) & TVIS_EXPANDED)) continue;
            setExpanded(m_model->IndexOf(item), true);
            pending.push_back(item);
        }
    }
}

bool CQtTreeView::MaySend() const { return !m_following && m_model->Control() && !m_model->IsInReport(); }

void CQtTreeView::SendExpand(const QModelIndex& index, UINT action)
{
    HTREEITEM item = m_model->ItemOf(index);
    if (!item) return;
    SendMessageW(m_model->Tree(), TVM_EXPAND, action, reinterpret_cast<LPARAM>(item));
    // The control may refuse, or find nothing to show: the view then shows what it has.
    const CTreeControl* control = m_model->Control();
    const QModelIndex now = m_model->IndexOf(item);
    if (!control || !now.isValid()) return;
    const bool expanded = (control->StateOf(item) & TVIS_EXPANDED) != 0;
    if (isExpanded(now) != expanded) {
        FollowScope follow(m_following);
        setExpanded(now, expanded);
    }
}

void CQtTreeView::OnViewExpanded(const QModelIndex& index)
{
    if (MaySend()) SendExpand(index, TVE_EXPAND);
}

void CQtTreeView::OnViewCollapsed(const QModelIndex& index)
{
    if (MaySend()) SendExpand(index, TVE_COLLAPSE);
}

void CQtTreeView::OnViewCurrentChanged(const QModelIndex& current)
{
    if (!MaySend()) return;
    HTREEITEM item = m_model->ItemOf(current);
    if (item && item != m_model->Control()->Selection())
        SendMessageW(m_model->Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void CQtTreeView::OnControlExpandedChanged(const QModelIndex& index, bool expanded)
{
    FollowScope follow(m_following);
    setExpanded(index, expanded);
}

void CQtTreeView::OnControlSelectionChanged(const QModelIndex& current)
{
    FollowScope follow(m_following);
    if (!current.isValid()) {
        selectionModel()->clear();
        return;
    }
    if (current != currentIndex() || !selectionModel()->isSelected(current))
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(current);
}

void CQtTreeView::ExpandSubtree(const QModelIndex& index)
{
    if (!MaySend() || !index.isValid()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // One layout at the end in place of one per expanded item.
    scheduleDelayedItemsLayout();
    std::vector<HTREEITEM> pending{m_model->ItemOf(index)};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        SendMessageW(m_model->Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        const CTreeControl* control = m_model->Control();
        if (!control) break;
        for (int row = control->ChildCount(item) - 1; row >= 0; --row) pending.push_back(control->ChildAt(item, row));
    }
    executeDelayedItemsLayout();
    QApplication::restoreOverrideCursor();
}

void CQtTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Asterisk:
        ExpandSubtree(current);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid() && m_model->hasChildren(current)) setExpanded(current, !isExpanded(current));
        return;
    default: QTreeView::keyPressEvent(event);
    }
}

void CQtTreeView::ApplyStyle()
{
    const CTreeControl* control = m_model->Control();
    const DWORD style = control ? control->Style() : 0;
    setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    viewport()->update();
}

void CQtTreeView::KeepSelectionVisible()
{
    // TVS_SHOWSELALWAYS: the selection looks the same with or without the focus.
    if (m_applyingPalette) return;
    m_applyingPalette = true;
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    m_model->SetDarkGround(colours.color(QPalette::Base).lightness() < 128);
    m_applyingPalette = false;
}

void CQtTreeView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) KeepSelectionVisible();
    QTreeView::changeEvent(event);
}

void CQtTreeView::showEvent(QShowEvent* event)
{
    m_model->SetDevicePixelRatio(devicePixelRatioF());
    QWindow* shownOn = window()->windowHandle();
    if (shownOn && shownOn != m_watchedWindow) {
        m_watchedWindow = shownOn;
        // Moved to a screen of another density: the pictures are made again for it.
        connect(shownOn, &QWindow::screenChanged, this, [this] { m_model->SetDevicePixelRatio(devicePixelRatioF()); });
    }
    QTreeView::showEvent(event);
}

void CQtTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const CTreeControl* control = m_model->Control();
    if (!control) return;
    const DWORD style = control->Style();
    HTREEITEM item = m_model->ItemOf(index);
    const int step = indentation();
    // The item's own column is the last one of the branch area; its ancestors' lie to the left.
    const int right = isRightToLeft() ? rect.left() : rect.right() + 1;
    auto columnLeft = [&](int fromRight) { return right - step * (fromRight + 1); };
    const int midY = rect.top() + rect.height() / 2;

    const bool button = control->ShowsExpandButton(item);
    // Room left around the button so that no line runs through it.
    const int gap = button ? 5 : 0;
    if (style & TVS_HASLINES) {
        // Half way between the text and the ground, in light and dark palettes alike.
        const QColor text = palette().color(QPalette::Text);
        const QColor ground = palette().color(QPalette::Base);
        const QColor line((text.red() * 2 + ground.red() * 3) / 5, (text.green() * 2 + ground.green() * 3) / 5,
                          (text.blue() * 2 + ground.blue() * 3) / 5);
        painter->save();
        painter->setPen(QPen(line, 1, Qt::DotLine));
        auto hasNextSibling = [&](HTREEITEM of) {
            return control->RowOf(of) + 1 < control->ChildCount(control->ParentOf(of));
        };
        const bool topLevel = control->ParentOf(item) == nullptr;
        if (!topLevel || (style & TVS_LINESATROOT)) {
            const int x = columnLeft(0) + step / 2;
            if (!topLevel || control->RowOf(item) > 0) painter->drawLine(x, rect.top(), x, midY - gap);
            if (hasNextSibling(item)) painter->drawLine(x, midY + gap, x, rect.bottom());
            painter->drawLine(x + gap, midY, columnLeft(0) + step - 2, midY);
        }
        int level = 1;
        for (HTREEITEM ancestor = control->ParentOf(item); ancestor; ancestor = control->ParentOf(ancestor), ++level) {
            if (!control->ParentOf(ancestor) && !(style & TVS_LINESATROOT)) break;
            if (!hasNextSibling(ancestor)) continue;
            const int x = columnLeft(level) + step / 2;
            if (x >= rect.left()) painter->drawLine(x, rect.top(), x, rect.bottom());
        }
        painter->restore();
    }

    if (button) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(columnLeft(0), rect.top(), step, rect.height());
        option.state = QStyle::State_Children | QStyle::State_Item;
        if (isEnabled()) option.state |= QStyle::State_Enabled;
        if (isExpanded(index)) option.state |= QStyle::State_Open;
        this->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
    }
}
