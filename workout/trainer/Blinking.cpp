/*
 * Plans random blinks into time windows and plays whichever one covers the face clock. FillWindow
 * appends kinds and start times, Update searches them and starts or stops the clip, and Clear
 * empties the plan. Init has to run before FillWindow, which plans nothing without a loaded clip.
 * Update stops searching at the first blink still to come, so windows must be filled from early to
 * late.
 */
#include "workout/trainer/Blinking.h"

#include <algorithm>
#include <cmath>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"
#include "engine/animation/AnimationSampler.h"

Blinking::Blinking(Trainer* owner, const ModelData& modelData, LocalPose* sharedPose)
    : SimpleLayeredAnimationManager(owner, modelData, sharedPose, 2) {
    SetName("Blinking");
}

void Blinking::Serialize(Serializer* serializer) {
    serializer->Update("Blinks - min spacing", &minSpacing);
    serializer->Update("Blinks - max spacing", &maxSpacing);
    serializer->Update("Blinks - full to half bias", &fullToHalfBias);
    minSpacing = UsableSeconds(minSpacing);
    // The minimum is the floor here and so is settled first: a minimum of 3 lifts a maximum of 2
    // to 3.
    maxSpacing = std::max(UsableSeconds(maxSpacing), minSpacing);
}

void Blinking::Init(const String& prefix) {
    LoadFace(FULL, prefix + String("face_anim_blinkFull.mrw"));
    LoadFace(HALF, prefix + String("face_anim_blinkHalf.mrw"));
}

void Blinking::FillWindow(float from, float to) {
    if (!HasAnimation(FULL) && !HasAnimation(HALF)) return;
    float w = from;
    while (to - w > 2.0f * minSpacing && blinks.size() < kMaxPlanEntries) {
        int kind = Random::Float() < fullToHalfBias ? FULL : HALF;
        // Drawing again never ends when the bias allows only the missing kind.
        if (!HasAnimation(kind)) kind = kind == FULL ? HALF : FULL;
        // The random part shrinks near the window's end so that the blink still starts inside:
        // with 0.6 s left and a minimum of 0.25 it is at most 0.35 s.
        const float gap = std::min(maxSpacing - minSpacing, to - minSpacing - w);
        const float time = w + minSpacing + gap * Random::Float();
        const float next = time + GetDuration(kind);
        // Times so large that a blink no longer moves the window on in float
        // seconds end the filling.
        if (!(next > w)) break;
        blinks.push_back({kind, time});
        w = next;
    }
}

void Blinking::Update(float) {
    const float t = GetClock();
    const BlinkTypeAndTime* active = nullptr;
    for (const BlinkTypeAndTime& blink : blinks) {
        if (t <= blink.time) break;
        if (t >= blink.time + GetDuration(blink.type)) continue;
        active = &blink;
        break;
    }
    if (active != nullptr) {
        if (active->type != currentAnimation) PlayControl(active->type, 1, 1.0f);
        // Set from the face clock instead of advanced by dt, so blink and face stay in step after
        // a long frame.
        SetLocalClock(t - active->time);
    } else {
        StopControl();
    }
    sampler->SampleAnimations(*pose);
}

void Blinking::Clear() {
    blinks.clear();
    StopControl();
}

void Blinking::Affect(LocalPose*) {}
