/*
 * Releases what a stub holds: owned data is deleted, the file gets its reference back.
 */
#include "workout/running/AnimationStub.h"

#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowFile.h"

AnimationStub::~AnimationStub() {
    DeleteAnimation();
    if (animationFile != nullptr) {
        MarrowFile* file = animationFile;
        animationFile = nullptr;
        file->RemoveReference();
    }
}

void AnimationStub::SetAnimation(AnimationData* data) {
    // Passing the pointer already held must not delete it, or the stub would keep a dangling
    // pointer.
    if (animationData != data) {
        delete animationData;
    }
    animationData = data;
}

void AnimationStub::DeleteAnimation() {
    delete animationData;
    animationData = nullptr;
}
