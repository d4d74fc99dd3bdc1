#pragma once
// A parsed XML document and its wrapper tree. Fast mode parses a text in
// place with RapidXml (the document owns the text); slow mode wraps a TinyXML
// document. The RapidXml node pool lives on the heap, so a document never
// takes 64 KB of a (worker) thread's stack.
#include <memory>

#include "base/xml/XmlElement.h"

class TiXmlDocument;
namespace rapidxml {
template <class Ch>
class xml_document;
}

class XmlDocument {
public:
    // Parses text (array new, NUL-terminated) in place and takes ownership of
    // it. Parsing stops at the first error; such a document is empty. A text
    // nesting elements deeper than XmlNesting::kMaxDepth (256) is an error
    // before it is parsed.
    explicit XmlDocument(char* text);
    // The same over a text that freeText releases.
    XmlDocument(char* text, void (*freeText)(void*));
    // Takes ownership of a parsed TinyXML document.
    explicit XmlDocument(TiXmlDocument* document);
    virtual ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Never null: a document without elements has an empty root element.
    XmlElement* GetRootElement() const;
    // True when the parser stopped at an error. A slow-mode document keeps
    // what was built before the error; a fast-mode one is empty.
    bool HasParseError() const { return parseError; }

private:
    std::unique_ptr<rapidxml::xml_document<char>> rapidDocument;
    char* text;
    void (*freeText)(void*);
    TiXmlDocument* tinyDocument;
    XmlElement* root;
    bool parseError;
};
