#pragma once
// One language of the localisation database ("l" of "languages").
#include "base/core/Object.h"
#include "base/core/String.h"

class XmlElement;

namespace CData {

class LanguageInfo : public Object {
public:
    // Reads "name" and "master" (exactly "true"); always true.
    bool Load(XmlElement* element);

    String name;
    bool master = false;  // the language of the global file; never chosen by name
};

}  // namespace CData
