// CQtTreeModel: the items of a tree control as a Qt item model. It reads the control and listens
// to it as its observer, so it holds no copy of the tree: a row's internal pointer is the item's
// handle. Rows arrive in the batches that the control reports, one begin/end pair per range.
//
// An item's children are shown from the first time the control has expanded it (the first
// report of its expansion, or of a change of its rows once it has TVIS_EXPANDEDONCE): until then
// the item has no rows here, only hasChildren(). So the placeholder that a handler deletes before
// it fills an item never reaches Qt, whose every row removal costs time in the number of
// persistent indexes (and their depth); an expansion costs one insertion of the rows it makes.
// An item shown so ("opened") stays so until it is deleted; only an opened item's children can
// be opened. What the control reports below an item that is not opened is not passed on, save
// that hasChildren() changed (as dataChanged()).
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <vector>

#include "platform/treectrl/TreeObserver.h"
#include "platform/win/WinUser.h"

class CSysTreeView;

class CQtTreeModel final : public QAbstractItemModel, private ITreeObserver {
    Q_OBJECT

public:
    explicit CQtTreeModel(QObject* parent = nullptr);
    // Stops listening to the control it shows.
    ~CQtTreeModel() override;

    // Shows the tree window `tree`, or nothing for null or a window that is no tree control; the
    // previous control is let go.
    void Attach(HWND tree);
    HWND Tree() const { return m_tree; }
    // The control shown, or null.
    const CSysTreeView* Control() const;
    // True while the control is reporting a change: nothing may send it a message then.
    bool IsInReport() const { return m_reportDepth > 0; }

    // The item of an index (null for the invisible root), and back: an invalid index for an item
    // that is no row here (below an item not opened, not reported yet, or no item).
    HTREEITEM ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(HTREEITEM item) const;
    // The index of an item shown here whose row the caller knows already.
    QModelIndex IndexOf(HTREEITEM item, int row) const { return createIndex(row, 0, item); }
    // True when the item's children are rows here (null: the top level, always).
    bool IsOpened(HTREEITEM item) const;
    // The same for an item by the control's key (CSysTreeView::KeyOf).
    bool IsKeyOpened(std::uint32_t key) const
    {
        return key != 0 && key / 64 < m_opened.size() && ((m_opened[key / 64] >> (key % 64)) & 1) != 0;
    }
    // Passes on a change of hasChildren() that is still held back (see NoteChangeDone); called by
    // the view once a message it sent has returned.
    void FlushChanges();
    // For work that adds rows by the thousand (Expand All): from BeginAdding on, the rows the
    // control adds without moving any other (an item opened, rows appended) are passed on as one
    // layout change, which ends at EndAdding; any other change of rows ends it first.
    void BeginAdding();
    void EndAdding();
    // The pixels of image `image` of the control's list as a pixmap for `devicePixelRatio`; null
    // when the list has no such image. Each image is converted once per ratio.
    QPixmap ImagePixmap(int image, qreal devicePixelRatio) const;
    // The same as an icon that looks alike selected or not, as the control draws it.
    QIcon ImageIcon(int image) const;
    void SetDevicePixelRatio(qreal ratio);
    // On a dark ground the pictures keep their white insides (see WithWhiteInside).
    void SetDarkGround(bool dark);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The control expanded or collapsed an item (an expansion while rows are added: at the end of
    // their layout change).
    void ItemExpandedChanged(const QModelIndex& index, bool expanded);
    // The control's selected item changed; an invalid index for none.
    void SelectedItemChanged(const QModelIndex& current);
    // The image list changed: every decoration is to be drawn again.
    void ImagesChanged();

private:
    struct ReportScope;

    void OnItemsInserting(HTREEITEM parent, int firstRow, int count) override;
    void OnItemsInserted(HTREEITEM parent, int firstRow, int count) override;
    void OnItemsRemoving(HTREEITEM parent, int firstRow, int count) override;
    void OnItemsRemoved(HTREEITEM parent, int firstRow, int count) override;
    void OnItemChanged(HTREEITEM item) override;
    void OnItemExpandedChanged(HTREEITEM item, bool expanded) override;
    void OnSelectionChanged(HTREEITEM previous, HTREEITEM current) override;
    void OnImageListChanged(HIMAGELIST imageList) override;
    void OnControlDestroyed() override;

    void LoadImages(HIMAGELIST imageList);
    // Null (the top level) or an item whose parent is opened: a row here.
    bool IsShown(HTREEITEM item) const;
    // Makes room for every key the control has handed out; false when memory runs out.
    bool ReserveOpenedBits();
    void SetOpened(HTREEITEM item, bool opened);
    // True for a shown item that is not opened but has been expanded: it opens at this change.
    bool OpensNow(HTREEITEM parent) const;
    void NoteChange(HTREEITEM parent);
    void OpenExpandedRows(HTREEITEM parent, int firstRow, int count);
    void StartLayoutChange();
    void EndLayoutChange();
    void NoteChangeDone(HTREEITEM parent);
    // Opens a shown item, and every item below it that the control shows expanded, with the
    // rows this adds as one insertion.
    void Open(HTREEITEM item);
    // Marks the items of a level and everything below that is opened as not opened.
    void CloseRows(HTREEITEM parent, int firstRow, int count);
    void OpenExpandedBelow(HTREEITEM top);

    HWND m_tree = nullptr;
    const CSysTreeView* m_control = nullptr;
    int m_reportDepth = 0;
    // One bit per item, by the control's key: opened.
    std::vector<std::uint64_t> m_opened;
    // The change being reported: below an item not opened (then whether it had children before
    // it), passed on as rows, or within the layout change of rows being added.
    enum class Change { Hidden, Rows, Quiet };
    Change m_change = Change::Hidden;
    bool m_hadChildren = false;
    bool m_adding = false;
    bool m_layoutChanging = false;
    // An item not opened whose hasChildren() has changed and is not passed on yet.
    HTREEITEM m_childrenChanged = nullptr;
    std::vector<QImage> m_images;
    mutable std::vector<QPixmap> m_pixmaps;
    mutable std::vector<QIcon> m_icons;
    mutable qreal m_pixmapRatio = 0;
    qreal m_devicePixelRatio = 1;
    bool m_darkGround = false;
};
