#include "platform/gui/qt/QtTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <new>

#include "platform/framework/CmdTarget.h"
#include "platform/gui/qt/QtLoadProgress.h"
#include "platform/treectrl/TreeControl.h"

namespace {

struct FollowScope {
    explicit FollowScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FollowScope() { m_flag = m_old; }
    bool& m_flag;
    bool m_old;
};

// Room left around a button so that no line runs through it.
constexpr int kButtonGap = 5;
// What a row not drawn yet is taken to need right of its indentation, in average characters.
constexpr int kGuessedLabelCharacters = 24;
// Expand All asks whether to repaint once per this many items it expands.
constexpr unsigned kExpansionsPerTick = 32;

}  // namespace

CQtTreeView::CQtTreeView(QWidget* parent) : QAbstractItemView(parent), m_model(new CQtTreeModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(16, 16));
    m_indentation = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnViewCurrentChanged(current); });
    connect(m_model, &CQtTreeModel::ItemExpandedChanged, this, [this] { ShapeChanged(); });
    connect(m_model, &CQtTreeModel::SelectedItemChanged, this, &CQtTreeView::OnControlSelectionChanged);
    connect(m_model, &CQtTreeModel::ImagesChanged, this, [this] { Redraw(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &CQtTreeView::ApplyStyle);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { ShapeChanged(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { ShapeChanged(); });
    KeepSelectionVisible();
}

void CQtTreeView::Attach(HWND tree)
{
    m_model->Attach(tree);
    ApplyStyle();
}

bool CQtTreeView::MaySend() const { return !m_following && m_model->Control() && !m_model->IsInReport(); }

void CQtTreeView::SendExpand(const QModelIndex& index, UINT action)
{
    // The control may refuse, or find nothing to show; the rows follow what it reports.
    HTREEITEM item = m_model->ItemOf(index);
    if (!item) return;
    SendMessageW(m_model->Tree(), TVM_EXPAND, action, reinterpret_cast<LPARAM>(item));
    m_model->FlushChanges();
}

void CQtTreeView::expand(const QModelIndex& index)
{
    if (MaySend()) SendExpand(index, TVE_EXPAND);
}

void CQtTreeView::collapse(const QModelIndex& index)
{
    if (MaySend()) SendExpand(index, TVE_COLLAPSE);
}

void CQtTreeView::setExpanded(const QModelIndex& index, bool expanded)
{
    if (expanded) expand(index);
    else collapse(index);
}

bool CQtTreeView::isExpanded(const QModelIndex& index) const
{
    const CSysTreeView* control = m_model->Control();
    HTREEITEM item = m_model->ItemOf(index);
    return control && item && (control->StateOf(item) & TVIS_EXPANDED) != 0;
}

bool CQtTreeView::IsOpen(HTREEITEM item) const
{
    return (m_model->Control()->StateOf(item) & TVIS_EXPANDED) && m_model->IsOpened(item);
}

void CQtTreeView::OnViewCurrentChanged(const QModelIndex& current)
{
    if (!MaySend()) return;
    HTREEITEM item = m_model->ItemOf(current);
    if (item && item != m_model->Control()->Selection())
        SendMessageW(m_model->Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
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
    // Long work: the user interface shows its progress, with a way to cancel it.
    CWaitCursor wait;
    struct Adding {
        explicit Adding(CQtTreeModel& model) : m_model(model) { m_model.BeginAdding(); }
        ~Adding() { m_model.EndAdding(); }
        CQtTreeModel& m_model;
    } adding(*m_model);
    try {
        std::vector<HTREEITEM> pending{m_model->ItemOf(index)};
        unsigned expanded = 0;
        while (!pending.empty()) {
            if (m_longWork && m_longWork->IsCancelRequested()) break;
            HTREEITEM item = pending.back();
            pending.pop_back();
            SendMessageW(m_model->Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            m_model->FlushChanges();
            const CSysTreeView* control = m_model->Control();
            if (!control) break;
            // The children go on in reverse, so that they come off in order. Those without a child
            // have no button to open and are left as they are, as clicking every button would.
            const std::size_t first = pending.size();
            control->ForEachReportedChild(item, [&pending](HTREEITEM child, bool hasChildren) {
                if (hasChildren) pending.push_back(child);
            });
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
            // A fill of many items ticks by itself, through the control's inserts.
            if (m_longWork && ++expanded % kExpansionsPerTick == 0) m_longWork->Tick();
        }
    } catch (const std::bad_alloc&) {
        // What was expanded stays expanded; the rest keeps its placeholders.
    }
}

void CQtTreeView::ShapeChanged()
{
    // Once is enough until the rows are made again: Expand All reports a change per item.
    if (m_shapeChanged) return;
    m_shapeChanged = true;
    m_rowHeight = 0;
    scheduleDelayedItemsLayout();
    Redraw();
}

void CQtTreeView::Redraw()
{
    if (m_redrawAsked) return;
    m_redrawAsked = true;
    viewport()->update();
}

void CQtTreeView::EnsureRows() const { MakeRows(std::numeric_limits<std::size_t>::max()); }

void CQtTreeView::MakeRows(std::size_t wanted) const
{
    if (!m_shapeChanged && (!m_rowsCut || m_rows.size() >= wanted)) return;
    m_shapeChanged = false;
    m_rowsCut = false;
    m_rows.clear();
    m_deepest = 0;
    const CSysTreeView* control = m_model->Control();
    if (!control) return;
    using Step = CSysTreeView::WalkStep;
    // Pre-order, entering every item that is open.
    try {
        control->WalkReported(
            [&](HTREEITEM item, std::uint32_t key, UINT state, std::uint32_t depth, std::uint32_t row) {
                if (m_rows.size() == wanted) {
                    m_rowsCut = true;
                    return Step::Stop;
                }
                m_rows.push_back({item, depth, row});
                m_deepest = std::max(m_deepest, depth);
                return (state & TVIS_EXPANDED) && m_model->IsKeyOpened(key) ? Step::Into : Step::Over;
            });
    } catch (const std::bad_alloc&) {
        // Short of memory the rows made so far are shown.
    }
    m_lastFound = std::min(m_lastFound, std::max(static_cast<int>(m_rows.size()) - 1, 0));
}

bool CQtTreeView::IsWorking() const { return m_longWork && m_longWork->IsActive(); }

int CQtTreeView::FindRow(HTREEITEM item) const
{
    EnsureRows();
    const int count = static_cast<int>(m_rows.size());
    if (!item || count == 0) return -1;
    // Callers ask about the rows near the last one found, mostly the very next.
    const int hint = std::clamp(m_lastFound, 0, count - 1);
    for (int distance = 0; distance < count; ++distance) {
        const int after = hint + distance;
        const int before = hint - distance;
        if (after >= count && before < 0) break;
        if (after < count && m_rows[static_cast<std::size_t>(after)].item == item) return m_lastFound = after;
        if (before >= 0 && m_rows[static_cast<std::size_t>(before)].item == item) return m_lastFound = before;
    }
    return -1;
}

QModelIndex CQtTreeView::IndexOfRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) return QModelIndex();
    const ShownRow& shown = m_rows[static_cast<std::size_t>(row)];
    return m_model->IndexOf(shown.item, static_cast<int>(shown.row));
}

QModelIndex CQtTreeView::indexBelow(const QModelIndex& index) const
{
    const int row = FindRow(m_model->ItemOf(index));
    return row < 0 ? QModelIndex() : IndexOfRow(row + 1);
}

QModelIndex CQtTreeView::indexAbove(const QModelIndex& index) const
{
    const int row = FindRow(m_model->ItemOf(index));
    return row <= 0 ? QModelIndex() : IndexOfRow(row - 1);
}

int CQtTreeView::RowHeight() const
{
    if (m_rowHeight > 0) return m_rowHeight;
    MakeRows(1);
    int height = std::max(fontMetrics().height(), iconSize().height());
    if (!m_rows.empty()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = IndexOfRow(0);
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(first))
            height = std::max(height, delegate->sizeHint(option, first).height());
    }
    m_rowHeight = std::max(height, 1);
    return m_rowHeight;
}

int CQtTreeView::FirstShownRow() const { return verticalScrollBar()->value(); }

int CQtTreeView::RowsPerPage() const { return std::max(1, viewport()->height() / RowHeight()); }

int CQtTreeView::LevelOf(const ShownRow& row) const { return static_cast<int>(row.depth) + (m_rootDecorated ? 1 : 0); }

QRect CQtTreeView::ItemRect(int row) const
{
    const ShownRow& shown = m_rows[static_cast<std::size_t>(row)];
    const int left = LevelOf(shown) * m_indentation - horizontalOffset();
    const int right = std::max(viewport()->width(), m_widest - horizontalOffset());
    const QRect rect(left, (row - FirstShownRow()) * RowHeight(), std::max(right - left, 1), RowHeight());
    return QStyle::visualRect(layoutDirection(), viewport()->rect(), rect);
}

QRect CQtTreeView::ButtonRect(int row) const
{
    const ShownRow& shown = m_rows[static_cast<std::size_t>(row)];
    const int left = (LevelOf(shown) - 1) * m_indentation - horizontalOffset();
    const QRect rect(left, (row - FirstShownRow()) * RowHeight(), m_indentation, RowHeight());
    return QStyle::visualRect(layoutDirection(), viewport()->rect(), rect);
}

bool CQtTreeView::ShowsButton(const ShownRow& row) const
{
    return LevelOf(row) > 0 && m_model->Control()->ShowsExpandButton(row.item);
}

QRect CQtTreeView::visualRect(const QModelIndex& index) const
{
    const int row = FindRow(m_model->ItemOf(index));
    return row < 0 ? QRect() : ItemRect(row);
}

int CQtTreeView::RowAt(const QPoint& point) const
{
    EnsureRows();
    if (point.y() < 0) return -1;
    const int row = FirstShownRow() + point.y() / RowHeight();
    return static_cast<std::size_t>(row) < m_rows.size() ? row : -1;
}

QModelIndex CQtTreeView::indexAt(const QPoint& point) const { return IndexOfRow(RowAt(point)); }

void CQtTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (IsWorking()) {
        // The rows are made and the scroll bars set once the work is over (see updateGeometries):
        // the item is scrolled to then, where it is by then.
        m_pendingScroll = m_model->ItemOf(index);
        m_pendingScrollHint = hint;
        scheduleDelayedItemsLayout();
        return;
    }
    m_pendingScroll = nullptr;
    const int row = FindRow(m_model->ItemOf(index));
    if (row < 0) return;
    // Rows added since the scroll bars were last set (a reveal expands levels and selects in one
    // go) are not in their range yet.
    if (verticalScrollBar()->maximum() < std::max(static_cast<int>(m_rows.size()) - RowsPerPage(), 0))
        updateGeometries();
    const int first = FirstShownRow();
    const int page = RowsPerPage();
    int top = first;
    switch (hint) {
    case PositionAtTop: top = row; break;
    case PositionAtBottom: top = row - page + 1; break;
    case PositionAtCenter: top = row - page / 2; break;
    case EnsureVisible:
        if (row < first) top = row;
        else if (row >= first + page) top = row - page + 1;
        break;
    }
    verticalScrollBar()->setValue(top);
    // Across: the item's button and the start of its label in view.
    const int left = (LevelOf(m_rows[static_cast<std::size_t>(row)]) - 1) * m_indentation;
    const int offset = horizontalOffset();
    if (left < offset || left + 2 * m_indentation > offset + viewport()->width())
        horizontalScrollBar()->setValue(std::max(left, 0));
}

QModelIndex CQtTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    EnsureRows();
    const int count = static_cast<int>(m_rows.size());
    if (count == 0) return QModelIndex();
    const QModelIndex current = currentIndex();
    const int row = FindRow(m_model->ItemOf(current));
    if (row < 0) return IndexOfRow(0);
    const ShownRow shown = m_rows[static_cast<std::size_t>(row)];
    switch (action) {
    case MoveUp:
    case MovePrevious: return IndexOfRow(std::max(row - 1, 0));
    case MoveDown:
    case MoveNext: return IndexOfRow(std::min(row + 1, count - 1));
    case MovePageUp: return IndexOfRow(std::max(row - RowsPerPage(), 0));
    case MovePageDown: return IndexOfRow(std::min(row + RowsPerPage(), count - 1));
    case MoveHome: return IndexOfRow(0);
    case MoveEnd: return IndexOfRow(count - 1);
    case MoveLeft:
        // An open item closes; a closed one hands the cursor to its parent.
        if (isExpanded(current)) {
            collapse(current);
            return current;
        }
        for (int above = row - 1; above >= 0 && shown.depth > 0; --above)
            if (m_rows[static_cast<std::size_t>(above)].depth + 1 == shown.depth) return IndexOfRow(above);
        return current;
    case MoveRight:
        // A closed item opens; an open one hands the cursor to its first child.
        if (!isExpanded(current) && m_model->hasChildren(current)) {
            expand(current);
            return current;
        }
        EnsureRows();
        if (static_cast<std::size_t>(row) + 1 < m_rows.size() &&
            m_rows[static_cast<std::size_t>(row) + 1].depth > shown.depth)
            return IndexOfRow(row + 1);
        return current;
    }
    return current;
}

int CQtTreeView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int CQtTreeView::verticalOffset() const { return verticalScrollBar()->value() * RowHeight(); }

bool CQtTreeView::isIndexHidden(const QModelIndex&) const { return false; }

void CQtTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex index = indexAt(rect.normalized().topLeft());
    if (index.isValid()) selectionModel()->select(QItemSelection(index, index), command | QItemSelectionModel::Rows);
    else if (command & QItemSelectionModel::Clear) selectionModel()->select(QItemSelection(), command);
}

QRegion CQtTreeView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        // A whole row is highlighted, lines and button included.
        if (range.bottom() - range.top() > RowsPerPage()) return QRegion(viewport()->rect());
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QRect rect = visualRect(m_model->index(row, 0, range.parent()));
            if (rect.isValid()) region += QRect(0, rect.top(), viewport()->width(), rect.height());
        }
    }
    return region;
}

void CQtTreeView::updateGeometries()
{
    if (IsWorking()) {
        // The rows are made whole, and the scroll bars set, once the work is over: until then the
        // view cannot scroll, and draws only what it shows. Asked again for then.
        scheduleDelayedItemsLayout();
        QAbstractItemView::updateGeometries();
        return;
    }
    EnsureRows();
    const int count = static_cast<int>(m_rows.size());
    const int page = RowsPerPage();
    verticalScrollBar()->setRange(0, std::max(count - page, 0));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    // The rows not drawn yet are guessed to be as wide as their indentation and a short label.
    const int deepest = (static_cast<int>(m_deepest) + (m_rootDecorated ? 1 : 0)) * m_indentation + iconSize().width() +
                        fontMetrics().averageCharWidth() * kGuessedLabelCharacters;
    const int width = std::max(m_widest, count > 0 ? deepest : 0);
    horizontalScrollBar()->setRange(0, std::max(width - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(m_indentation);
    QAbstractItemView::updateGeometries();
    if (HTREEITEM pending = std::exchange(m_pendingScroll, nullptr))
        scrollTo(m_model->IndexOf(pending), m_pendingScrollHint);
}

void CQtTreeView::doItemsLayout()
{
    if (!IsWorking()) EnsureRows();
    QAbstractItemView::doItemsLayout();
}

void CQtTreeView::reset()
{
    QAbstractItemView::reset();
    m_widest = 0;
    ShapeChanged();
}

void CQtTreeView::scrollContentsBy(int, int)
{
    // Rows move by whole rows: the rows shown are drawn again.
    viewport()->update();
}

void CQtTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    ShapeChanged();
    QAbstractItemView::rowsInserted(parent, start, end);
}

void CQtTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    ShapeChanged();
}

void CQtTreeView::dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&)
{
    // Never the shape; finding the row could cost the rows made again, so all are drawn.
    Redraw();
}

void CQtTreeView::keyboardSearch(const QString& search)
{
    if (search.isEmpty()) return;
    if (!m_typedTime.isValid() || m_typedTime.elapsed() > QApplication::keyboardInputInterval()) m_typed.clear();
    m_typedTime.start();
    const bool fresh = m_typed.isEmpty();
    m_typed += search;
    EnsureRows();
    const CSysTreeView* control = m_model->Control();
    const int count = static_cast<int>(m_rows.size());
    if (!control || count == 0) return;
    // A new search starts after the current row; one that goes on may stay on it. The labels are
    // compared where the control keeps them, without a copy.
    const int current = std::max(FindRow(m_model->ItemOf(currentIndex())), 0);
    const int start = fresh ? current + 1 : current;
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        const std::u16string_view label = control->LabelOf(m_rows[static_cast<std::size_t>(row)].item);
        if (QStringView(label.data(), static_cast<qsizetype>(label.size())).startsWith(m_typed, Qt::CaseInsensitive)) {
            setCurrentIndex(IndexOfRow(row));
            return;
        }
    }
}

void CQtTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Asterisk: ExpandSubtree(current); return;
    case Qt::Key_Plus: expand(current); return;
    case Qt::Key_Minus: collapse(current); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid() && m_model->hasChildren(current)) setExpanded(current, !isExpanded(current));
        return;
    default: QAbstractItemView::keyPressEvent(event);
    }
}

void CQtTreeView::mousePressEvent(QMouseEvent* event)
{
    // A press on a row's button opens or closes it and leaves the selection as it is.
    const QPoint point = event->position().toPoint();
    const int row = RowAt(point);
    if (row >= 0 && event->button() == Qt::LeftButton && ShowsButton(m_rows[static_cast<std::size_t>(row)]) &&
        ButtonRect(row).contains(point)) {
        const QModelIndex index = IndexOfRow(row);
        setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void CQtTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = RowAt(point);
    const QModelIndex index = IndexOfRow(row);
    if (row >= 0 && ShowsButton(m_rows[static_cast<std::size_t>(row)]) && ButtonRect(row).contains(point)) {
        mousePressEvent(event);
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
    if (index.isValid() && event->button() == Qt::LeftButton && m_model->hasChildren(index))
        setExpanded(index, !isExpanded(index));
}

void CQtTreeView::ApplyStyle()
{
    const CSysTreeView* control = m_model->Control();
    const DWORD style = control ? control->Style() : 0;
    m_rootDecorated = (style & TVS_LINESATROOT) != 0;
    m_widest = 0;
    ShapeChanged();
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
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        m_indentation = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
        m_widest = 0;
        ShapeChanged();
    }
    QAbstractItemView::changeEvent(event);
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
    QAbstractItemView::showEvent(event);
}

void CQtTreeView::paintEvent(QPaintEvent*)
{
    // While long work runs, the rows down to the last one shown are enough, and cost no more
    // however large the tree grows.
    const int first = FirstShownRow();
    if (IsWorking())
        MakeRows(static_cast<std::size_t>(first) + static_cast<std::size_t>(viewport()->height() / RowHeight()) + 2);
    else EnsureRows();
    m_painted = true;
    m_redrawAsked = false;
    const CSysTreeView* control = m_model->Control();
    if (!control || m_rows.empty()) return;
    QPainter painter(viewport());
    const int end = std::min(static_cast<int>(m_rows.size()), first + viewport()->height() / RowHeight() + 2);
    if (first >= end) return;
    // Whether each ancestor of the row drawn has a sibling after it, by depth: its line goes on
    // through the row. Found by climbing for the first row, then kept as the rows go down.
    std::vector<bool> continues(m_rows[static_cast<std::size_t>(first)].depth, false);
    HTREEITEM ancestor = control->ParentOf(m_rows[static_cast<std::size_t>(first)].item);
    for (std::size_t depth = continues.size(); depth > 0 && ancestor; --depth, ancestor = control->ParentOf(ancestor))
        continues[depth - 1] = control->NextSiblingOf(ancestor) != nullptr;
    const int widest = m_widest;
    for (int row = first; row < end; ++row) {
        const ShownRow& shown = m_rows[static_cast<std::size_t>(row)];
        if (row > first) {
            const ShownRow& above = m_rows[static_cast<std::size_t>(row) - 1];
            if (shown.depth > above.depth) continues.push_back(control->NextSiblingOf(above.item) != nullptr);
            else continues.resize(shown.depth);
        }
        DrawRow(painter, row, continues);
    }
    // A row wider than any before widens what the view scrolls across.
    if (m_widest > widest) QTimer::singleShot(0, this, [this] { updateGeometries(); });
}

void CQtTreeView::DrawRow(QPainter& painter, int row, std::vector<bool>& continues)
{
    const ShownRow& shown = m_rows[static_cast<std::size_t>(row)];
    const QModelIndex index = IndexOfRow(row);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool enabled = isEnabled();
    const bool active = isActiveWindow();
    option.palette.setCurrentColorGroup(!enabled ? QPalette::Disabled : active ? QPalette::Active : QPalette::Inactive);
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (enabled) option.state |= QStyle::State_Enabled;
    if (active) option.state |= QStyle::State_Active;
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (index == currentIndex() && hasFocus()) option.state |= QStyle::State_HasFocus;
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    option.showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this) != 0;

    QStyleOptionViewItem ground = option;
    ground.rect = QRect(0, (row - FirstShownRow()) * RowHeight(), viewport()->width(), RowHeight());
    if (!option.showDecorationSelected) ground.state &= ~QStyle::State_Selected;
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &ground, &painter, this);
    DrawBranches(painter, row, continues);

    option.rect = ItemRect(row);
    QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    if (!delegate) return;
    delegate->paint(&painter, option, index);
    m_widest = std::max(m_widest, LevelOf(shown) * m_indentation + delegate->sizeHint(option, index).width());
}

void CQtTreeView::DrawBranches(QPainter& painter, int row, const std::vector<bool>& continues)
{
    const CSysTreeView* control = m_model->Control();
    const DWORD style = control->Style();
    const ShownRow& shown = m_rows[static_cast<std::size_t>(row)];
    const int level = LevelOf(shown);
    if (level == 0) return;
    const int step = m_indentation;
    const int offset = horizontalOffset();
    const int top = (row - FirstShownRow()) * RowHeight();
    const int bottom = top + RowHeight() - 1;
    const int middle = top + RowHeight() / 2;
    const bool mirrored = isRightToLeft();
    const int width = viewport()->width();
    // Column `column` counts levels from the left edge of the content: the row's own button sits
    // in column level - 1, its ancestors' lines to the left of it.
    auto x = [&](int contentX) { return mirrored ? width - 1 - (contentX - offset) : contentX - offset; };
    const bool button = ShowsButton(shown);
    const int gap = button ? kButtonGap : 0;
    if (style & TVS_HASLINES) {
        // Half way between the text and the ground, in light and dark palettes alike.
        const QColor text = palette().color(QPalette::Text);
        const QColor ground = palette().color(QPalette::Base);
        const QColor line((text.red() * 2 + ground.red() * 3) / 5, (text.green() * 2 + ground.green() * 3) / 5,
                          (text.blue() * 2 + ground.blue() * 3) / 5);
        painter.save();
        painter.setPen(QPen(line, 1, Qt::DotLine));
        const bool topLevel = shown.depth == 0;
        const int own = level - 1;
        if (!topLevel || (style & TVS_LINESATROOT)) {
            const int centre = own * step + step / 2;
            if (!topLevel || shown.row > 0) painter.drawLine(x(centre), top, x(centre), middle - gap);
            if (control->NextSiblingOf(shown.item)) painter.drawLine(x(centre), middle + gap, x(centre), bottom);
            painter.drawLine(x(centre + gap), middle, x(own * step + step - 2), middle);
        }
        // Only the columns in view are looked at, however deep the row.
        const int decorated = m_rootDecorated ? 1 : 0;
        const int firstColumn = std::max(offset / step, 0);
        const int lastColumn = std::min((offset + width) / step, own - 1);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int depth = column - decorated + 1;  // of the ancestor whose line this is
            if (depth < 0 || static_cast<std::size_t>(depth) >= continues.size() ||
                !continues[static_cast<std::size_t>(depth)])
                continue;
            if (depth == 0 && !(style & TVS_LINESATROOT)) continue;
            const int centre = column * step + step / 2;
            painter.drawLine(x(centre), top, x(centre), bottom);
        }
        painter.restore();
    }
    if (button) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = ButtonRect(row);
        option.state = QStyle::State_Children | QStyle::State_Item;
        if (isEnabled()) option.state |= QStyle::State_Enabled;
        if (control->StateOf(shown.item) & TVIS_EXPANDED) option.state |= QStyle::State_Open;
        this->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, this);
    }
}
