// CQtTreeModel: the items of a tree control as a Qt item model. It reads the control and listens
// to it as its observer, so it holds no copy of the tree: a row's internal pointer is the item's
// handle. Rows arrive in the batches that the control reports, one begin/end pair per range.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <vector>

#include "platform/treectrl/TreeObserver.h"
#include "platform/win/WinUser.h"

class CTreeControl;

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
    const CTreeControl* Control() const;
    // True while the control is reporting a change: nothing may send it a message then.
    bool IsInReport() const { return m_reportDepth > 0; }

    // The item of an index (null for the invisible root), and back.
    HTREEITEM ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(HTREEITEM item) const;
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
    // The control expanded or collapsed an item.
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

    HWND m_tree = nullptr;
    const CTreeControl* m_control = nullptr;
    int m_reportDepth = 0;
    std::vector<QImage> m_images;
    mutable std::vector<QPixmap> m_pixmaps;
    mutable std::vector<QIcon> m_icons;
    mutable qreal m_pixmapRatio = 0;
    qreal m_devicePixelRatio = 1;
    bool m_darkGround = false;
};
