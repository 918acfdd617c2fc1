// What a presentation backend hears from a tree control, so that it can render without polling.
//
// Reports come synchronously, on the user-interface thread, while the control handles a message.
// `parent` is null for the top level. Changes of rows come in pairs that bracket the change the
// way a Qt model's begin/end calls do: between OnItemsInserting and OnItemsInserted the control's
// read access (CSysTreeView::ChildCount, ChildAt, ...) still answers without the new rows, after
// it with them; between OnItemsRemoving and OnItemsRemoved the rows are going (read nothing then).
//
// Batching: appends under one parent are gathered into one range, and items inserted below a row
// that is not reported yet come with it, unreported. The range is reported before any other
// report and at the latest when the outermost message to the control returns. Changes to rows not
// reported yet are not reported either: the backend reads them when the rows arrive.
//
// An observer reads the control inside a report but never sends it a message from there.
#pragma once

#include "platform/treectrl/CommCtrl.h"

struct ITreeObserver {
    virtual ~ITreeObserver() = default;

    // Rows [firstRow, firstRow + count) of `parent` are about to appear / have appeared.
    virtual void OnItemsInserting(HTREEITEM parent, int firstRow, int count) = 0;
    virtual void OnItemsInserted(HTREEITEM parent, int firstRow, int count) = 0;
    // Rows [firstRow, firstRow + count) of `parent`, each with its subtree, are about to go /
    // have gone. Deleting every item reports the whole top level as one range.
    virtual void OnItemsRemoving(HTREEITEM parent, int firstRow, int count) = 0;
    virtual void OnItemsRemoved(HTREEITEM parent, int firstRow, int count) = 0;
    // The item's label, image, selected image or state changed (its data word is not reported).
    virtual void OnItemChanged(HTREEITEM item) = 0;
    // The item was expanded or collapsed (TVIS_EXPANDED changed).
    virtual void OnItemExpandedChanged(HTREEITEM item, bool expanded) = 0;
    // The selected item changed; either may be null, and `previous` may be deleted already when
    // the selected item was deleted.
    virtual void OnSelectionChanged(HTREEITEM previous, HTREEITEM current) = 0;
    // TVM_SETIMAGELIST stored another normal image list (the control does not own it).
    virtual void OnImageListChanged(HIMAGELIST imageList) = 0;
    // The window is being destroyed: every item is gone and no further report comes.
    virtual void OnControlDestroyed() = 0;
};
