/*
 * Fills one camera shot from the attributes its XML element has, leaving the other fields as they
 * were. Load reads on after a bad number, and just the two times decide its result, so a shot with
 * a faulty detail is still accepted.
 */
#include "workout/data/CameraInfo.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/NumberReader.h"

namespace CData {
namespace {

// "%f" of a present attribute; true when absent. A failed conversion leaves
// the field alone.
bool ReadFloat(const XmlElement* element, const char* name, float& field) {
    if (!element->HasAttribute(name)) return true;
    return NumberReader::ScanFloat(element->GetAttributeValue(name), field);
}

void ReadText(const XmlElement* element, const char* name, String& field) {
    if (element->HasAttribute(name)) field = element->GetAttributeValue(name);
}

}  // namespace

bool CameraInfo::Load(XmlElement* element) {
    if (element == nullptr) return false;
    bool ok = ReadFloat(element, "start", start);
    // The call stands before ok so that duration is read even when start failed.
    ok = ReadFloat(element, "duration", duration) && ok;
    ReadText(element, "name", name);
    ReadText(element, "fileName", fileName);
    ReadText(element, "folder", folder);
    if (element->HasAttribute("type")) {
        // Case counts here, unlike for wobbleEffect: "Dynamic" gives 0.
        type = String(element->GetAttributeValue("type")).Compare("dynamic") == 0 ? 1 : 0;
    }
    if (element->HasAttribute("wobbleEffect")) {
        wobbleEffect = String(element->GetAttributeValue("wobbleEffect")).CompareNoCase("true") == 0;
    }
    ReadText(element, "boneName", boneName);
    // A failed number is ignored here and beats keeps its value, -1 in a new record.
    ReadFloat(element, "beats", beats);
    if (element->HasAttribute("repetition")) {
        NumberReader::ScanInt(element->GetAttributeValue("repetition"), repetition);
    }
    if (element->HasAttribute("prio")) {
        int value = 0;
        // Through a local, so a failed scan leaves prio alone; 2 gives true, 0 and -1 false.
        if (NumberReader::ScanInt(element->GetAttributeValue("prio"), value)) prio = value > 0;
    }
    ReadFloat(element, "offsetX", offset.x);
    ReadFloat(element, "offsetY", offset.y);
    ReadFloat(element, "offsetZ", offset.z);
    return ok;
}

}  // namespace CData

using CDataCameraInfo = CData::CameraInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataCameraInfo, CDATA_CameraInfo, "CDATA_CameraInfo")
