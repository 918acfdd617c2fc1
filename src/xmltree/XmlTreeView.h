// CXmlTreeView: the tree view that shows an XML document. A load parses the whole file into a
// DOM document and makes the root item; each item's children are made when it is first
// expanded. Every item made from a node holds one reference to that node in its data word, given
// back when the item is deleted; a placeholder item (empty label, data word 0) stands for
// children that are not made yet.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/framework/Archive.h"
#include "platform/framework/ImageList.h"
#include "platform/framework/TreeView.h"
#include "platform/xmldom/XmlDom.h"
#include "stream/FileStream.h"

// How a file stands to the loads of this run: not held by any, the file of the document shown,
// or held by an earlier load (every load keeps its file open, shared for reading only, for the run).
enum class FileHold { NotHeld, ShownDocument, OtherLoad };

class CXmlTreeView : public CTreeView {
    DECLARE_DYNCREATE(CXmlTreeView)

public:
    CXmlTreeView() = default;
    // The node image list goes with the view.
    ~CXmlTreeView() override = default;

    // Adds the tree styles (buttons, lines, lines at the root, selection always shown).
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;
    // Gives the tree a freshly made node image list each time a document is shown.
    void OnInitialUpdate() override;
    // The tree control draws itself.
    void OnDraw(CDC* dc) override;

    // Empties the tree, then loads the file at `path`: TRUE when its document element stands in
    // the tree as the root item, expanded and selected; FALSE after any failure, with a message
    // box for a file that is not well-formed or has no document element.
    BOOL LoadXmlFile(const CString& path);

    // TRUE while the tree shows a document that a load made: after a successful LoadXmlFile,
    // until the next load, ShowNoDocument, or the root item goes.
    BOOL HasDocument() const;
    // Empties the tree: the view shows no document.
    void ShowNoDocument();
    // How the file at `path` stands to this run's loads, by the file's identity (a second name of
    // a file, a link, is the same file). NotHeld also when it cannot be opened to be told apart.
    FileHold FindHeldFile(const CString& path) const;
    // Writes the bytes of the document shown, exactly as its load read them, to `archive`, read
    // again from the file that the load holds (so a file replaced under its name since is still
    // copied as it was loaded). FALSE, with the archive failed and the reason in it, when no
    // document is shown or the held file no longer gives those bytes.
    BOOL WriteDocument(CArchive& archive) const;

    // Makes an item for `node` (never null) holding a reference to it, with a placeholder item
    // below it when the node has child nodes. Returns the item, or null when the control refuses it.
    // A shortage while items are made (a refused insert, a node that cannot give its kind, label,
    // children or siblings for want of memory) is kept, and the fill it spoils reports it (below).
    HTREEITEM InsertNodeItem(IXMLDOMNode* node, const CString& label, int image, int selectedImage, HTREEITEM parent,
                             HTREEITEM insertAfter);
    // Makes the items of `node` and of all its following siblings under `parent`; always TRUE.
    BOOL InsertSiblingItems(IXMLDOMNode* node, HTREEITEM parent);
    // Makes the items of an element's attributes under its item; always TRUE.
    BOOL InsertAttributeItems(IXMLDOMNode* element, HTREEITEM elementItem);

protected:
    // Fills an item with its child nodes the first time it is expanded. A fill that could not
    // make every item (memory ran short, most likely) shows a message box saying that the tree is
    // incomplete below that item and why; the items made so far stay.
    void OnItemExpanding(NMHDR* notification, LRESULT* result);
    // Gives back the node reference of an item that goes.
    void OnDeleteItem(NMHDR* notification, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    // Keeps a shortage of memory met by the fill under way.
    void NoteFillFailure(HRESULT failure);
    // Shows the box for a fill below `item` that failed, and forgets the failure.
    void ReportIncompleteFill(HTREEITEM item);

    CImageList m_nodeImages;
    HRESULT m_fillFailure = S_OK;
    // The stream of the load whose document is shown; empty when none is.
    ComPtr<CFileStream> m_documentStream;
};

// The node images of the view's image list, one per kind of item.
enum NodeImage : int {
    kDocumentElementImage = 0,
    kElementImage = 1,
    kTextImage = 2,
    kOtherNodeImage = 3,
    kAttributeImage = 4,
    kCommentImage = 5,
};
