#include "platform/xmldom/DomBuilder.h"

void CDomBuilder::NoteXmlDeclaration(const XML_Char* version, const XML_Char* encoding, int standalone)
{
    // A text declaration (of an external entity) has no version; only the document's counts.
    if (!version) return;
    DocumentProlog& prolog = m_store.Prolog();
    prolog.hasXmlDeclaration = true;
    prolog.version = version;
    prolog.encoding = encoding ? encoding : "";
    prolog.standalone = standalone;
}

void CDomBuilder::NoteDocumentType(const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId)
{
    DocumentProlog& prolog = m_store.Prolog();
    prolog.hasDocumentType = true;
    prolog.documentTypeName = name ? name : "";
    prolog.systemId = systemId ? systemId : "";
    prolog.publicId = publicId ? publicId : "";
    // The DOCTYPE comes before the document element, so the open frame is the document's.
    prolog.nodeBeforeDocumentType = m_pass.frames.Empty() ? kNoIndex : m_pass.frames.Back().lastChild;
}
