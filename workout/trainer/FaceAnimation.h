#pragma once
// The trainer's face: a mood layer playing idle and expression animations
// chosen by the moods of the exercise steps, a blink layer and the eye
// layer. Consecutive steps of one mood form a mood sequence; each sequence
// is planned once per workout (its animations, blinks and eye looks) and
// played on the face clock.
//
// Whether the layers change the trainer's pose is up to three developer
// switches that Affect reads from Cheats, which holds none: by default the
// pose stays the exercise pose, though the layers are planned and sampled.
#include <vector>

#include "workout/data/AnimationInfo.h"
#include "workout/trainer/Blinking.h"
#include "workout/trainer/EyeMotion.h"
#include "workout/trainer/LayeredAnimationManager.h"
#include "workout/trainer/SimpleLayeredAnimationManager.h"

class FaceAnimation : public SimpleLayeredAnimationManager, public LayeredAnimationManager {
public:
    enum AnimTypeID { IDLE_01 = 0, IDLE_02, IDLE_03, ANIM_01, POSE_01, ANIM_TYPE_COUNT };
    struct MoodSequence {
        struct AnimToPlay {
            int index;
            int loops;
        };
        CData::AnimationInfo::MoodType mood;
        float duration;
        float speed = 1.0f;
        std::vector<AnimToPlay> animsToPlay;
    };
    static inline bool FACE_ANIMATION = true;
    static inline bool EYE_MOTION = true;
    static inline bool BLINKING = true;

    FaceAnimation(Trainer* trainer, const ModelData& model, LocalPose* pose);
    ~FaceAnimation() override;  // destroys the face settings cast

    // Its own keys, the eye layer's, the blink layer's; then ReInit. Read
    // loop counts are kept to 0 <= min <= max, max >= 1.
    void Serialize(Serializer* serializer) override;
    void Init(const String& prefix) override;
    void SetClock(float t) override;
    void Update(float dt) override;
    void Clear() override;
    void Affect(LocalPose* pose) override;

    void RegisterMoodDuration(CData::AnimationInfo::MoodType mood, float duration);
    void RegisterEndOfSequences();
    void ReInit();

    static int GetAnimIdx(int mood, int type) { return mood * 5 + type; }
    // The animation of that mood and type, or null when missing.
    const AnimationData* GetData(int mood, int type) const;
    static int GetTransitionIdx(int from, int to) { return 15 + 3 * from + to; }
    // prefix + "face" + mood + suffix + ".mrw" (index below 15), or the
    // transition's prefix + "face" + from + "_to" + to + ".mrw".
    static String GetFileName(const String& prefix, int index);
    // P[k], k = 0 .. max: the chance of an idle after k base-expression loops.
    static std::vector<float> IdleChances(int minLoops, int maxLoops);
    // The settings' "Face - max loops between idles" is kept at or below this.
    static constexpr int kMaxLoopsBetweenIdles = 1024;

    const std::vector<MoodSequence>& GetMoodSequences() const { return moodSequences; }
    Blinking& GetBlinking() { return blinking; }
    EyeMotion& GetEyeMotion() { return eyeMotion; }

    int minLoopsBetweenIdles = 1;
    int maxLoopsBetweenIdles = 3;
    float idle1ToIdle2Bias = 0.5f;

private:
    void PlanAll();
    void PlanSequence(size_t i);
    void AddBlinks(const MoodSequence& sequence, float start);
    int NextIdle(int current) const;
    void UpdateCurrentControl();
    float EntryLength(const MoodSequence& sequence, const MoodSequence::AnimToPlay& entry) const;

    AnimationControl* previousControl = nullptr;
    size_t plannedEntries = 0;  // of the sequences planned so far in PlanAll
    std::vector<MoodSequence> moodSequences;
    Blinking blinking;
    EyeMotion eyeMotion;
    String castName;
};
