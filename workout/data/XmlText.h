#pragma once
// An element's text for the data records: the DOM reader gives null for an
// element without text, the in-place reader "".
#include "base/xml/XmlElement.h"

namespace CData {

inline const char* XmlText(const XmlElement* element) {
    const char* text = element != nullptr ? element->GetValue() : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace CData
