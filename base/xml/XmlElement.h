#pragma once
// A read-only wrapper over one element of a parsed document: a TinyXML
// element (children: its child elements) or a RapidXml node (children: every
// child node, text runs included). The whole tree is wrapped when the
// document is made; an element lives as long as its document.
#include <vector>

#include "base/core/String.h"
#include "platform/os/OSTypes.h"

class TiXmlElement;
namespace rapidxml {
template <class Ch>
class xml_node;
}

class XmlElement {
public:
    explicit XmlElement(rapidxml::xml_node<char>* node);
    explicit XmlElement(TiXmlElement* element);
    // An element without content (a document without any element).
    XmlElement();
    virtual ~XmlElement();
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    // "" for a nameless node (a text run).
    virtual const char* GetName() const;
    virtual void SetName(const char* name);  // read-only tree: does nothing
    // TinyXML: the element's text or null; RapidXml: the node's value or "".
    virtual const char* GetValue() const;
    virtual void SetValue(const char* value);  // read-only tree: does nothing
    virtual u32 GetNumChildren() const;
    // Null for an index at or beyond the count.
    virtual XmlElement* GetChild(u32 index) const;
    // The n-th child (from 0) with exactly this name; null when there are fewer.
    virtual XmlElement* GetChild(const char* name, int n) const;
    virtual u32 GetNumAttributes() const;
    // "" when there are fewer attributes.
    virtual String GetAttributeName(u32 index) const;
    virtual bool HasAttribute(const char* name) const;
    // "" when absent.
    virtual const char* GetAttributeValue(const char* name) const;
    // Counted from 1 (TinyXML, tabs of 2 columns); 0 for RapidXml nodes.
    virtual int GetRow() const;
    virtual int GetColumn() const;

private:
    rapidxml::xml_node<char>* rapidNode;
    TiXmlElement* tinyElement;
    std::vector<XmlElement*> children;
    u32 numAttributes;
};
