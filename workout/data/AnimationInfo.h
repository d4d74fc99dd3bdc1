#pragma once
// One exercise step of a sequence: a trainer animation repeated `repetitions`
// times, each repetition `beats` beats long ("Animation" of
// "wo_definition.xml").
#include "base/core/Object.h"
#include "base/core/String.h"

class XmlElement;

namespace CData {

class SequenceInfo;

class AnimationInfo : public Object {
public:
    // The trainer's facial mood during the step.
    enum MoodType { MOOD_NORMAL = 0, MOOD_INTENSE = 1, MOOD_RELAXED = 2 };

    // False when a number does not convert or the animation name is empty;
    // every attribute is still read.
    bool Load(XmlElement* element);

    SequenceInfo* sequence = nullptr;  // not owned: the sequence that loaded it
    String animationName;              // empty for no step; "whiteblend" has no animation
    String move;                       // non-empty: the step comes with a move
    int repetitions = 1;
    int beats = 0;  // the running workout counts 0 or less as 1
    MoodType mood = MOOD_NORMAL;
};

}  // namespace CData
