#include "base/xml/XmlDocument.h"

#include <bit>

#include <rapidxml.hpp>
#include <tinyxml.h>

#include "base/memory/ScratchArena.h"
#include "base/xml/RapidPool.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlNesting.h"

namespace {

void DeleteArray(void* text) { delete[] static_cast<char*>(text); }

// The most a node's wrapper takes: the element (a pool element rounds up to
// a power of two), its pointer in the parent's list, that list's own block.
constexpr u64 kWrapperBytes = std::bit_ceil(sizeof(XmlElement) + 4) + 64;

// Every node under the document, walked without recursion.
u64 CountRapidNodes(const rapidxml::xml_node<char>& document) {
    u64 count = 0;
    const rapidxml::xml_node<char>* node = document.first_node();
    while (node != nullptr) {
        ++count;
        if (const rapidxml::xml_node<char>* child = node->first_node()) {
            node = child;
            continue;
        }
        while (node != nullptr && node != &document && node->next_sibling() == nullptr) node = node->parent();
        node = node != nullptr && node != &document ? node->next_sibling() : nullptr;
    }
    return count;
}

}  // namespace

XmlDocument::XmlDocument(char* ownedText) : XmlDocument(ownedText, &DeleteArray) {}

XmlDocument::XmlDocument(char* ownedText, void (*release)(void*))
    : rapidDocument(new rapidxml::xml_document<char>()),
      text(ownedText),
      freeText(release),
      tinyDocument(nullptr),
      root(nullptr),
      parseError(false) {
    RapidPool::Install(*rapidDocument);
    if (text != nullptr && !XmlNesting::WithinDepth(text)) {
        parseError = true;  // refused before the parser recurses into it
    } else if (text != nullptr) {
        try {
            rapidDocument->parse<0>(text);
            // The wrappers below are made the ordinary way: a tree whose
            // wrappers the default heap cannot spare is refused first.
            if (!ScratchArena::DefaultHeapHasRoom(CountRapidNodes(*rapidDocument) * kWrapperBytes)) {
                throw rapidxml::parse_error("out of memory", nullptr);
            }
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
