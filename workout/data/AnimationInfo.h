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

    // A workout lasts minutes (its catalogue length is whole seconds; the
    // lists part at 8 and 15 minutes). 65,536 beats are over nine hours at
    // 120 beats a minute, and even at one beat a minute every beat's time
    // stays within the 32-bit millisecond workout clock. The planners walk
    // every beat and loop of a workout, so a step, or a whole workout, of
    // more beats is refused rather than planned for days.
    static constexpr long long kMaxBeats = 65536;

    // False when a number does not convert, the step holds more than
    // kMaxBeats beats, or the animation name is empty; every attribute is
    // still read.
    bool Load(XmlElement* element);
    // Beats the running workout plays for the step: a repetition lasts at
    // least one beat, negative repetitions play none.
    long long StepBeats() const;

    SequenceInfo* sequence = nullptr;  // not owned: the sequence that loaded it
    String animationName;              // empty for no step; "whiteblend" has no animation
    String move;                       // non-empty: the step comes with a move
    int repetitions = 1;
    int beats = 0;  // the running workout counts 0 or less as 1
    MoodType mood = MOOD_NORMAL;
};

}  // namespace CData
