/*
 * Copies a language's name and master flag from its element, which must not be null.
 */
#include "workout/data/LanguageInfo.h"

#include <cstring>

#include "base/xml/XmlElement.h"

namespace CData {

bool LanguageInfo::Load(XmlElement* element) {
    name = element->GetAttributeValue("name");
    master = std::strcmp(element->GetAttributeValue("master"), "true") == 0;
    return true;
}

}  // namespace CData
