/*
 * Plans glances of the eyes on a timeline and plays them as a move out, a hold and the same move
 * backwards. Init loads the clips and measures rest rotations, move lengths and lid limits, so it
 * must come before PlanLooks. Update finds the look under the clock, sets its clip, local time and
 * layerWeight, and samples the pose; Affect then may turn the eyes to the camera, rebases the
 * brows and blends the pose into the target. cameraLookPending, decided when a look ends, asks for
 * a camera look, and cameraLookPrepared marks the running look as one.
 */
#include "workout/trainer/EyeMotion.h"

#include <algorithm>
#include <cmath>

#include "base/core/Random.h"
#include "base/math/Math.h"
#include "base/math/Quaternion.h"
#include "base/serialization/Serializer.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/WorldPose.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Transformation.h"
#include "workout/trainer/Trainer.h"

namespace {

const char* const kKinds[2] = {"_anim", "_pose"};
const char* const kSizes[2] = {"Half", "Full"};
const char* const kDirectionNames[EyeMotion::kDirections] = {"_eyesUp",   "_eyesUpRight", "_eyesRight",
                                                             "_eyesDownRight", "_eyesDown", "_eyesDownLeft",
                                                             "_eyesLeft", "_eyesUpLeft"};

// The order matters, because Init finds bones by their position here: 0 and 1 are the eyes, 2 and
// 3 the left eye's lids, 6 to 9 the brows. The null entry closes the list.
const SimpleLayeredAnimationManager::MaskEntry kEyeMask[] = {
    {"Sc_Lf_Eye_A_Jnt", 1.0f},          {"Sc_Rt_Eye_A_Jnt", 1.0f},          {"Sc_Lf_UpperEyelid_A_Jnt", 1.0f},
    {"Sc_Lf_LowerEyelid_A_Jnt", 1.0f},  {"Sc_Rt_UpperEyelid_A_Jnt", 1.0f},  {"Sc_Rt_LowerEyelid_A_Jnt", 1.0f},
    {"Sc_Lf_OuterBrow_A_Jnt", 1.0f},    {"Sc_Rt_OuterBrow_A_Jnt", 1.0f},    {"Sc_Lf_InnerBrow_A_Jnt", 1.0f},
    {"Sc_Rt_InnerBrow_A_Jnt", 1.0f},    {nullptr, 0.0f},
};

// Gives the count of looks a random start, so that camera looks do not fall at the same place in
// each plan; a maximum of 0 gives 0 without a draw.
int RandomCameraGap(int maxLooks) { return maxLooks > 0 ? Random::Int(0, maxLooks) : 0; }

constexpr float kEyeRadiansPerDegree = Math::PI / 180.0f;

// The rotation of a bone in a pose (identity for a bone the pose lacks).
Matrix3 EyeBoneRotation(const LocalPose& pose, int bone) {
    Matrix3 r;
    if (bone < 0) return r;
    Transformation t;
    pose.GetBoneTransformation(u32(bone), t);
    t.GetRotation().ToRotationMatrix(r);
    return r;
}

void EyeYawPitch(const Matrix3& r, float& yaw, float& pitch) {
    float roll = 0.0f;
    r.ToEulerAnglesYXZ(yaw, pitch, roll);
}

int EyeBone(const ModelData& model, const String& prefix, int maskEntry) {
    return int(model.FindBoneIndex((prefix + String(kEyeMask[maskEntry].bone)).c_str()));
}

}  // namespace

EyeMotion::EyeMotion(Trainer* owner, const ModelData& modelData, LocalPose* sharedPose)
    : SimpleLayeredAnimationManager(owner, modelData, sharedPose, 32) {
    SetName("EyeMotion");
    looksSinceCamera = RandomCameraGap(maxLooksBetweenCamera);
}

// Undoes GetAnimIdx: index 25 is 16 + 8 + 1, so kind 1, size 1 and direction 1, which gives
// "face_pose_eyesUpRightFull.mrw" after the prefix.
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
    // Times between looks and holds are no less than 0, each maximum no less
    // than its minimum: a look then always moves the plan on.
    minHoldHalf = UsableSeconds(minHoldHalf);
    maxHoldHalf = std::max(UsableSeconds(maxHoldHalf), minHoldHalf);
    minHoldFull = UsableSeconds(minHoldFull);
    maxHoldFull = std::max(UsableSeconds(maxHoldFull), minHoldFull);
    minTimeBetweenLooks = UsableSeconds(minTimeBetweenLooks);
    maxTimeBetweenLooks = std::max(UsableSeconds(maxTimeBetweenLooks), minTimeBetweenLooks);
    // A camera look after more looks than a workout has never comes.
    minLooksBetweenCamera = std::clamp(minLooksBetweenCamera, 0, kMaxLooksBetweenCamera);
    // Needs the minimum already clamped, since it is the lower limit here. With the maximum no
    // less than the minimum, the divisor in TryToLookAtCamera is at least 1.
    maxLooksBetweenCamera = std::clamp(maxLooksBetweenCamera, minLooksBetweenCamera, kMaxLooksBetweenCamera);
}

void EyeMotion::Init(const String& prefix) {
    for (int i = 0; i < 32; ++i) LoadFace(i, GetFileName(prefix, i));
    // PlanLooks reserves time before a direction is drawn, so it needs the longest move of each
    // size as well as the single lengths.
    for (int size = 0; size < 2; ++size) {
        maxMoveDuration[size] = 0.0f;
        for (int d = 0; d < kDirections; ++d) {
            moveDurations[size][d] = GetDuration(GetAnimIdx(ANIM, HalfOrFull(size), MotionType(d)));
            maxMoveDuration[size] = std::max(maxMoveDuration[size], moveDurations[size][d]);
        }
    }
    InitTrackMask(kEyeMask, prefix);
    // The rest matrices below are read from the pose, so it has to be sampled with no clip
    // playing. FillLookCache comes last because it uses the left eye's rest matrix and the lid
    // bones.
    StopControl();
    sampler->SampleAnimations(*pose);
    for (int e = 0; e < 2; ++e) {
        eyeBones[e] = EyeBone(model, prefix, e);
        eyeRest[e] = Matrix4();
        if (eyeBones[e] >= 0) pose->GetBoneMatrix(u32(eyeBones[e]), eyeRest[e]);
    }
    eyeRotation = EyeBoneRotation(*pose, eyeBones[0]);
    eyeRelative = Matrix3();
    for (int l = 0; l < 2; ++l) lidBones[l] = EyeBone(model, prefix, 2 + l);
    for (int b = 0; b < 4; ++b) {
        browBones[b] = EyeBone(model, prefix, 6 + b);
        browRest[b] = Matrix4();
        if (browBones[b] >= 0) pose->GetBoneMatrix(u32(browBones[b]), browRest[b]);
    }
    FillLookCache();
}

void EyeMotion::FillLookCache() {
    lookCache = LookCache();
    // Without the left eye or one of its lids no look is marked present, so ChooseCameraLook finds
    // nothing and the eyes only make their random looks.
    if (eyeBones[0] < 0 || lidBones[0] < 0 || lidBones[1] < 0) return;
    // Multiplying by the inverse rest rotation leaves just the turn away from rest, so the cached
    // angles compare directly with those from WithinCameraBounds, which start from eyeRelative.
    const Matrix3 restInverse = eyeRest[0].GetMatrix3().Inverse();
    for (int size = 0; size < 2; ++size) {
        for (int d = 0; d < kDirections; ++d) {
            const int index = GetAnimIdx(POSE, HalfOrFull(size), MotionType(d));
            if (!HasAnimation(index)) continue;
            PlayControl(index, 0, 1.0f);
            // The middle of the held pose stands for the whole hold.
            SetLocalClock(0.5f * GetDuration(index));
            sampler->SampleAnimations(*pose);
            float yaw = 0.0f, pitch = 0.0f;
            EyeYawPitch(restInverse * EyeBoneRotation(*pose, lidBones[0]), yaw, pitch);
            lookCache.upperLidPitch[size][d] = pitch;
            EyeYawPitch(restInverse * EyeBoneRotation(*pose, lidBones[1]), yaw, pitch);
            lookCache.lowerLidPitch[size][d] = pitch;
            EyeYawPitch(restInverse * EyeBoneRotation(*pose, eyeBones[0]), yaw, pitch);
            lookCache.eyeYaw[size][d] = yaw;
            lookCache.present[size][d] = true;
            // These two span the widest lid range over all present poses. CanLookAtCamera uses
            // them for a first test, before ChooseCameraLook checks the lids of single looks.
            lookCache.maxUpperLidPitch = std::max(lookCache.maxUpperLidPitch, lookCache.upperLidPitch[size][d]);
            lookCache.minLowerLidPitch = std::min(lookCache.minLowerLidPitch, lookCache.lowerLidPitch[size][d]);
            StopControl();
        }
    }
    // Leave the layer at rest, as before the caches were filled.
    sampler->SampleAnimations(*pose);
}

bool EyeMotion::LookRotation(const Vector3& direction, Matrix3& look) {
    // Written as a negated comparison so that a direction with NaN parts is refused too, before
    // Normalize could divide by a zero length.
    if (!(direction.SquaredLength() > Math::ZERO_TOLERANCE)) return false;
    Vector3 v = direction;
    v.Normalize();
    // Up: the Y axis without its part along v; Z when v runs along Y.
    Vector3 axis(0.0f, 1.0f, 0.0f);
    // For a direction along +Z, up stays (0, 1, 0) and side becomes (1, 0, 0), so the result is
    // the identity: no turn.
    Vector3 up = axis - v * axis.Dot(v);
    if (up.SquaredLength() <= Math::ZERO_TOLERANCE) {
        axis = Vector3(0.0f, 0.0f, 1.0f);
        up = axis - v * axis.Dot(v);
    }
    up.Normalize();
    Vector3 side = up.Cross(v);
    side.Normalize();
    look = Matrix3(side.x, up.x, v.x, side.y, up.y, v.y, side.z, up.z, v.z);
    look.Orthonormalize();
    return true;
}

bool EyeMotion::WithinCameraBounds(const Matrix3& look, float upperLid, float lowerLid, float& yaw,
                                   float& pitch) const {
    // Yaw and pitch are handed back even when the answer is false. The limits are in degrees and
    // the lid pitches in radians, hence the conversions.
    EyeYawPitch(look * eyeRelative, yaw, pitch);
    const float yawDegrees = std::fabs(yaw) / kEyeRadiansPerDegree;
    const float pitchDegrees = std::fabs(pitch) / kEyeRadiansPerDegree;
    // Both angles must be small for a refusal: with limits of 5 degrees, yaw 3 and pitch 4 is
    // refused, while yaw 3 and pitch 6 goes on to the next tests.
    if (yawDegrees < minCameraYaw && pitchDegrees < minCameraPitch) return false;  // too small a move
    if (yawDegrees > maxCameraYaw) return false;
    // The offsets shift the lid limits: with lids at 10 and -10 degrees and offsets of 5 and -5,
    // pitches from -15 to 15 pass.
    if (pitch > upperLid + upperLidOffset * kEyeRadiansPerDegree) return false;
    if (pitch < lowerLid + lowerLidOffset * kEyeRadiansPerDegree) return false;
    return true;
}

bool EyeMotion::ChooseCameraLook(const LookCache& cache, float yaw, float pitch, int& size, int& direction) const {
    float best = 0.0f;
    bool found = false;
    for (int s = 0; s < 2; ++s) {
        for (int d = 0; d < kDirections; ++d) {
            if (!cache.present[s][d]) continue;
            const float upper = cache.upperLidPitch[s][d] + upperLidOffset * kEyeRadiansPerDegree;
            const float lower = cache.lowerLidPitch[s][d] + lowerLidOffset * kEyeRadiansPerDegree;
            if (pitch > upper || pitch < lower) continue;
            const float score = std::fabs(pitch - (upper - lower)) + std::fabs(yaw - cache.eyeYaw[s][d]);
            // The found flag lets the first fitting look in whatever its score, as best starts at
            // 0. Size and direction stay untouched when nothing fits, so callers must test the
            // result.
            if (!found || score < best) {
                found = true;
                best = score;
                size = s;
                direction = d;
            }
        }
    }
    return found;
}

bool EyeMotion::EyeWorldMatrices(Matrix4& left, Matrix4& right) const {
    if (trainer == nullptr || trainer->GetModel() == nullptr || eyeBones[0] < 0 || eyeBones[1] < 0) return false;
    const WorldPose* world = trainer->GetModel()->GetWorldPose();
    if (world == nullptr) return false;
    world->GetBoneMatrix(u32(eyeBones[0]), left);
    world->GetBoneMatrix(u32(eyeBones[1]), right);
    // An all-zero matrix counts as missing, as CameraLookRotation goes on to invert the left one.
    return left != Matrix4::ZERO && right != Matrix4::ZERO;
}

bool EyeMotion::CameraLookRotation(Matrix3& look) const {
    Matrix4 left, right;
    if (!EyeWorldMatrices(left, right)) return false;
    const Camera* camera = RenderEngine::Instance()->GetCurrentCamera();
    if (camera == nullptr) return false;
    const Vector3 centre = (left.GetTranslation() + right.GetTranslation()) * 0.5f;
    Vector3 v = centre - camera->GetTransformation().GetMatrix().GetTranslation();
    if (!(v.SquaredLength() > 0.0f)) return false;  // the camera in the eyes: no direction
    v.Normalize();
    // The direction is worked out from the midpoint of the eyes and brought into the left eye's
    // frame, because Affect later gives both eyes the same rotation.
    return LookRotation(left.GetMatrix3().Inverse() * v, look);
}

bool EyeMotion::CanLookAtCamera(int& size, int& direction) const {
    if (lidBones[0] < 0 || lidBones[1] < 0) return false;
    for (int brow : browBones) {
        if (brow < 0) return false;
    }
    Matrix3 look;
    if (!CameraLookRotation(look)) return false;
    float yaw = 0.0f, pitch = 0.0f;
    if (!WithinCameraBounds(look, lookCache.maxUpperLidPitch, lookCache.minLowerLidPitch, yaw, pitch)) return false;
    return ChooseCameraLook(lookCache, yaw, pitch, size, direction);
}

bool EyeMotion::PrepareToLookAtCamera(int index) {
    if (index < 0 || size_t(index) >= motions.size()) return false;
    int size = 0, direction = 0;
    if (!CanLookAtCamera(size, direction)) return false;
    MotionSequence& m = motions[size_t(index)];
    m.size = HalfOrFull(size);
    m.direction = MotionType(direction);
    // Start and release stay, but the hold begins and the return ends by the new duration: with
    // start 2, release 4 and a duration of 0.3, the hold runs from 2.3 and the eyes are back at
    // 4.3.
    m.duration = moveDurations[size][direction];
    return true;
}

void EyeMotion::PlanLooks(float start, float end) {
    // The least time a look takes: out and back, the shortest hold and the shortest gap. With
    // moves of 0.2 s and the default settings that is 1.0 s for a half look and 1.5 s for a full
    // one, so with 1.2 s left only a half look is planned.
    const float halfNeed = 2.0f * maxMoveDuration[HALF] + minHoldHalf + minTimeBetweenLooks;
    const float fullNeed = 2.0f * maxMoveDuration[FULL] + minHoldFull + minTimeBetweenLooks;
    float t = start;
    while (end - t > halfNeed && motions.size() < kMaxPlanEntries) {
        const HalfOrFull size = end - t < fullNeed ? HALF : (Random::Float() < fullToHalfBias ? FULL : HALF);
        const float next = AddBetween(t, end, size);
        if (!(next > t)) break;  // a look that does not advance time ends the planning
        t = next;
    }
}

float EyeMotion::AddBetween(float t, float end, HalfOrFull size) {
    const float lookStart = t + minTimeBetweenLooks + (maxTimeBetweenLooks - minTimeBetweenLooks) * Random::Float();
    const MotionType direction = MotionType(Random::Int(0, kDirections));
    if (!HasAnimation(GetAnimIdx(ANIM, size, direction)) || !HasAnimation(GetAnimIdx(POSE, size, direction))) {
        // Returning end leaves PlanLooks no time to fill, so planning of this window stops here.
        return end;
    }
    const float d = moveDurations[size][direction];
    const float reached = lookStart + d;
    const float earliest = reached + (size == FULL ? minHoldFull : minHoldHalf);
    // The draw's upper limit leaves room for the way back: with end 10 and a move of 0.2 s it lies
    // at 9.8 at the latest, even if the longest hold would allow more.
    const float latest = std::min(reached + (size == FULL ? maxHoldFull : maxHoldHalf), end - d);
    const float release = earliest + (latest - earliest) * Random::Float();
    motions.push_back({direction, size, lookStart, d, release});
    return release + d;
}

bool EyeMotion::TryToLookAtCamera() {
    if (!lookAtCamera || looksSinceCamera < minLooksBetweenCamera) return false;
    if (looksSinceCamera >= maxLooksBetweenCamera) return true;
    // The chance grows with each look since the last camera look: with a minimum of 1 and a
    // maximum of 3 it is 1/3 after one look and 2/3 after two, and after three the look is
    // certain.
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
        // Looks are appended in time order, so the first one not yet over is either the running
        // look or the next to come.
        if (t >= m.release + m.duration) continue;  // over
        if (t < m.start) {
            m.direction = MotionType(Random::Int(0, kDirections));  // drawn again until it starts
            break;
        }
        // With no clip playing, this is the frame in which the look starts, so the camera is tried
        // once per look. A failed try leaves the planned look as it is.
        if (t < m.start + m.duration && control == nullptr && cameraLookPending) {
            cameraLookPrepared = PrepareToLookAtCamera(int(i));
        }
        // Taken after the camera try, which may have changed the duration. A move of 0.5 s fades
        // over its first 0.15 s, so 0.06 s into it the weight is 0.4.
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
            // The hold can outlast its clip, so the time wraps around; a clip of length 0 is left
            // out because fmod by 0 gives NaN.
            if (held > 0.0f) local = std::fmod(local, held);
            layerWeight = 1.0f;
        } else {
            chosen = GetAnimIdx(ANIM, m.size, m.direction);
            speed = -1.0f;
            // The move's time runs down from its full length to 0, so the weight fades out as the
            // eyes come back to rest.
            local = m.duration - (t - m.release);
            layerWeight = local > fade ? 1.0f : (fade > 0.0f ? local / fade : 1.0f);
        }
        break;
    }
    currentMotion = int(i);
    if (chosen < 0 && control != nullptr) {
        // A look just ended.
        looksSinceCamera = cameraLookPrepared ? 0 : looksSinceCamera + 1;
        // Decided after the count is updated. With both limits at 1, a camera look sets the count
        // to 0 and the next look is an ordinary one; when that ends the count is 1 and a camera
        // look is asked for again.
        cameraLookPending = TryToLookAtCamera();
        cameraLookPrepared = false;
        StopControl();
    } else if (chosen >= 0) {
        // The clip is started only on a change or after a stop; on other frames setting its local
        // time is enough.
        if (chosen != currentAnimation || control == nullptr) PlayControl(chosen, loops, speed);
        SetLocalClock(local);
    }
    // The eye as last sampled, before this frame's sample.
    if (eyeBones[0] >= 0) eyeRelative = eyeRest[0].GetMatrix3().Inverse() * EyeBoneRotation(*pose, eyeBones[0]);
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
    if (target == nullptr) return;
    // Between looks layerWeight still holds the last look's value, so the layer must not be
    // blended. The eye rotation is still refreshed, as the next camera turn builds on it.
    if (control == nullptr) {
        eyeRotation = EyeBoneRotation(*pose, eyeBones[0]);
        return;
    }
    Matrix3 look;
    // The eyes are turned to the camera only at full weight, not during the fades, and on each
    // such frame anew, so they follow a moving camera or head.
    if (cameraLookPrepared && std::fabs(layerWeight - 1.0f) <= Math::ZERO_TOLERANCE &&
        size_t(currentMotion) < motions.size() && CameraLookRotation(look)) {
        const MotionSequence& m = motions[size_t(currentMotion)];
        float yaw = 0.0f, pitch = 0.0f;
        if (!WithinCameraBounds(look, lookCache.upperLidPitch[m.size][m.direction],
                                lookCache.lowerLidPitch[m.size][m.direction], yaw, pitch)) {
            // Beyond the limits the identity keeps the eyes at the rotation they last had.
            look = Matrix3();
        }
        // eyeRotation comes from the previous call, not from this frame's sample, so the turns add
        // up from frame to frame; orthonormalizing keeps rounding errors from building up.
        eyeRotation = eyeRotation * look;
        eyeRotation.Orthonormalize();
        for (int e = 0; e < 2 && eyeBones[e] >= 0; ++e) {
            Transformation eye;
            eye.SetTranslation(eyeRest[e].GetTranslation());
            eye.SetRotation(Quaternion(eyeRotation));
            pose->SetBoneTransformation(u32(eyeBones[e]), eye);
        }
    }
    eyeRotation = EyeBoneRotation(*pose, eyeBones[0]);
    // The brows move by the layer's change from rest on top of the target's brows.
    for (int b = 0; b < 4; ++b) {
        if (browBones[b] < 0) continue;
        // If the layer turns a brow 5 degrees from rest and the target's brow stands at 10 about
        // the same axis, the pose gets 15. Position comes from the target, so another layer's brow
        // movement is kept.
        const Matrix3 relative = browRest[b].GetMatrix3().Inverse() * EyeBoneRotation(*pose, browBones[b]);
        Transformation brow;
        target->GetBoneTransformation(u32(browBones[b]), brow);
        Matrix3 onTarget = EyeBoneRotation(*target, browBones[b]) * relative;
        onTarget.Orthonormalize();
        brow.SetRotation(Quaternion(onTarget));
        pose->SetBoneTransformation(u32(browBones[b]), brow);
    }
    // Has to come last: the brows above are built from the target as it was before this layer, and
    // the pose must already hold the final eyes and brows.
    target->Combine(*pose, 0.0f, layerWeight, mask);
}
