#pragma once
// One timed exercise step of a running workout: a trainer animation repeated
// `repetitions` times, each repetition `beats` beats long. The workout fills
// every field; the trainer reads them.
#include "workout/running/AnimationStub.h"

namespace CData {
class AnimationInfo;
}

class ExerciseStep {
public:
    const CData::AnimationInfo* animationInfo = nullptr;
    int sequenceIndex = -1;
    int indexInSequence = -1;
    AnimationStub animationStub;
    float speedFactor = 1.0f;  // animation length / repetitionSeconds: one loop per repetition
    float beats = 0.0f;        // at least 1 once prepared
    float repetitionSeconds = 0.0f;  // 60 x beats / tempo
    int repetitions = 0;
    float duration = 0.0f;  // repetitionSeconds x repetitions
};
