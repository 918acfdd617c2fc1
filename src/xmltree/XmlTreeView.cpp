#include "xmltree/XmlTreeView.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/files/Files.h"
#include "stream/FileStream.h"

IMPLEMENT_DYNCREATE(CXmlTreeView, CTreeView)

BEGIN_MESSAGE_MAP(CXmlTreeView, CTreeView)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_DELETEITEMW, OnDeleteItem)
END_MESSAGE_MAP()

namespace {

constexpr UINT kItemMask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
constexpr UINT kMessageBoxType = MB_OK | MB_ICONEXCLAMATION;
constexpr const WCHAR* kErrorCaption = u"Error Loading XML";
constexpr DWORD kTreeStyles = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
constexpr UINT kNodeImagesBitmap = 130;
constexpr int kNodeImageWidth = 16;
constexpr int kNodeImageGrowth = 4;
constexpr COLORREF kNodeImageMask = 0x00FFFFFF;


// The streams of every load stay open for the run, so that no one can write a file while it is
// shown; they are kept here rather than lost. The list is never destroyed, so it still holds
// them while the process exits (a list destroyed at exit would leave them unreachable).
std::vector<ComPtr<CFileStream>>& HeldStreams()
{
    static auto* streams = new std::vector<ComPtr<CFileStream>>;
    return *streams;
}

// How much of the shown document is copied per read when it is written out.
constexpr ULONG kCopyChunk = 1u << 20;

}  // namespace

BOOL CXmlTreeView::LoadXmlFile(const CString& path)
{
    ShowNoDocument();

    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return FALSE;

    ComPtr<IXMLDOMDocument> document;
    CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IXMLDOMDocument,
                     document.ReleaseAndGetVoidAddress());
    if (!document) return FALSE;

    // The options are reported as off; the component never reads external entities either way.
    ComPtr<IObjectSafety> safety;
    if (SUCCEEDED(document.As(safety))) {
        DWORD supported = 0;
        DWORD enabled = 0;
        safety->GetInterfaceSafetyOptions(IID_IXMLDOMDocument, &supported, &enabled);
        safety->SetInterfaceSafetyOptions(IID_IXMLDOMDocument, supported, 0);
    }

    document->put_async(VARIANT_FALSE);

    ComPtr<CFileStream> stream = AdoptRef(new (std::nothrow) CFileStream);
    if (!stream) return FALSE;
    HeldStreams().push_back(stream);
    stream->Open(path);

    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream.Get();
    VARIANT_BOOL isSuccessful = VARIANT_FALSE;
    if (FAILED(document->load(source, &isSuccessful))) return FALSE;

    if (isSuccessful != 0) {
        ComPtr<IXMLDOMElement> element;
        if (FAILED(document->get_documentElement(element.ReleaseAndGetAddressOf())) || !element) {
            MessageBox(u"Empty document!", kErrorCaption, kMessageBoxType);
            return FALSE;
        }
        Bstr name;
        m_fillFailure = S_OK;
        if (FAILED(element->get_nodeName(name.ReleaseAndGetAddressOf()))) NoteFillFailure(E_OUTOFMEMORY);
        const CString label(name.View());
        HTREEITEM root = InsertNodeItem(element.Get(), label, kDocumentElementImage, kDocumentElementImage, TVI_ROOT,
                                        TVI_LAST);
        if (!root) {
            // Not even the root could be made: there is nothing to show.
            ReportIncompleteFill(nullptr);
            return FALSE;
        }
        SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        m_documentStream = stream;
        // The root's own item may have gone wrong where no fill reports it (its label, its placeholder).
        if (FAILED(m_fillFailure)) ReportIncompleteFill(root);
        return TRUE;
    }

    ComPtr<IXMLDOMParseError> error;
    document->get_parseError(error.ReleaseAndGetAddressOf());
    LONG code = 0;
    LONG line = 0;
    LONG position = 0;
    Bstr reason;
    if (error) {
        error->get_errorCode(&code);
        error->get_line(&line);
        error->get_linepos(&position);
        error->get_reason(reason.ReleaseAndGetAddressOf());
    }
    CString message;
    message.Format(u"Error 0x%.8X on line %d, position %d\r\nReason: %s", code, line, position, reason.Get());
    MessageBox(message, kErrorCaption, kMessageBoxType);
    return FALSE;
}

BOOL CXmlTreeView::HasDocument() const { return m_documentStream && GetTreeCtrl().GetRootItem() ? TRUE : FALSE; }

void CXmlTreeView::ShowNoDocument()
{
    m_documentStream.Reset();
    SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

FileHold CXmlTreeView::FindHeldFile(const CString& path) const
{
    // Opened for nothing but its identity, sharing everything, so no holder refuses it.
    HANDLE file = CreateFileW(path.GetString(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileHold::NotHeld;
    FILE_ID_INFO identity{};
    const BOOL known = GetFileInformationByHandleEx(file, FileIdInfo, &identity, sizeof(identity));
    CloseHandle(file);
    if (!known) return FileHold::NotHeld;
    if (m_documentStream && m_documentStream->IsFile(identity)) return FileHold::ShownDocument;
    for (const ComPtr<CFileStream>& stream : HeldStreams())
        if (stream->IsFile(identity)) return FileHold::OtherLoad;
    return FileHold::NotHeld;
}

BOOL CXmlTreeView::WriteDocument(CArchive& archive) const
{
    if (!HasDocument()) {
        archive.SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Exactly the bytes that the load read: a file that has grown since is copied as loaded, one
    // that has shrunk cannot be.
    const ULONGLONG size = m_documentStream->GetBytesRead();
    std::vector<char> buffer(static_cast<std::size_t>(std::min<ULONGLONG>(size, kCopyChunk)));
    for (ULONGLONG offset = 0; offset < size;) {
        const ULONG wanted = static_cast<ULONG>(std::min<ULONGLONG>(size - offset, kCopyChunk));
        ULONG read = 0;
        if (m_documentStream->ReadAt(offset, buffer.data(), wanted, &read) != S_OK) {
            archive.SetError(ERROR_READ_FAULT);
            return FALSE;
        }
        archive.Write(buffer.data(), read);
        offset += read;
    }
    return TRUE;
}

HTREEITEM CXmlTreeView::InsertNodeItem(IXMLDOMNode* node, const CString& label, int image, int selectedImage,
                                       HTREEITEM parent, HTREEITEM insertAfter)
{
    const CTreeCtrl tree = GetTreeCtrl();
    HTREEITEM item = tree.InsertItem(kItemMask, label, image, selectedImage, 0, 0, 0, parent, insertAfter);
    // The control refuses an item under a live parent only when memory runs short.
    if (!item) {
        NoteFillFailure(E_OUTOFMEMORY);
        return nullptr;
    }
    // The item keeps its own reference to the node until OnDeleteItem gives it back.
    tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(ComPtr<IXMLDOMNode>(node).Detach()));

    VARIANT_BOOL hasChildren = VARIANT_FALSE;
    if (const HRESULT status = node->hasChildNodes(&hasChildren); FAILED(status)) NoteFillFailure(status);
    if (hasChildren != 0) {
        HTREEITEM placeholder = tree.InsertItem(kItemMask, u"", image, selectedImage, 0, 0, 0, item, TVI_LAST);
        if (placeholder) tree.SetItemData(placeholder, 0);
        else NoteFillFailure(E_OUTOFMEMORY);
    }
    return item;
}

BOOL CXmlTreeView::InsertSiblingItems(IXMLDOMNode* node, HTREEITEM parent)
{
    ComPtr<IXMLDOMNode> current(node);
    while (current) {
        Bstr kind;
        if (const HRESULT status = current->get_nodeTypeString(kind.ReleaseAndGetAddressOf()); FAILED(status))
            NoteFillFailure(status);
        Bstr label;
        HRESULT labelStatus = S_OK;
        if (kind.View() == u"element") {
            labelStatus = current->get_nodeName(label.ReleaseAndGetAddressOf());
            HTREEITEM item = InsertNodeItem(current.Get(), CString(label.View()), kElementImage, kElementImage, parent,
                                            TVI_LAST);
            InsertAttributeItems(current.Get(), item);
        } else if (kind.View() == u"text") {
            labelStatus = current->get_text(label.ReleaseAndGetAddressOf());
            InsertNodeItem(current.Get(), CString(label.View()), kTextImage, kTextImage, parent, TVI_LAST);
        } else if (kind.View() == u"comment") {
            labelStatus = current->get_nodeName(label.ReleaseAndGetAddressOf());
            InsertNodeItem(current.Get(), CString(label.View()), kCommentImage, kCommentImage, parent, TVI_LAST);
        } else {
            labelStatus = current->get_nodeName(label.ReleaseAndGetAddressOf());
            InsertNodeItem(current.Get(), CString(label.View()), kOtherNodeImage, kOtherNodeImage, parent, TVI_LAST);
        }
        if (FAILED(labelStatus)) NoteFillFailure(labelStatus);

        ComPtr<IXMLDOMNode> next;
        if (const HRESULT status = current->get_nextSibling(next.ReleaseAndGetAddressOf()); FAILED(status)) {
            NoteFillFailure(status);
            break;
        }
        current = std::move(next);
    }
    return TRUE;
}

BOOL CXmlTreeView::InsertAttributeItems(IXMLDOMNode* element, HTREEITEM elementItem)
{
    // An element the control refused has no item to hold its attributes.
    if (!elementItem) return TRUE;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (const HRESULT status = element->get_attributes(attributes.ReleaseAndGetAddressOf()); FAILED(status)) {
        NoteFillFailure(status);
        return TRUE;
    }
    if (!attributes) return TRUE;
    LONG length = 0;
    if (const HRESULT status = attributes->get_length(&length); FAILED(status)) NoteFillFailure(status);
    for (LONG index = 0; index < length; ++index) {
        ComPtr<IXMLDOMNode> attribute;
        if (const HRESULT status = attributes->get_item(index, attribute.ReleaseAndGetAddressOf()); FAILED(status))
            NoteFillFailure(status);
        if (!attribute) continue;
        Bstr name;
        if (const HRESULT status = attribute->get_nodeName(name.ReleaseAndGetAddressOf()); FAILED(status))
            NoteFillFailure(status);
        InsertNodeItem(attribute.Get(), CString(name.View()), kAttributeImage, kAttributeImage, elementItem, TVI_LAST);
    }
    return TRUE;
}

void CXmlTreeView::OnItemExpanding(NMHDR* notification, LRESULT* result)
{
    const auto* treeNotification = reinterpret_cast<const NMTREEVIEWW*>(notification);
    const CTreeCtrl tree = GetTreeCtrl();
    HTREEITEM item = treeNotification->itemNew.hItem;
    auto* node = reinterpret_cast<IXMLDOMNode*>(tree.GetItemData(item));
    *result = 0;

    BeginWaitCursor();
    if (treeNotification->action == TVE_EXPAND) {
        HTREEITEM firstChild = tree.GetChildItem(item);
        if (firstChild && tree.GetItemData(firstChild) == 0) {
            tree.DeleteItem(firstChild);
            ComPtr<IXMLDOMNode> firstNode;
            if (node) {
                const HRESULT status = node->get_firstChild(firstNode.ReleaseAndGetAddressOf());
                if (FAILED(status)) NoteFillFailure(status);
                else if (firstNode) InsertSiblingItems(firstNode.Get(), item);
            }
        }
        if (FAILED(m_fillFailure)) ReportIncompleteFill(item);
    }
    EndWaitCursor();
}

void CXmlTreeView::NoteFillFailure(HRESULT failure)
{
    // A shortage of memory is what spoils a fill; any other failed call ends its part of the
    // walk quietly, as the walk is defined (a failed nextSibling is the end of the siblings).
    if (failure == E_OUTOFMEMORY) m_fillFailure = failure;
}

void CXmlTreeView::ReportIncompleteFill(HTREEITEM item)
{
    m_fillFailure = S_OK;
    CString where;
    // The label itself may be what memory could not hold.
    if (CString label; item && GetTreeCtrl().GetItemText(item, label))
        where.Format(u" below \u201C%s\u201D", label.GetString());
    CString message;
    message.Format(u"The tree is incomplete: there was not enough memory to show every item%s.", where.GetString());
    MessageBox(message, kErrorCaption, kMessageBoxType);
}

void CXmlTreeView::OnDeleteItem(NMHDR* notification, LRESULT* result)
{
    const auto* treeNotification = reinterpret_cast<const NMTREEVIEWW*>(notification);
    AdoptRef(reinterpret_cast<IXMLDOMNode*>(treeNotification->itemOld.lParam));
    *result = 0;
}

BOOL CXmlTreeView::PreCreateWindow(CREATESTRUCTW& create)
{
    create.style |= static_cast<LONG>(kTreeStyles);
    return CTreeView::PreCreateWindow(create);
}

void CXmlTreeView::OnInitialUpdate()
{
    CTreeView::OnInitialUpdate();
    m_nodeImages.DeleteImageList();
    m_nodeImages.Create(kNodeImagesBitmap, kNodeImageWidth, kNodeImageGrowth, kNodeImageMask);
    SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_nodeImages.GetSafeHandle()));
}

void CXmlTreeView::OnDraw(CDC*) {}
