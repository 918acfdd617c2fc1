/*
 * Asks a node for its own CDomNode and copies out where it points, without the handle's `via`.
 */
#include "platform/xmldom/DomPlace.h"

bool GetDomPlace(IXMLDOMNode* node, DomPlace& place)
{
    if (!node) return false;
    void* object = nullptr;
    if (node->QueryInterface(IID_DomNodeObject, &object) != S_OK || !object) return false;
    auto* domNode = static_cast<CDomNode*>(object);
    const DomNodeHandle handle = domNode->Place();
    place = DomPlace{handle.store, handle.form, handle.index};
    // Drops only the reference QueryInterface added.
    domNode->Release();
    return true;
}
