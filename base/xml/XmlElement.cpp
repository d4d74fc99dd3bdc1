/*
 * Gives TinyXML and RapidXml elements one read-only interface. Constructing a wrapper also builds
 * the wrappers for the whole subtree below it, and each parent owns its children. At most one of
 * the two parser pointers is set and the accessors branch on it; with neither set the element is
 * empty. Names and values are handed out as the parser's own pointers, so they hold only while the
 * parser's document lives.
 */
#include "base/xml/XmlElement.h"

#include <cstring>

#include <rapidxml.hpp>
#include <tinyxml.h>

XmlElement::XmlElement() : rapidNode(nullptr), tinyElement(nullptr), numAttributes(0) {}

XmlElement::XmlElement(rapidxml::xml_node<char>* node) : rapidNode(node), tinyElement(nullptr), numAttributes(0) {
    if (node == nullptr) return;
    u32 count = 0;
    for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling()) ++count;
    // Counted beforehand so that the list does not regrow while it fills.
    children.reserve(count);
    // Unlike the TinyXML walk below, first_node also yields data nodes, so text inside an element
    // becomes a child with an empty name and shifts the indexes.
    for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        children.push_back(new XmlElement(child));
    }
    for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) ++numAttributes;
}

XmlElement::XmlElement(TiXmlElement* element) : rapidNode(nullptr), tinyElement(element), numAttributes(0) {
    if (element == nullptr) return;
    u32 count = 0;
    for (auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) ++count;
    children.reserve(count);
    for (auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        children.push_back(new XmlElement(child));
    }
    for (auto* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++numAttributes;
}

XmlElement::~XmlElement() {
    // Without recursion and without asking for memory (the slow reader tears
    // its trial tree down on a scratch arena that may have none left): the
    // walk goes down through each element's last child and deletes leaves.
    // While it is below an element, that element's last slot holds the
    // element above it instead of the child the walk went into.
    XmlElement* above = nullptr;
    XmlElement* at = this;
    for (;;) {
        if (!at->children.empty()) {
            XmlElement* below = at->children.back();
            // For a root R with children A and B, B's slot takes null (nothing is above R) and the
            // walk enters B. B is a leaf, so the walk returns to R, reads null back, pops the slot
            // and deletes B. A goes the same way, and then R is empty.
            at->children.back() = above;
            above = at;
            at = below;
            continue;
        }
        // The starting element is not deleted here, since its own destructor is what is running.
        if (at == this) break;
        XmlElement* leaf = at;
        at = above;
        // Read before the pop, because this slot is the only record of the way further up.
        above = at->children.back();
        at->children.pop_back();
        delete leaf;  // without children: its own walk ends at once
    }
}

const char* XmlElement::GetName() const {
    if (tinyElement != nullptr) return tinyElement->Value();
    if (rapidNode != nullptr && rapidNode->name() != nullptr) return rapidNode->name();
    return "";
}

void XmlElement::SetName(const char*) {}

const char* XmlElement::GetValue() const {
    if (tinyElement != nullptr) return tinyElement->GetText();
    if (rapidNode != nullptr && rapidNode->value() != nullptr) return rapidNode->value();
    return "";
}

void XmlElement::SetValue(const char*) {}

u32 XmlElement::GetNumChildren() const { return u32(children.size()); }

XmlElement* XmlElement::GetChild(u32 index) const { return index < children.size() ? children[index] : nullptr; }

XmlElement* XmlElement::GetChild(const char* name, int n) const {
    if (name == nullptr || n < 0) return nullptr;
    for (XmlElement* child : children) {
        if (std::strcmp(child->GetName(), name) == 0) {
            if (n == 0) return child;
            // n counts only the matching children: among a, b, a, asking for "a" with n = 1
            // returns the third.
            --n;
        }
    }
    return nullptr;
}

u32 XmlElement::GetNumAttributes() const { return numAttributes; }

String XmlElement::GetAttributeName(u32 index) const {
    String result("");
    if (tinyElement != nullptr) {
        const TiXmlAttribute* a = tinyElement->FirstAttribute();
        for (u32 i = 0; a != nullptr && i < index; ++i) a = a->Next();
        // An index past the last attribute leaves a null, and the result stays empty.
        if (a != nullptr) result.CopyFrom(a->Name());
    } else if (rapidNode != nullptr) {
        auto* a = rapidNode->first_attribute();
        for (u32 i = 0; a != nullptr && i < index; ++i) a = a->next_attribute();
        if (a != nullptr) result.CopyFrom(a->name());
    }
    return result;
}

bool XmlElement::HasAttribute(const char* name) const {
    if (name == nullptr) return false;
    if (tinyElement != nullptr) return tinyElement->Attribute(name) != nullptr;
    // The final true asks RapidXml for a case-sensitive match.
    if (rapidNode != nullptr) return rapidNode->first_attribute(name, std::strlen(name), true) != nullptr;
    return false;
}

const char* XmlElement::GetAttributeValue(const char* name) const {
    if (name == nullptr) return "";
    if (tinyElement != nullptr) {
        const char* value = tinyElement->Attribute(name);
        // A missing attribute reads the same as an empty one; HasAttribute tells them apart.
        return value != nullptr ? value : "";
    }
    if (rapidNode != nullptr) {
        auto* a = rapidNode->first_attribute(name, std::strlen(name), true);
        if (a != nullptr && a->value() != nullptr) return a->value();
    }
    return "";
}

// RapidXml nodes keep no row or column, so fast-mode elements report 0.
int XmlElement::GetRow() const { return tinyElement != nullptr ? tinyElement->Row() : 0; }

int XmlElement::GetColumn() const { return tinyElement != nullptr ? tinyElement->Column() : 0; }
