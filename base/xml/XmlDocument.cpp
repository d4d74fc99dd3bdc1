#include "base/xml/XmlDocument.h"

#include <rapidxml.hpp>
#include <tinyxml.h>

#include "base/xml/XmlNesting.h"

namespace {

void DeleteArray(void* text) { delete[] static_cast<char*>(text); }

}  // namespace

XmlDocument::XmlDocument(char* ownedText) : XmlDocument(ownedText, &DeleteArray) {}

XmlDocument::XmlDocument(char* ownedText, void (*release)(void*))
    : rapidDocument(new rapidxml::xml_document<char>()),
      text(ownedText),
      freeText(release),
      tinyDocument(nullptr),
      root(nullptr),
      parseError(false) {
    if (text != nullptr && !XmlNesting::WithinDepth(text)) {
        parseError = true;  // refused before the parser recurses into it
    } else if (text != nullptr) {
        try {
            rapidDocument->parse<0>(text);
        } catch (const rapidxml::parse_error&) {
            // Stop at the first error; what was built is not trusted.
            rapidDocument->clear();
            parseError = true;
        }
    }
    rapidxml::xml_node<char>* first = rapidDocument->first_node();
    root = first != nullptr ? new XmlElement(first) : new XmlElement();
}

XmlDocument::XmlDocument(TiXmlDocument* document)
    : text(nullptr),
      freeText(nullptr),
      tinyDocument(document),
      root(nullptr),
      parseError(document != nullptr && document->Error()) {
    TiXmlElement* first = document != nullptr ? document->FirstChildElement() : nullptr;
    root = first != nullptr ? new XmlElement(first) : new XmlElement();
}

XmlDocument::~XmlDocument() {
    delete root;
    delete tinyDocument;
    if (rapidDocument) rapidDocument->clear();
    if (text != nullptr && freeText != nullptr) freeText(text);
}

XmlElement* XmlDocument::GetRootElement() const { return root; }
