#include "workout/data/SectionInfo.h"

#include "base/xml/XmlElement.h"
#include "workout/data/NumberReader.h"

namespace CData {

bool SectionInfo::Load(XmlElement* element) {
    id = unsigned(NumberReader::AtoI(element->GetAttributeValue("id")));
    name = element->GetAttributeValue("name");
    text = element->GetAttributeValue("text");
    wav = element->GetAttributeValue("wav");
    wavLen = NumberReader::AtoI(element->GetAttributeValue("wavLen"));
    offsetMs = NumberReader::AtoI(element->GetAttributeValue("OffsetMs"));
    boundToNext = element->HasAttribute("BoundToNext");
    priority = NumberReader::AtoI(element->GetAttributeValue("Priority"));
    bodypartHash = NumberReader::AtoI(element->GetAttributeValue("BodypartHash"));
    return true;
}

}  // namespace CData
