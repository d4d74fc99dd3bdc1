/*
 * Turns the root element of a class definition into a class record. Load first has the mandatory
 * attributes checked, then walks the child elements and skips those it does not know. Repeated
 * children are applied in order, so the later one usually wins.
 */
#include "workout/data/ClassInfo.h"

#include <cstring>

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/NumberReader.h"
#include "workout/data/XmlText.h"

namespace CData {

const String ClassInfo::s_Filename("cl_definition.xml");

// Both attributes are tested before returning, so the text names each missing one. Presence is
// enough; the values are not looked at.
bool ClassInfo::CheckMandatoryAttributes(XmlElement* root) const {
    String diagnostics;  // collected for a debugger; nothing shows it
    bool ok = true;
    if (!root->HasAttribute("classID")) {
        diagnostics.Append("Workout is missing the mandatory attribute 'classID'\n");
        ok = false;
    }
    if (!root->HasAttribute("priority")) {
        diagnostics.Append("Workout is missing the mandatory attribute 'priority'\n");
        ok = false;
    }
    return ok;
}

bool ClassInfo::Load(XmlElement* root) {
    if (root == nullptr || !CheckMandatoryAttributes(root)) return false;
    classID = root->GetAttributeValue("classID");
    priority = NumberReader::AtoI(root->GetAttributeValue("priority"));
    static const char* const kColors[] = {"red", "yellow", "blue", "green"};
    const u32 count = root->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        const XmlElement* child = root->GetChild(i);
        if (child == nullptr) continue;
        const char* name = child->GetName();
        if (std::strcmp(name, "Character") == 0) {
            character = XmlText(child);
        } else if (std::strcmp(name, "Environment") == 0) {
            environment = XmlText(child);
        } else if (std::strcmp(name, "Music") == 0) {
            music = XmlText(child);
        } else if (std::strcmp(name, "HideShoes") == 0) {
            // Any text other than "true", in whatever case, sets false, even after an earlier
            // true.
            hideShoes = String(XmlText(child)).CompareNoCase("true") == 0;
        } else if (std::strcmp(name, "ColorScheme") == 0) {
            const String word(XmlText(child));
            // The index must follow the ColorScheme enum: "Blue" matches kColors[2] and gives
            // COLOR_BLUE.
            for (int c = 0; c < 4; ++c) {
                if (word.CompareNoCase(kColors[c]) == 0) colorScheme = c;
            }  // another word leaves the scheme as it was
        } else if (std::strcmp(name, "ContainsClasses") == 0) {
            // The element's presence is the flag; its text is not read, so even "false" inside
            // sets it.
            containsClasses = true;
        } else if (std::strcmp(name, "ContainsFitnessTests") == 0) {
            containsFitnessTests = true;
        }
    }
    return true;
}

}  // namespace CData

using CDataClassInfo = CData::ClassInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataClassInfo, CDATA_ClassInfo, "CDATA_ClassInfo")
