#include "workout/trainer/EyeMotion.h"

#include <algorithm>
#include <cmath>

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"

namespace {

const char* const kKinds[2] = {"_anim", "_pose"};
const char* const kSizes[2] = {"Half", "Full"};
const char* const kDirectionNames[EyeMotion::kDirections] = {"_eyesUp",   "_eyesUpRight", "_eyesRight",
                                                             "_eyesDownRight", "_eyesDown", "_eyesDownLeft",
                                                             "_eyesLeft", "_eyesUpLeft"};

const SimpleLayeredAnimationManager::MaskEntry kEyeMask[] = {
    {"Sc_Lf_Eye_A_Jnt", 1.0f},          {"Sc_Rt_Eye_A_Jnt", 1.0f},          {"Sc_Lf_UpperEyelid_A_Jnt", 1.0f},
    {"Sc_Lf_LowerEyelid_A_Jnt", 1.0f},  {"Sc_Rt_UpperEyelid_A_Jnt", 1.0f},  {"Sc_Rt_LowerEyelid_A_Jnt", 1.0f},
    {"Sc_Lf_OuterBrow_A_Jnt", 1.0f},    {"Sc_Rt_OuterBrow_A_Jnt", 1.0f},    {"Sc_Lf_InnerBrow_A_Jnt", 1.0f},
    {"Sc_Rt_InnerBrow_A_Jnt", 1.0f},    {nullptr, 0.0f},
};

int RandomCameraGap(int maxLooks) { return maxLooks > 0 ? Random::Int(0, maxLooks) : 0; }

}  // namespace

EyeMotion::EyeMotion(Trainer* owner, const ModelData& modelData, LocalPose* sharedPose)
    : SimpleLayeredAnimationManager(owner, modelData, sharedPose, 32) {
    SetName("EyeMotion");
    looksSinceCamera = RandomCameraGap(maxLooksBetweenCamera);
}

String EyeMotion::GetFileName(const String& prefix, int index) {
    const int kind = (index / 16) & 1, size = (index / 8) & 1, direction = index % 8;
    return prefix + String("face") + String(kKinds[kind]) + String(kDirectionNames[direction]) +
           String(kSizes[size]) + String(".mrw");
}

void EyeMotion::Serialize(Serializer* s) {
    s->Update("Eye motion - min hold half look time", &minHoldHalf);
    s->Update("Eye motion - max hold half look time", &maxHoldHalf);
    s->Update("Eye motion - min hold full look time", &minHoldFull);
    s->Update("Eye motion - max hold full look time", &maxHoldFull);
    s->Update("Eye motion - min time between looks", &minTimeBetweenLooks);
    s->Update("Eye motion - max time between looks", &maxTimeBetweenLooks);
    s->Update("Eye motion - full to half bias", &fullToHalfBias);
    s->Update("Eye motion - look at camera", &lookAtCamera);
    s->Update("Eye motion - min looks between look at camera", &minLooksBetweenCamera);
    s->Update("Eye motion - max looks between look at camera", &maxLooksBetweenCamera);
    s->Update("Eye motion - min look at camera pitch", &minCameraPitch);
    s->Update("Eye motion - min look at camera yaw", &minCameraYaw);
    s->Update("Eye motion - max look at camera yaw", &maxCameraYaw);
    s->Update("Eye motion - max look at camera dist", &maxCameraDistance);
    s->Update("Eye motion - lower lid offset", &lowerLidOffset);
    s->Update("Eye motion - upper lid offset", &upperLidOffset);
}

void EyeMotion::Init(const String& prefix) {
    for (int i = 0; i < 32; ++i) LoadFace(i, GetFileName(prefix, i));
    for (int size = 0; size < 2; ++size) {
        maxMoveDuration[size] = 0.0f;
        for (int d = 0; d < kDirections; ++d) {
            moveDurations[size][d] = GetDuration(GetAnimIdx(ANIM, size, d));
            maxMoveDuration[size] = std::max(maxMoveDuration[size], moveDurations[size][d]);
        }
    }
    InitTrackMask(kEyeMask, prefix);
    sampler->SampleAnimations(*pose);
}

void EyeMotion::PlanLooks(float start, float end) {
    const float halfNeed = 2.0f * maxMoveDuration[HALF] + minHoldHalf + minTimeBetweenLooks;
    const float fullNeed = 2.0f * maxMoveDuration[FULL] + minHoldFull + minTimeBetweenLooks;
    float t = start;
    while (end - t > halfNeed) {
        const int size = end - t < fullNeed ? HALF : (Random::Float() < fullToHalfBias ? FULL : HALF);
        const float next = AddBetween(t, end, size);
        if (!(next > t)) break;  // a look that does not advance time ends the planning
        t = next;
    }
}

float EyeMotion::AddBetween(float t, float end, int size) {
    const float lookStart = t + minTimeBetweenLooks + (maxTimeBetweenLooks - minTimeBetweenLooks) * Random::Float();
    const int direction = Random::Int(0, kDirections);
    if (!HasAnimation(GetAnimIdx(ANIM, size, direction)) || !HasAnimation(GetAnimIdx(POSE, size, direction))) {
        return end;
    }
    const float d = moveDurations[size][direction];
    const float reached = lookStart + d;
    const float earliest = reached + (size == FULL ? minHoldFull : minHoldHalf);
    const float latest = std::min(reached + (size == FULL ? maxHoldFull : maxHoldHalf), end - d);
    const float release = earliest + (latest - earliest) * Random::Float();
    motions.push_back({direction, size, lookStart, d, release});
    return release + d;
}

bool EyeMotion::TryToLookAtCamera() {
    if (!lookAtCamera || looksSinceCamera < minLooksBetweenCamera) return false;
    if (looksSinceCamera >= maxLooksBetweenCamera) return true;
    const float chance = float(looksSinceCamera - minLooksBetweenCamera + 1) /
                         float(maxLooksBetweenCamera - minLooksBetweenCamera + 1);
    return Random::Float() < chance;
}

void EyeMotion::Update(float) {
    const float t = GetClock();
    int chosen = -1, loops = 1;
    float speed = 1.0f, local = 0.0f;
    size_t i = 0;
    for (; i < motions.size(); ++i) {
        MotionSequence& m = motions[i];
        if (t >= m.release + m.duration) continue;  // over
        if (t < m.start) {
            m.direction = Random::Int(0, kDirections);  // drawn again until it starts
            break;
        }
        const float fade = m.duration * fadePortion;
        if (t < m.start + m.duration) {
            chosen = GetAnimIdx(ANIM, m.size, m.direction);
            local = t - m.start;
            layerWeight = local > fade ? 1.0f : (fade > 0.0f ? local / fade : 1.0f);
        } else if (t < m.release) {
            chosen = GetAnimIdx(POSE, m.size, m.direction);
            loops = 0;
            local = t - (m.start + m.duration);
            const float held = GetDuration(chosen);
            if (held > 0.0f) local = std::fmod(local, held);
            layerWeight = 1.0f;
        } else {
            chosen = GetAnimIdx(ANIM, m.size, m.direction);
            speed = -1.0f;
            local = m.duration - (t - m.release);
            layerWeight = local > fade ? 1.0f : (fade > 0.0f ? local / fade : 1.0f);
        }
        break;
    }
    currentMotion = int(i);
    if (chosen < 0 && control != nullptr) {
        // A look just ended.
        looksSinceCamera = cameraLookPrepared ? 0 : looksSinceCamera + 1;
        cameraLookPending = TryToLookAtCamera();
        cameraLookPrepared = false;
        StopControl();
    } else if (chosen >= 0) {
        if (chosen != currentAnimation || control == nullptr) PlayControl(chosen, loops, speed);
        SetLocalClock(local);
    }
    sampler->SampleAnimations(*pose);
}

void EyeMotion::Clear() {
    cameraLookPending = false;
    cameraLookPrepared = false;
    looksSinceCamera = RandomCameraGap(maxLooksBetweenCamera);
    motions.clear();
    StopControl();
}

void EyeMotion::Affect(LocalPose* target) {
    if (target == nullptr || control == nullptr) return;
    target->Combine(*pose, 0.0f, layerWeight, mask);
}
