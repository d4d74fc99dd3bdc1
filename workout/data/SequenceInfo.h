#pragma once
// One sequence of exercise steps ("Sequence" of "wo_definition.xml"). Owns
// its steps; a copy duplicates them.
#include <vector>

#include "base/core/Object.h"
#include "base/core/String.h"

class XmlElement;

namespace CData {

class AnimationInfo;

class SequenceInfo : public Object {
public:
    SequenceInfo() = default;
    // Deep: the copied steps point back at the copy.
    SequenceInfo(const SequenceInfo& other);
    SequenceInfo& operator=(const SequenceInfo&) = delete;
    ~SequenceInfo() override;

    // True only when every "Animation" child loaded and there was one; a
    // failed step is dropped, the others are kept.
    bool Load(XmlElement* element);
    // Accepts every element.
    bool CheckMandatoryAttributes(XmlElement* element) const;
    // Null when the index is not below the number of steps.
    AnimationInfo* GetAnimationByIndex(unsigned long index) const;

    String sequenceID;  // "WhiteBlendTransition": the picture fades to white around it
    std::vector<AnimationInfo*> animations;  // owned
};

}  // namespace CData
