#include "platform/gui/qt/QtTreeModel.h"

#include "platform/gui/qt/QtImages.h"
#include "platform/gui/qt/QtLabelText.h"
#include "platform/treectrl/ImageList.h"
#include "platform/treectrl/TreeControl.h"

#include <algorithm>
#include <new>
#include <utility>

struct CQtTreeModel::ReportScope {
    explicit ReportScope(CQtTreeModel& model) : m_model(model) { ++m_model.m_reportDepth; }
    ~ReportScope() { --m_model.m_reportDepth; }
    CQtTreeModel& m_model;
};

CQtTreeModel::CQtTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

CQtTreeModel::~CQtTreeModel()
{
    if (m_control) SetTreeObserver(m_tree, nullptr);
}

void CQtTreeModel::Attach(HWND tree)
{
    if (tree == m_tree) return;
    m_adding = false;
    EndLayoutChange();
    beginResetModel();
    if (m_control) SetTreeObserver(m_tree, nullptr);
    m_tree = tree && SetTreeObserver(tree, this) ? tree : nullptr;
    m_control = m_tree ? TreeControlFromWindow(m_tree) : nullptr;
    m_opened.clear();
    m_childrenChanged = nullptr;
    const CSysTreeView* control = Control();
    // A tree shown anew shows the items that the control shows expanded open.
    if (control && ReserveOpenedBits()) OpenExpandedBelow(nullptr);
    LoadImages(control ? control->ImageList() : nullptr);
    endResetModel();
    Q_EMIT ImagesChanged();
    if (control) Q_EMIT SelectedItemChanged(IndexOf(control->Selection()));
}

const CSysTreeView* CQtTreeModel::Control() const { return m_control; }

HTREEITEM CQtTreeModel::ItemOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<HTREEITEM>(index.internalPointer()) : nullptr;
}

QModelIndex CQtTreeModel::IndexOf(HTREEITEM item) const
{
    const CSysTreeView* control = Control();
    if (!control) return QModelIndex();
    const int row = control->RowOf(item);  // -1 for null and for what is no item
    if (row < 0 || !IsOpened(control->ParentOf(item))) return QModelIndex();
    return createIndex(row, 0, item);
}

bool CQtTreeModel::IsOpened(HTREEITEM item) const
{
    if (!item) return true;
    const CSysTreeView* control = Control();
    return control && IsKeyOpened(control->KeyOf(item));
}

bool CQtTreeModel::IsShown(HTREEITEM item) const
{
    const CSysTreeView* control = Control();
    return !item || (control && control->IsReported(item) && IsOpened(control->ParentOf(item)));
}

bool CQtTreeModel::ReserveOpenedBits()
{
    const std::size_t words = (m_control->KeyLimit() + 63) / 64;
    if (words <= m_opened.size()) return true;
    try {
        // Doubling keeps the growth amortised as the tree grows.
        m_opened.resize(std::max(words, m_opened.size() * 2));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CQtTreeModel::SetOpened(HTREEITEM item, bool opened)
{
    // The bits were reserved for every key the control has handed out.
    const std::uint32_t key = m_control->KeyOf(item);
    if (key == 0 || key / 64 >= m_opened.size()) return;
    const std::uint64_t bit = std::uint64_t{1} << (key % 64);
    if (opened) m_opened[key / 64] |= bit;
    else m_opened[key / 64] &= ~bit;
}

void CQtTreeModel::Open(HTREEITEM item)
{
    if (!item || IsOpened(item) || !IsShown(item) || !ReserveOpenedBits()) return;
    const int count = m_control->ChildCount(item);
    if (count == 0) {
        SetOpened(item, true);
        return;
    }
    if (m_adding) StartLayoutChange();
    else beginInsertRows(IndexOf(item), 0, count - 1);
    SetOpened(item, true);
    OpenExpandedBelow(item);
    if (!m_adding) endInsertRows();
}

void CQtTreeModel::BeginAdding() { m_adding = true; }

void CQtTreeModel::EndAdding()
{
    m_adding = false;
    EndLayoutChange();
}

void CQtTreeModel::StartLayoutChange()
{
    if (m_layoutChanging) return;
    m_layoutChanging = true;
    Q_EMIT layoutAboutToBeChanged();
}

void CQtTreeModel::EndLayoutChange()
{
    if (!m_layoutChanging) return;
    m_layoutChanging = false;
    Q_EMIT layoutChanged();
}

void CQtTreeModel::OpenExpandedBelow(HTREEITEM top)
{
    // A walk in pre-order that enters an item only when it opens it, climbing back through the
    // parents, so that it needs no stack whatever the depth.
    const CSysTreeView& control = *m_control;
    HTREEITEM item = control.FirstChildOf(top);
    while (item) {
        if ((control.StateOf(item) & TVIS_EXPANDED) && !IsOpened(item)) {
            SetOpened(item, true);
            if (HTREEITEM child = control.FirstChildOf(item); child && IsOpened(item)) {
                item = child;
                continue;
            }
        }
        while (item && !control.NextSiblingOf(item)) {
            item = control.ParentOf(item);
            if (item == top) item = nullptr;
        }
        if (item) item = control.NextSiblingOf(item);
    }
}

void CQtTreeModel::CloseRows(HTREEITEM parent, int firstRow, int count)
{
    const CSysTreeView& control = *m_control;
    if (!parent && firstRow == 0 && count == control.ChildCount(nullptr)) {
        std::fill(m_opened.begin(), m_opened.end(), 0);
        return;
    }
    // Only what is opened can have opened items below it, so the walk enters nothing else: it
    // costs the rows that go.
    HTREEITEM row = control.ChildAt(parent, firstRow);
    for (int done = 0; done < count && row; ++done) {
        HTREEITEM next = control.NextSiblingOf(row);
        HTREEITEM item = row;
        while (item) {
            const bool opened = IsOpened(item);
            SetOpened(item, false);
            if (HTREEITEM child = opened ? control.FirstChildOf(item) : nullptr) {
                item = child;
                continue;
            }
            while (item != row && !control.NextSiblingOf(item)) item = control.ParentOf(item);
            item = item == row ? nullptr : control.NextSiblingOf(item);
        }
        row = next;
    }
}

QModelIndex CQtTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const CSysTreeView* control = Control();
    if (!control || column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return QModelIndex();
    HTREEITEM parentItem = ItemOf(parent);
    if (!IsOpened(parentItem)) return QModelIndex();
    HTREEITEM item = control->ChildAt(parentItem, row);  // null past the last child
    return item ? createIndex(row, 0, item) : QModelIndex();
}

QModelIndex CQtTreeModel::parent(const QModelIndex& child) const
{
    const CSysTreeView* control = Control();
    if (!control || !child.isValid()) return QModelIndex();
    return IndexOf(control->ParentOf(ItemOf(child)));
}

int CQtTreeModel::rowCount(const QModelIndex& parent) const
{
    const CSysTreeView* control = Control();
    if (!control || (parent.isValid() && parent.column() != 0)) return 0;
    HTREEITEM item = ItemOf(parent);
    return IsOpened(item) ? control->ChildCount(item) : 0;
}

int CQtTreeModel::columnCount(const QModelIndex& parent) const { return 1; }

bool CQtTreeModel::hasChildren(const QModelIndex& parent) const
{
    const CSysTreeView* control = Control();
    if (!control || (parent.isValid() && parent.column() != 0)) return false;
    return control->HasChildren(ItemOf(parent));
}

QVariant CQtTreeModel::data(const QModelIndex& index, int role) const
{
    const CSysTreeView* control = Control();
    if (!control || !index.isValid()) return QVariant();
    HTREEITEM item = ItemOf(index);
    switch (role) {
    case Qt::DisplayRole: return DisplayLabel(control->LabelOf(item));
    case Qt::ToolTipRole: {
        const QString tip = TooltipLabel(control->LabelOf(item));
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::DecorationRole: {
        const int image = item == control->Selection() ? control->SelectedImageOf(item) : control->ImageOf(item);
        const QIcon icon = ImageIcon(image);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default: return QVariant();
    }
}

Qt::ItemFlags CQtTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QPixmap CQtTreeModel::ImagePixmap(int image, qreal devicePixelRatio) const
{
    if (image < 0 || static_cast<std::size_t>(image) >= m_images.size()) return QPixmap();
    if (devicePixelRatio != m_pixmapRatio) {
        m_pixmaps.assign(m_images.size(), QPixmap());
        m_pixmapRatio = devicePixelRatio;
    }
    QPixmap& pixmap = m_pixmaps[static_cast<std::size_t>(image)];
    if (pixmap.isNull()) {
        const QImage& source = m_images[static_cast<std::size_t>(image)];
        pixmap = CrispPixmap(m_darkGround ? WithWhiteInside(source) : source, devicePixelRatio);
    }
    return pixmap;
}

QIcon CQtTreeModel::ImageIcon(int image) const
{
    if (image < 0 || static_cast<std::size_t>(image) >= m_images.size()) return QIcon();
    if (m_icons.size() != m_images.size()) m_icons.assign(m_images.size(), QIcon());
    QIcon& icon = m_icons[static_cast<std::size_t>(image)];
    if (icon.isNull()) {
        // The view would tint a selected icon, and its highlight would show through the letters:
        // selected, the picture is drawn untinted on white, as on the control's own ground.
        icon.addPixmap(ImagePixmap(image, m_devicePixelRatio), QIcon::Normal);
        icon.addPixmap(CrispPixmap(WithWhiteInside(m_images[static_cast<std::size_t>(image)]), m_devicePixelRatio),
                       QIcon::Selected);
    }
    return icon;
}

void CQtTreeModel::SetDarkGround(bool dark)
{
    if (dark == m_darkGround) return;
    m_darkGround = dark;
    m_pixmaps.clear();
    m_icons.clear();
    m_pixmapRatio = 0;
    Q_EMIT ImagesChanged();
}

void CQtTreeModel::SetDevicePixelRatio(qreal ratio)
{
    if (ratio == m_devicePixelRatio) return;
    m_devicePixelRatio = ratio;
    m_icons.clear();
    Q_EMIT ImagesChanged();
}

void CQtTreeModel::LoadImages(HIMAGELIST imageList)
{
    m_images.clear();
    m_pixmaps.clear();
    m_icons.clear();
    m_pixmapRatio = 0;
    int width = 0;
    int height = 0;
    if (!imageList || !ImageList_GetIconSize(imageList, &width, &height)) return;
    const int count = ImageList_GetImageCount(imageList);
    for (int i = 0; i < count; ++i)
        m_images.push_back(ImageFromArgb(ImageList_GetImageArgb(imageList, i), width, height));
}

bool CQtTreeModel::OpensNow(HTREEITEM parent) const
{
    // An item the control has expanded before opens at the first change of its rows: the rows
    // that a handler makes as the item is expanded are reported before the expansion is.
    return parent && !IsOpened(parent) && (m_control->StateOf(parent) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE)) &&
           IsShown(parent);
}

void CQtTreeModel::NoteChange(HTREEITEM parent)
{
    // Reports do not nest: the control reports nothing while an observer handles a report.
    const bool shown = IsOpened(parent);
    m_change = shown ? Change::Rows : Change::Hidden;
    // A change held back for this item goes on being held, unless its rows now tell it.
    if (m_childrenChanged == parent && shown) m_childrenChanged = nullptr;
    else if (m_childrenChanged != parent) FlushChanges();
    if (!m_childrenChanged) m_hadChildren = !shown && m_control->HasChildren(parent);
}

void CQtTreeModel::OpenExpandedRows(HTREEITEM parent, int firstRow, int count)
{
    // Rows that arrive expanded (their children came with them) open with them.
    HTREEITEM item = m_control->ChildAt(parent, firstRow);
    for (int done = 0; done < count && item; ++done, item = m_control->NextSiblingOf(item)) {
        if (!(m_control->StateOf(item) & TVIS_EXPANDED) || IsOpened(item)) continue;
        SetOpened(item, true);
        OpenExpandedBelow(item);
    }
}

void CQtTreeModel::NoteChangeDone(HTREEITEM parent)
{
    if (m_change != Change::Hidden) return;
    // Below an item not opened only whether it has children shows. A handler that fills an item
    // deletes its placeholder first: the answer is passed on once it is known, at the next report
    // about anything else, or when the view's message returns.
    m_childrenChanged = m_control->HasChildren(parent) != m_hadChildren ? parent : nullptr;
}

void CQtTreeModel::FlushChanges()
{
    HTREEITEM item = std::exchange(m_childrenChanged, nullptr);
    if (!item || !m_control || m_control->HasChildren(item) == m_hadChildren) return;
    const QModelIndex changed = IndexOf(item);
    if (changed.isValid()) Q_EMIT dataChanged(changed, changed);
}

void CQtTreeModel::OnItemsInserting(HTREEITEM parent, int firstRow, int count)
{
    ReportScope scope(*this);
    if (OpensNow(parent) && ReserveOpenedBits()) {
        // The rows it has and the rows that come are one insertion.
        if (m_childrenChanged == parent) m_childrenChanged = nullptr;
        else FlushChanges();
        if (m_adding) StartLayoutChange();
        else beginInsertRows(IndexOf(parent), 0, m_control->ChildCount(parent) + count - 1);
        SetOpened(parent, true);
        OpenExpandedBelow(parent);
        m_change = m_adding ? Change::Quiet : Change::Rows;
        return;
    }
    NoteChange(parent);
    if (m_change != Change::Rows) return;
    // Appended while rows are added: no row moves, and the layout change tells it at the end.
    if (m_adding && firstRow == m_control->ChildCount(parent)) {
        StartLayoutChange();
        m_change = Change::Quiet;
        return;
    }
    EndLayoutChange();
    beginInsertRows(IndexOf(parent), firstRow, firstRow + count - 1);
}

void CQtTreeModel::OnItemsInserted(HTREEITEM parent, int firstRow, int count)
{
    ReportScope scope(*this);
    if (m_change == Change::Hidden) {
        NoteChangeDone(parent);
        return;
    }
    OpenExpandedRows(parent, firstRow, count);
    if (m_change == Change::Rows) endInsertRows();
}

void CQtTreeModel::OnItemsRemoving(HTREEITEM parent, int firstRow, int count)
{
    ReportScope scope(*this);
    if (OpensNow(parent)) Open(parent);
    NoteChange(parent);
    if (m_change == Change::Hidden) return;
    // Rows that go move the rows after them: what was added so far is told first.
    EndLayoutChange();
    beginRemoveRows(IndexOf(parent), firstRow, firstRow + count - 1);
    // The rows are still there to be walked; their keys go to later items.
    CloseRows(parent, firstRow, count);
}

void CQtTreeModel::OnItemsRemoved(HTREEITEM parent, int, int)
{
    ReportScope scope(*this);
    if (m_change == Change::Rows) endRemoveRows();
    else NoteChangeDone(parent);
}

void CQtTreeModel::OnItemChanged(HTREEITEM item)
{
    ReportScope scope(*this);
    FlushChanges();
    const QModelIndex changed = IndexOf(item);
    if (changed.isValid()) Q_EMIT dataChanged(changed, changed);
}

void CQtTreeModel::OnItemExpandedChanged(HTREEITEM item, bool expanded)
{
    ReportScope scope(*this);
    if (expanded) Open(item);
    FlushChanges();
    // An expansion inside the layout change of rows being added is told by its end.
    if (expanded && m_layoutChanging) return;
    const QModelIndex changed = IndexOf(item);
    if (changed.isValid()) Q_EMIT ItemExpandedChanged(changed, expanded);
}

void CQtTreeModel::OnSelectionChanged(HTREEITEM previous, HTREEITEM current)
{
    ReportScope scope(*this);
    FlushChanges();
    // The selected image may differ from the normal one.
    for (HTREEITEM item : {previous, current}) {
        const QModelIndex changed = IndexOf(item);
        if (changed.isValid()) Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
    }
    Q_EMIT SelectedItemChanged(IndexOf(current));
}

void CQtTreeModel::OnImageListChanged(HIMAGELIST imageList)
{
    ReportScope scope(*this);
    FlushChanges();
    LoadImages(imageList);
    Q_EMIT ImagesChanged();
}

void CQtTreeModel::OnControlDestroyed()
{
    ReportScope scope(*this);
    m_childrenChanged = nullptr;
    EndLayoutChange();
    beginResetModel();
    m_tree = nullptr;
    m_control = nullptr;
    m_opened.clear();
    LoadImages(nullptr);
    endResetModel();
}
