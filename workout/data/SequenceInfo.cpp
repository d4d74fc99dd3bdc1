/*
 * Builds a sequence's steps from its "Animation" children and owns them from then on. Each step
 * carries a pointer back to its sequence, which loading and copying both set. A failed step makes
 * Load return false but does not stop it, so the caller decides whether to keep the partial
 * result.
 */
#include "workout/data/SequenceInfo.h"

#include <cstring>

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/AnimationInfo.h"

namespace CData {

SequenceInfo::SequenceInfo(const SequenceInfo& other) : Object(other), sequenceID(other.sequenceID) {
    animations.reserve(other.animations.size());
    for (const AnimationInfo* step : other.animations) {
        AnimationInfo* copy = new AnimationInfo(*step);
        // Set anew so that no copied step refers to the source sequence, which may be destroyed
        // first.
        copy->sequence = this;
        animations.push_back(copy);
    }
}

SequenceInfo::~SequenceInfo() {
    for (AnimationInfo* step : animations) delete step;
}

bool SequenceInfo::CheckMandatoryAttributes(XmlElement*) const { return true; }

bool SequenceInfo::Load(XmlElement* element) {
    if (element == nullptr || !CheckMandatoryAttributes(element)) return false;
    if (element->HasAttribute("sequenceID")) sequenceID = element->GetAttributeValue("sequenceID");
    bool allLoaded = true;
    bool any = false;
    const u32 count = element->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        XmlElement* child = element->GetChild(i);
        // Other elements are skipped without affecting the result.
        if (child == nullptr || std::strcmp(child->GetName(), "Animation") != 0) continue;
        AnimationInfo* step = new AnimationInfo();
        step->sequence = this;
        if (step->Load(child)) {
            animations.push_back(step);
            any = true;
        } else {
            delete step;
            allLoaded = false;
        }
    }
    // With three steps of which one fails, two are kept and the result is false; WorkoutInfo::Load
    // then drops the whole sequence.
    return allLoaded && any;
}

AnimationInfo* SequenceInfo::GetAnimationByIndex(unsigned long index) const {
    return index < animations.size() ? animations[index] : nullptr;
}

}  // namespace CData

using CDataSequenceInfo = CData::SequenceInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataSequenceInfo, CDATA_SequenceInfo, "CDATA_SequenceInfo")
