#pragma once
// One localised line ("line" of a section, or a "t" replacing one): its text
// and the voice file with the timing the trainer's voice uses.
#include "base/core/Object.h"
#include "base/core/String.h"

class XmlElement;
namespace rapidxml {
template <class Ch>
class xml_node;
}

namespace CData {

class SectionInfo : public Object {
public:
    // Reads the attributes (integers by atoi, absent ones 0); always true.
    bool Load(XmlElement* element);
    // The same from a node of the in-place reader, in one pass over its
    // attributes (the first of equal names counts, as above).
    bool Load(const rapidxml::xml_node<char>* node);

    String name;
    String text;
    String wav;        // voice file
    int wavLen = 0;    // length of the voice file
    bool boundToNext = false;
    int offsetMs = 0;
    int priority = 0;
    int bodypartHash = 0;
    unsigned id = 0;  // a negative "id" reads as a huge one
};

}  // namespace CData
