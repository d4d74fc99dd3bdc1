/*
 * Plans what the face shows over a whole workout, then plays that plan by the clock. Mood
 * durations are registered in play order, and RegisterEndOfSequences turns them into entries (an
 * animation and its loop count), blink windows and eye looks. From then on a frame sets the clock,
 * updates and affects, in that order. Chance enters only while planning: playing looks up the
 * entry under the clock from the start of the plan each time. Init has to run before any mood is
 * registered, since a mood whose animations are not loaded falls back to normal or plans nothing.
 */
#include "workout/trainer/FaceAnimation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/core/Cheats.h"
#include "base/core/Random.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/Serializer.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"
#include "workout/trainer/Trainer.h"

namespace {

// The order is part of the index scheme: kMoods follows the mood values 0 to 2 and kSuffixes
// follows AnimTypeID, because GetFileName splits an index into these two positions.
const char* const kMoods[3] = {"_normal", "_intense", "_relaxed"};
const char* const kSuffixes[FaceAnimation::ANIM_TYPE_COUNT] = {"_idle_01", "_idle_02", "_idle_03", "_anim_01",
                                                               "_pose_01"};

// InitTrackMask puts the prefix before each name and leaves unlisted bones at weight 0, so Combine
// in Affect reaches the face bones alone. The null entry ends the table.
const SimpleLayeredAnimationManager::MaskEntry kFaceMask[] = {
    {"Sc_Lf_Eye_A_Jnt", 1.0f},        {"Sc_Lf_UpperEyelid_A_Jnt", 1.0f}, {"Sc_Lf_LowerEyelid_A_Jnt", 1.0f},
    {"Sc_Rt_Eye_A_Jnt", 1.0f},        {"Sc_Rt_UpperEyelid_A_Jnt", 1.0f}, {"Sc_Rt_LowerEyelid_A_Jnt", 1.0f},
    {"Sc_Ce_Jaw_A_Jnt", 1.0f},        {"Sc_Lf_Sneer_A_Jnt", 1.0f},       {"Sc_Rt_Sneer_A_Jnt", 1.0f},
    {"Sc_Lf_InnerBrow_A_Jnt", 1.0f},  {"Sc_Rt_InnerBrow_A_Jnt", 1.0f},   {"Sc_Lf_OuterBrow_A_Jnt", 1.0f},
    {"Sc_Rt_OuterBrow_A_Jnt", 1.0f},  {"Sc_Lf_Cheek_A_Jnt", 1.0f},       {"Sc_Rt_Cheek_A_Jnt", 1.0f},
    {"Sc_Lf_CheekUpper_A_Jnt", 1.0f}, {"Sc_Rt_CheekUpper_A_Jnt", 1.0f},  {"Sc_Lf_Mouth_A_Jnt", 1.0f},
    {"Sc_Rt_Mouth_A_Jnt", 1.0f},      {"Sc_Lf_UpperLip_A_Jnt", 1.0f},    {"Sc_Rt_UpperLip_A_Jnt", 1.0f},
    {"Sc_Ce_UpperLip_A_Jnt", 1.0f},   {"Sc_Lf_LowerLip_A_Jnt", 1.0f},    {"Sc_Rt_LowerLip_A_Jnt", 1.0f},
    {"Sc_Ce_LowerLip_A_Jnt", 1.0f},   {nullptr, 0.0f},
};

String ModelName(Trainer* trainer) {
    return trainer != nullptr && trainer->GetModel() != nullptr ? trainer->GetModel()->GetName() : String("");
}

}  // namespace

// 24 slots are 3 moods of 5 animations (0 to 14) and 3 x 3 transitions (15 to 23).
FaceAnimation::FaceAnimation(Trainer* owner, const ModelData& modelData, LocalPose* sharedPose)
    : SimpleLayeredAnimationManager(owner, modelData, sharedPose, 24),
      blinking(owner, modelData, nullptr),
      eyeMotion(owner, modelData, nullptr) {}

// castName is set in Init, so an object that was never initialised has no cast to destroy. The
// stored name is used because the trainer's model may already be gone. The sampler still exists
// here, as the base destructor deletes it afterwards.
FaceAnimation::~FaceAnimation() {
    if (CastTree* tree = CastManager::Instance()->GetCastTree()) {
        if (Cast* cast = castName.Length() > 0 ? tree->GetCast(castName) : nullptr) {
            cast->RemoveMember(this);
            tree->DestroyCast(cast);
        }
    }
    if (previousControl != nullptr) sampler->StopAnimation(previousControl);
}

const AnimationData* FaceAnimation::GetData(int mood, int type) const { return GetAnimation(GetAnimIdx(mood, type)); }

// Index 7 is mood 1, suffix 2: "face_intense_idle_03.mrw". Index 20 gives from = 5 / 3 = 1 and to
// = 5 % 3 = 2: "face_intense_to_relaxed.mrw".
String FaceAnimation::GetFileName(const String& prefix, int index) {
    if (index < 15) {
        return prefix + String("face") + String(kMoods[index / 5]) + String(kSuffixes[index % 5]) + String(".mrw");
    }
    const int from = (index - 15) / 3, to = (index - 15) % 3;
    return prefix + String("face") + String(kMoods[from]) + String("_to") + String(kMoods[to]) + String(".mrw");
}

// Needs 0 <= minLoops <= maxLoops. For 1 and 3 the table is -1, 1/3, 2/3, 1.01: a draw between 0
// and 1 never brings an idle before the first loop and is certain to bring one after the third. An
// idle then follows 1, 2 or 3 loops with chances 3/9, 4/9 and 2/9.
std::vector<float> FaceAnimation::IdleChances(int minLoops, int maxLoops) {
    std::vector<float> p(size_t(maxLoops) + 1, -1.0f);
    for (int k = minLoops; k < maxLoops; ++k) p[size_t(k)] = float(k - minLoops + 1) / float(maxLoops - minLoops + 1);
    p[size_t(maxLoops)] = 1.01f;
    return p;
}

void FaceAnimation::Serialize(Serializer* s) {
    s->Update("Face - min loops between idles", &minLoopsBetweenIdles);
    s->Update("Face - max loops between idles", &maxLoopsBetweenIdles);
    s->Update("Face - idle 1 to idle 2 bias", &idle1ToIdle2Bias);
    // Out of these bounds the idle table would be indexed outside itself.
    // The table holds one chance a loop; an idle after more than 1024 loops
    // of the base expression (an hour and more) never comes in a workout.
    maxLoopsBetweenIdles = std::clamp(maxLoopsBetweenIdles, 1, kMaxLoopsBetweenIdles);
    minLoopsBetweenIdles = std::clamp(minLoopsBetweenIdles, 0, maxLoopsBetweenIdles);
    eyeMotion.Serialize(s);
    blinking.Serialize(s);
    // The plan was drawn with the old settings, so it has to be drawn again.
    ReInit();
}

void FaceAnimation::Init(const String& prefix) {
    const String modelName = ModelName(trainer);
    castName = modelName + String("_Facial_animation");
    SetName(castName);
    if (CastTree* tree = CastManager::Instance()->GetCastTree()) {
        Cast* cast = tree->GetCast(castName);
        // The member and the file name are in place before Load runs on the cast.
        if (cast == nullptr) {
            cast = tree->CreateCast(castName, CAST_TYPE_EXTERNAL);
            cast->AddMember(this, CAST_TYPE_EXTERNAL);
            cast->SetFilename(String("[WO_CHAR]/") + modelName + String("/") + castName);
        }
        tree->Load(castName);
    }
    for (int i = 0; i < 15; ++i) LoadFace(i, GetFileName(prefix, i));
    // Slots 15, 19 and 23, a mood to itself, stay null and count as missing. Planning does not ask
    // for them, because neighbouring sequences of one mood are merged.
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to) {
            if (from != to) LoadFace(GetTransitionIdx(from, to), GetFileName(prefix, GetTransitionIdx(from, to)));
        }
    }
    InitTrackMask(kFaceMask, prefix);
    blinking.Init(prefix);
    eyeMotion.Init(prefix);
}

// A mood out of range, or one without its first idle, becomes normal before the comparison, so it
// merges with a normal neighbour too. Steps of 10 s and 20 s in one mood make a single sequence of
// 30 s.
void FaceAnimation::RegisterMoodDuration(CData::AnimationInfo::MoodType mood, float duration) {
    if (int(mood) < 0 || int(mood) > 2 || !HasAnimation(GetAnimIdx(mood, IDLE_01))) {
        mood = CData::AnimationInfo::MOOD_NORMAL;
    }
    if (!moodSequences.empty() && moodSequences.back().mood == mood) {
        moodSequences.back().duration += duration;
    } else {
        moodSequences.push_back({mood, duration, 1.0f, {}});
    }
}

void FaceAnimation::RegisterEndOfSequences() { PlanAll(); }

// Keeps the registered moods and durations and redraws only what was planned from them. The blink
// and eye layers are emptied first, because PlanAll hands them the same stretch of time again.
void FaceAnimation::ReInit() {
    for (MoodSequence& sequence : moodSequences) sequence.animsToPlay.clear();
    blinking.Clear();
    eyeMotion.Clear();
    PlanAll();
}

// Sequences lie end to end on the clock, so start is the sum of the durations before. It moves on
// even when a sequence got no entries, which keeps the later blinks and looks in step with
// UpdateCurrentControl.
void FaceAnimation::PlanAll() {
    float start = 0.0f;
    plannedEntries = 0;
    for (size_t i = 0; i < moodSequences.size(); ++i) {
        PlanSequence(i);
        plannedEntries += moodSequences[i].animsToPlay.size();
        AddBlinks(moodSequences[i], start);
        eyeMotion.PlanLooks(start, start + moodSequences[i].duration);
        start += moodSequences[i].duration;
    }
}

// From the second or third idle the bias is the chance to return to the first, and otherwise the
// other of the two follows. After the base expression the bias is the chance of the first idle.
int FaceAnimation::NextIdle(int current) const {
    if (current == IDLE_01) return Random::Int(1, 3);
    if (current == IDLE_02 || current == IDLE_03) {
        return Random::Float() < idle1ToIdle2Bias ? IDLE_01 : (current == IDLE_02 ? IDLE_03 : IDLE_02);
    }
    return Random::Float() < idle1ToIdle2Bias ? IDLE_01 : Random::Int(1, 3);
}

// Fills the sequence in order: a transition from the mood before, base loops broken by idles,
// perhaps one last idle, and the pose to cover the rest. rest is the time not yet covered.
void FaceAnimation::PlanSequence(size_t i) {
    MoodSequence& sequence = moodSequences[i];
    sequence.animsToPlay.clear();
    sequence.speed = 1.0f;
    const int mood = sequence.mood;
    float d[ANIM_TYPE_COUNT];
    float longest = 0.0f;
    for (int k = 0; k < ANIM_TYPE_COUNT; ++k) {
        if (!HasAnimation(GetAnimIdx(mood, k))) return;  // a mood without all five plays nothing
        d[k] = GetDuration(GetAnimIdx(mood, k));
        longest = std::max(longest, d[k]);
    }
    float rest = sequence.duration;
    auto& list = sequence.animsToPlay;
    if (i > 0) {
        const int transition = GetTransitionIdx(moodSequences[i - 1].mood, mood);
        if (HasAnimation(transition)) {
            list.push_back({transition, 1});
            rest -= GetDuration(transition);
        }
    }
    // Starts as if some base loops had already run, so the first idle does not always wait the
    // full count.
    int count = Random::Int(maxLoopsBetweenIdles);
    int current = Random::Float() < idle1ToIdle2Bias ? IDLE_01 : Random::Int(1, 3);
    const std::vector<float> chance = IdleChances(minLoopsBetweenIdles, maxLoopsBetweenIdles);
    const int base = GetAnimIdx(mood, ANIM_01);
    // While more than the longest of the five is left, whichever is drawn still fits.
    while (rest > longest) {
        const float before = rest;
        const float r = Random::Float();
        // The index is capped at the table's last entry, whose chance of 1.01 forces an idle.
        if (r <= chance[size_t(std::min(count, maxLoopsBetweenIdles))]) {
            const int idle = NextIdle(current);
            list.push_back({GetAnimIdx(mood, idle), 1});
            count = 0;
            rest -= d[idle];
            current = idle;
        } else {
            // Loops of the base expression run on in one entry.
            if (count > 0 && !list.empty() && list.back().index == base) {
                // count alone would not do as a test: it may start above 0 while the list is empty
                // or ends in a transition.
                ++list.back().loops;
            } else {
                list.push_back({base, 1});
            }
            current = ANIM_01;
            ++count;
            rest -= d[ANIM_01];
        }
        // So long a sequence that a loop no longer shortens it in float
        // seconds, or a plan at its most entries (with room for the last idle
        // and the pose): the closing pose covers what is left.
        if (!(rest < before) || plannedEntries + list.size() + 2 >= kMaxPlanEntries) break;
    }
    // Drawn before the test, since whether a last idle fits depends on which one it is.
    const int last = NextIdle(current);
    if (count > 0 && rest > d[last]) {
        list.push_back({GetAnimIdx(mood, last), 1});
        rest -= d[last];
    }
    // At least one loop: a loop count of 0 would play the pose endlessly.
    const double poseLoops = std::floor(double(rest) / double(d[POSE_01])) + 1.0;
    // Rounds up past the end: 5 s left with a 2 s pose gives floor(2.5) + 1 = 3 loops, and the
    // next sequence cuts off the extra second. A transition longer than its sequence leaves rest
    // negative, and one loop is played. The cap comes before the cast, as a double beyond int's
    // range has no defined conversion.
    list.push_back({GetAnimIdx(mood, POSE_01), poseLoops >= 1.0 ? int(std::min(poseLoops, double(INT_MAX))) : 1});
}

// In clock seconds over all loops: 2 s at speed 1 with 3 loops takes 6 s.
float FaceAnimation::EntryLength(const MoodSequence& sequence, const MoodSequence::AnimToPlay& entry) const {
    return GetDuration(entry.index) / sequence.speed * float(entry.loops);
}

// w is where the steady stretch began and c the time reached. Starting at 100, three 2 s base
// loops and then a 4 s idle pass the window 100 to 106, and the next one opens at 110.
void FaceAnimation::AddBlinks(const MoodSequence& sequence, float start) {
    float c = start, w = start;
    for (const MoodSequence::AnimToPlay& entry : sequence.animsToPlay) {
        // Transitions must be ruled out first: index 18 % 5 is 3 and would pass for ANIM_01.
        const bool steady = entry.index < 15 && (entry.index % 5 == ANIM_01 || entry.index % 5 == POSE_01);
        if (!steady) {
            blinking.FillWindow(w, c);
            c += EntryLength(sequence, entry);
            w = c;
        } else {
            c += EntryLength(sequence, entry);
        }
    }
}

void FaceAnimation::UpdateCurrentControl() {
    float t = GetClock();
    size_t s = 0;
    while (s < moodSequences.size() && t > moodSequences[s].duration) t -= moodSequences[s++].duration;
    if (s >= moodSequences.size()) return;  // past the last sequence nothing changes
    const MoodSequence& sequence = moodSequences[s];
    for (const MoodSequence::AnimToPlay& entry : sequence.animsToPlay) {
        const float length = EntryLength(sequence, entry);
        if (t >= length) {
            t -= length;
            continue;
        }
        const float duration = GetDuration(entry.index);
        // Only a change of animation starts a new control; within an entry the running one is just
        // moved to its clock below.
        if (entry.index != currentAnimation) {
            previousControl = control;
            control = nullptr;
            const AnimationData* data = GetAnimation(entry.index);
            if (data != nullptr) {
                control = sampler->PlayAnimation(*data, nullptr);
                control->SetLoopCount(entry.loops);
                control->SetSpeed(sequence.speed);
                control->SetWeight(1.0f);
            }
            currentAnimation = entry.index;
            if (previousControl != nullptr) sampler->StopAnimation(previousControl);
        }
        // Whole loops off; a remainder, not a subtraction per loop, which
        // stops shortening t once it is many loops long.
        const float loop = duration / std::fabs(sequence.speed);
        // With a 2 s loop, 7 s leaves 1. 4 s leaves 0, which is turned into 2, the same end of
        // loop that t = 2 gives without entering here.
        if (loop > 0.0f && t > loop) {
            t = std::fmod(t, loop);
            if (t == 0.0f) t = loop;  // the end of a loop, as before
        }
        // From clock time to animation time: at speed 0.5 a 2 s animation has a 4 s loop, and t =
        // 3 is 1.5 s into it. A negative speed counts back from the end.
        const float local = t * std::fabs(sequence.speed);
        SetLocalClock(sequence.speed < 0.0f ? duration - local : local);
        return;
    }
}

void FaceAnimation::SetClock(float t) {
    SimpleLayeredAnimationManager::SetClock(t);
    blinking.SetClock(t);
    eyeMotion.SetClock(t);
}

// This layer takes its position from the clock and not from dt, so SetClock must come first.
// Sampling follows the control's placement and fills the pose that Affect blends.
void FaceAnimation::Update(float dt) {
    UpdateCurrentControl();
    sampler->SampleAnimations(*pose);
    blinking.Update(dt);
    eyeMotion.Update(dt);
}

// The loaded animations and the current control stay; only the registered moods and the plans go.
void FaceAnimation::Clear() {
    moodSequences.clear();
    blinking.Clear();
    eyeMotion.Clear();
}

// The switches are read anew on each call, even without a target.
void FaceAnimation::Affect(LocalPose* target) {
    Cheats* cheats = Cheats::Instance();
    FACE_ANIMATION = cheats->IsEnabled("Face animation");
    EYE_MOTION = cheats->IsEnabled("Eye motion");
    BLINKING = cheats->IsEnabled("Blinking");
    if (target == nullptr) return;
    if (FACE_ANIMATION) {
        // The eyes go into the layer's own pose before it is combined, so they pass through the
        // mask with the rest of the face. With the face switched off they go straight to the
        // target.
        if (EYE_MOTION) eyeMotion.Affect(pose);
        target->Combine(*pose, 0.0f, 1.0f, mask);
    } else if (EYE_MOTION) {
        eyeMotion.Affect(target);
    }
}
