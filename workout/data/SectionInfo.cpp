/*
 * Fills one localised line from its XML attributes, through either of two readers whose results
 * must agree. Both overloads assign every field, so loading into a used object leaves nothing of
 * its earlier line behind. Numbers go through NumberReader: a text that starts with no number
 * becomes 0 and never fails the load.
 */
#include "workout/data/SectionInfo.h"

#include <rapidxml.hpp>

#include <cstring>

#include "base/xml/XmlElement.h"
#include "workout/data/NumberReader.h"

namespace CData {

bool SectionInfo::Load(XmlElement* element) {
    // "-1" becomes 4294967295 here, far above LocaInfo::kMaxLineId, so such a line gets no slot by
    // id.
    id = unsigned(NumberReader::AtoI(element->GetAttributeValue("id")));
    name = element->GetAttributeValue("name");
    text = element->GetAttributeValue("text");
    wav = element->GetAttributeValue("wav");
    wavLen = NumberReader::AtoI(element->GetAttributeValue("wavLen"));
    offsetMs = NumberReader::AtoI(element->GetAttributeValue("OffsetMs"));
    // Presence alone counts: BoundToNext="0" sets the flag too.
    boundToNext = element->HasAttribute("BoundToNext");
    priority = NumberReader::AtoI(element->GetAttributeValue("Priority"));
    bodypartHash = NumberReader::AtoI(element->GetAttributeValue("BodypartHash"));
    return true;
}

namespace {

// The attributes a line reads, in the order of the table below.
enum SectionAttribute { kSecId, kSecName, kSecText, kSecWav, kSecWavLen, kSecOffsetMs, kSecBound, kSecPriority,
                        kSecBodypart, kSecCount };
constexpr const char* kSectionAttributeNames[kSecCount] = {"id",       "name",     "text",        "wav", "wavLen",
                                                          "OffsetMs", "BoundToNext", "Priority", "BodypartHash"};

}  // namespace

bool SectionInfo::Load(const rapidxml::xml_node<char>* node) {
    const char* values[kSecCount];
    for (const char*& value : values) value = nullptr;
    for (const rapidxml::xml_attribute<char>* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
        const std::size_t size = a->name_size();
        for (int k = 0; k < kSecCount; ++k) {
            // The null test keeps the first of equal names. Comparing sizes first keeps memcmp
            // inside both texts and tells "wav" from "wavLen".
            if (values[k] == nullptr && std::strlen(kSectionAttributeNames[k]) == size &&
                std::memcmp(a->name(), kSectionAttributeNames[k], size) == 0) {
                values[k] = a->value();
                break;
            }
        }
    }
    // Absent attributes read as "", which gives 0 or an empty text. Values are used as
    // NUL-terminated strings, so the tree must be parsed with terminators.
    const auto value = [&](int k) { return values[k] != nullptr ? values[k] : ""; };
    id = unsigned(NumberReader::AtoI(value(kSecId)));
    name = value(kSecName);
    text = value(kSecText);
    wav = value(kSecWav);
    wavLen = NumberReader::AtoI(value(kSecWavLen));
    offsetMs = NumberReader::AtoI(value(kSecOffsetMs));
    boundToNext = values[kSecBound] != nullptr;
    priority = NumberReader::AtoI(value(kSecPriority));
    bodypartHash = NumberReader::AtoI(value(kSecBodypart));
    return true;
}

}  // namespace CData
