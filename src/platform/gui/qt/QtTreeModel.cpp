#include "platform/gui/qt/QtTreeModel.h"

#include "platform/gui/qt/QtImages.h"
#include "platform/gui/qt/QtLabelText.h"
#include "platform/treectrl/ImageList.h"
#include "platform/treectrl/TreeControl.h"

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
    beginResetModel();
    if (m_control) SetTreeObserver(m_tree, nullptr);
    m_tree = tree && SetTreeObserver(tree, this) ? tree : nullptr;
    m_control = m_tree ? TreeControlFromWindow(m_tree) : nullptr;
    const CTreeControl* control = Control();
    LoadImages(control ? control->ImageList() : nullptr);
    endResetModel();
    Q_EMIT ImagesChanged();
    if (control) Q_EMIT SelectedItemChanged(IndexOf(control->Selection()));
}

const CTreeControl* CQtTreeModel::Control() const { return m_control; }

HTREEITEM CQtTreeModel::ItemOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<HTREEITEM>(index.internalPointer()) : nullptr;
}

QModelIndex CQtTreeModel::IndexOf(HTREEITEM item) const
{
    const CTreeControl* control = Control();
    if (!control) return QModelIndex();
    const int row = control->RowOf(item);  // -1 for null and for what is no item
    return row < 0 ? QModelIndex() : createIndex(row, 0, item);
}

QModelIndex CQtTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const CTreeControl* control = Control();
    if (!control || column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return QModelIndex();
    HTREEITEM item = control->ChildAt(ItemOf(parent), row);  // null past the last child
    return item ? createIndex(row, 0, item) : QModelIndex();
}

QModelIndex CQtTreeModel::parent(const QModelIndex& child) const
{
    const CTreeControl* control = Control();
    if (!control || !child.isValid()) return QModelIndex();
    return IndexOf(control->ParentOf(ItemOf(child)));
}

int CQtTreeModel::rowCount(const QModelIndex& parent) const
{
    const CTreeControl* control = Control();
    if (!control || (parent.isValid() && parent.column() != 0)) return 0;
    return control->ChildCount(ItemOf(parent));
}

int CQtTreeModel::columnCount(const QModelIndex& parent) const { return 1; }

bool CQtTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant CQtTreeModel::data(const QModelIndex& index, int role) const
{
    const CTreeControl* control = Control();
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
    for (int i = 0; i < count; ++i) m_images.push_back(ImageFromArgb(ImageList_GetImageArgb(imageList, i), width, height));
}

void CQtTreeModel::OnItemsInserting(HTREEITEM parent, int firstRow, int count)
{
    ReportScope scope(*this);
    beginInsertRows(IndexOf(parent), firstRow, firstRow + count - 1);
}

void CQtTreeModel::OnItemsInserted(HTREEITEM, int, int)
{
    ReportScope scope(*this);
    endInsertRows();
}

void CQtTreeModel::OnItemsRemoving(HTREEITEM parent, int firstRow, int count)
{
    ReportScope scope(*this);
    beginRemoveRows(IndexOf(parent), firstRow, firstRow + count - 1);
}

void CQtTreeModel::OnItemsRemoved(HTREEITEM, int, int)
{
    ReportScope scope(*this);
    endRemoveRows();
}

void CQtTreeModel::OnItemChanged(HTREEITEM item)
{
    ReportScope scope(*this);
    const QModelIndex changed = IndexOf(item);
    if (changed.isValid()) Q_EMIT dataChanged(changed, changed);
}

void CQtTreeModel::OnItemExpandedChanged(HTREEITEM item, bool expanded)
{
    ReportScope scope(*this);
    const QModelIndex changed = IndexOf(item);
    if (changed.isValid()) Q_EMIT ItemExpandedChanged(changed, expanded);
}

void CQtTreeModel::OnSelectionChanged(HTREEITEM previous, HTREEITEM current)
{
    ReportScope scope(*this);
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
    LoadImages(imageList);
    Q_EMIT ImagesChanged();
}

void CQtTreeModel::OnControlDestroyed()
{
    ReportScope scope(*this);
    beginResetModel();
    m_tree = nullptr;
    m_control = nullptr;
    LoadImages(nullptr);
    endResetModel();
}
