#pragma once
// Parses an XML text the way the catalogue reads its files (the DOM reader),
// or the way the localisation database does (in place).
#include <cstring>
#include <memory>

#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"

namespace workout_test {

inline std::unique_ptr<XmlDocument> ParseXml(const char* text) {
    XmlReader reader;
    return std::unique_ptr<XmlDocument>(reader.Read(text));
}

inline std::unique_ptr<XmlDocument> ParseXmlInPlace(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return std::make_unique<XmlDocument>(copy);
}

}  // namespace workout_test
