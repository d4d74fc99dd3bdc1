/*
 * Plays one workout in step with the sound clock. Init expands the bound definition into timed
 * steps, sequences and camera shots, once trainer and tempo exist. Start hands the steps to the
 * trainer; after that Update reads the sound clock, finds the step for that time, moves the white
 * fade and poses the trainer, and UpdateCamera aims the shot at that pose. The step index, its
 * start time and the clock are shared between them, so their order within a frame matters. Exit
 * frees it all and drops the definition, which must be bound again before another Init.
 */
#include "workout/running/Workout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/math/Math.h"
#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "effects/FogParameters.h"
#include "engine/animation/AnimationData.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Constants.h"
#include "engine/render/Render3D.h"
#include "sound/Main.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/WorldPose.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/CameraInfo.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/events/EventMgr.h"
#include "workout/events/Evt_Pause_Workout.h"
#include "workout/events/Evt_Workout_Paused.h"
#include "workout/events/WorkoutEventListener.h"
#include "workout/running/ExerciseStep.h"
#include "workout/running/WorkoutCamera.h"
#include "workout/running/WorkoutHooks.h"
#include "workout/trainer/Trainer.h"

namespace {

// This name is compared with a sequence's ID, kWhiteBlend with an animation's name and without
// regard to case; the two are not interchangeable.
const char* const kTransition = "WhiteBlendTransition";
const char* const kWhiteBlend = "whiteblend";
const char* const kCameraOffsetScript = "[CommonScripts]/camera/cameraOffset.lua";

bool IsTransition(const CData::SequenceInfo* info) {
    return info != nullptr && info->sequenceID.Compare(String(kTransition)) == 0;
}

// The fade's alpha after `timer` seconds of a fade `length` seconds long:
// 255 / length x timer, plus 5, at most 255. A fade over no time is complete.
u8 FadeAlpha(float length, float timer) {
    if (!(length > 0.0f)) {
        return 255;
    }
    // Two seconds of fade after one second give a ramp of 127.5 and an alpha of 127 + 5 = 132. At
    // timer 0 the alpha is already 5, which is why the fade-out in UpdateWhiteBlending takes 5 or
    // less as finished. A timer slightly below zero can make the sum negative, so it is held at 0
    // before the narrowing to u8.
    const float ramp = 255.0f / length * timer;
    if (!(ramp < 250.0f)) {
        return 255;  // also keeps a huge or undefined value out of the integer conversion
    }
    return u8(std::max(0, int(ramp) + 5));
}

// The beat as a whole number: truncated toward zero; values an int cannot
// hold are clamped (NaN counts as 0).
int WholeBeat(float beat) {
    if (!(beat == beat)) return 0;
    // 2147483520 is the largest float below 2^31; the next one up would overflow the conversion.
    // The lower bound, -2^31, is itself a float and an int.
    if (beat >= 2147483520.0f) return INT32_MAX;
    if (beat <= -2147483648.0f) return INT32_MIN;
    return int(beat);
}

// True, with the function's number in `value`, when the script has the
// function and it returned a number.
bool CallNumberFunction(Script* script, const char* function, float& value) {
    // The active script is state of the manager, shared by all its callers, so the caller must
    // hold the script call lock across this function.
    ScriptManager::Instance()->SetScriptAsActive(script);
    if (!script->PreCallFunc(function)) {
        return false;
    }
    // Once PreCallFunc has succeeded, PostCallFunc has to follow even when the call or the pop
    // fails, so the outcome is kept in a variable instead of being returned here.
    const bool got = script->CallFunc(true) && script->PopReturnValue(&value);
    script->PostCallFunc();
    return got;
}

// A fade time that is not a finite positive number ends the fade at once (0),
// as the trainer reads its blend time.
float UsableFadeTime(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

Workout::Workout(bool) {}

// The steps go before the trainer because CleanupExercises still calls Stop on it. The listener is
// unregistered before its delete, or the event manager would be left with a dangling pointer.
Workout::~Workout() {
    // Exit normally ran first and left all of this empty.
    CleanupExercises();
    delete trainer;
    for (WorkoutCamera* camera : workoutCameras) delete camera;
    if (listener != nullptr) {
        EventMgr::Instance()->UnRegisterListener(listener, Evt_Pause_Workout::ms_Type);
        delete listener;
    }
}

// The definition is borrowed: steps, sequences and shots keep pointers into it, so it has to
// outlive them until Exit. Binding alone builds nothing; Init does that.
void Workout::BindWorkoutInfo(const CData::WorkoutInfo* info) { workoutInfo = info; }

// Returns false, with nothing created, when no definition is bound. The order inside is fixed: the
// trainer must exist before PreloadWorkout, which loads animations through it and looks up bones
// in its model, and the tempo must be set before it, because step and shot lengths are divided by
// it.
bool Workout::Init(float bpm) {
    if (workoutInfo == nullptr) {
        return false;
    }
    // A repeated Init without Exit keeps the listener already registered, so a pause request is
    // not handled twice.
    if (listener == nullptr) {
        listener = new WorkoutEventListener(this);
        EventMgr::Instance()->RegisterListener(listener, Evt_Pause_Workout::ms_Type);
    }

    CData::ClassInfo classInfo;
    WorkoutManager::Instance()->GetClassById(workoutInfo->classID, classInfo);

    delete trainer;
    // The workout's own trainer takes precedence; the class's character is the fallback for an
    // empty name.
    String trainerName = workoutInfo->trainer.Length() > 0 ? workoutInfo->trainer : classInfo.character;
    trainer = new Trainer(trainerName);
    trainer->Initialize(classInfo);

    // The music's rule too: the sound system prepares the same tempo.
    tempo = workoutInfo->PlayTempo(bpm);

    PreloadWorkout();
    ReadCameraOffsetScript();

    trainer->SetMotionTrailColor(&classInfo);
    UsbCamera::Instance();
    return true;
}

// Builds in two passes. The first creates the steps and loads their animations in name order; the
// second walks the same steps in workout order and computes the timing. They can't be merged,
// since LoadStepAndAdd derives the playback speed from animation data that must be loaded by then.
// Steps and sequences of an earlier call are dropped first.
void Workout::PreloadWorkout() {
    DeleteSteps();
    time = 0.0f;
    totalDuration = 0.0f;
    exerciseIndex = 0;

    // Every step of every sequence, in workout order, and the same steps by
    // animation name, so that steps sharing an animation load one after another.
    const auto& definitionSequences = workoutInfo->sequences;
    std::vector<ExerciseStep*> ordered;
    std::vector<std::pair<String, ExerciseStep*>> byName;
    for (size_t s = 0; s < definitionSequences.size(); ++s) {
        const CData::SequenceInfo* sequence = definitionSequences[s];
        for (size_t a = 0; a < sequence->animations.size(); ++a) {
            const CData::AnimationInfo* animation = sequence->animations[a];
            auto* step = new ExerciseStep;
            step->sequenceIndex = int(s);
            step->indexInSequence = int(a);
            step->animationInfo = animation;
            // A step without a positive beat count gets one beat, which keeps repetitionSeconds
            // above zero for the speed division in LoadStepAndAdd.
            step->beats = animation->beats > 0 ? float(animation->beats) : 1.0f;
            step->repetitions = std::max(0, animation->repetitions);  // no negative durations
            ordered.push_back(step);
            byName.emplace_back(animation->animationName, step);
        }
    }
    // The sort touches just the name list; `ordered` keeps the workout order that the second pass
    // relies on.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const auto& a, const auto& b) { return a.first.Compare(b.first) < 0; });

    const String archive = String("[PP]\\datafiles\\") + workoutInfo->classID + String("_anims.dat");
    // The archive is opened once around the whole loop, so the loads in between can read from it,
    // and closed when the last step is done.
    DataFileSystem::Instance()->Open(archive.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0);
    for (auto& [name, step] : byName) {
        if (name.CompareNoCase(String(kWhiteBlend)) == 0) {
            continue;  // a white fade has no trainer animation
        }
        AnimationStub* stub = &step->animationStub;
        trainer->LoadExerciseAnimation(name, stub, false);
    }
    DataFileSystem::Instance()->Close(archive.c_str(), false);

    moveSequenceCount = 0;
    // While set, a sequence also counts as having a move when one of the next two has. Take A with
    // two animations and no move, B with no move and C with a move: A just switches the look-ahead
    // on, B is marked because of C, C by its own move, and moveSequenceCount ends at 2.
    bool lookAhead = false;
    size_t next = 0;
    for (size_t s = 0; s < definitionSequences.size(); ++s) {
        const CData::SequenceInfo* info = definitionSequences[s];
        Sequence sequence;
        sequence.info = info;
        sequence.firstStep = int(steps.size());
        // `next` runs on across sequences, so each step is taken once. A sequence without
        // animations takes none but still gets its entry below, which keeps the indices of
        // `sequences` equal to those of the definition.
        for (; next < ordered.size() && ordered[next]->sequenceIndex == int(s); ++next) {
            ExerciseStep* step = ordered[next];
            if (step->animationInfo->move.Length() > 0) {
                sequence.hasMove = true;
            }
            LoadStepAndAdd(step, sequence, step->animationInfo);
        }
        if (IsTransition(info)) {
            // A transition does not count as a move sequence, even if one of its animations names
            // a move.
            sequence.hasMove = false;
            lookAhead = false;
        } else if (lookAhead) {
            if (s + 1 < definitionSequences.size() && CheckForMove(definitionSequences[s + 1])) {
                sequence.hasMove = true;
            } else if (s + 2 < definitionSequences.size() && CheckForMove(definitionSequences[s + 2])) {
                sequence.hasMove = true;
            }
        } else if (info->animations.size() >= 2) {
            lookAhead = true;  // until the next transition
        }
        sequence.numSteps = int(steps.size()) - sequence.firstStep;
        totalDuration += sequence.duration;
        if (sequence.hasMove) {
            ++moveSequenceCount;
        }
        sequences.push_back(sequence);
    }
    BuildCameraShots();
}

// Factor from the definition's seconds to played seconds. With a usable base of 120 and a tempo of
// 150 it is 0.8, so a shot written for seconds 10 to 20 is shown from 8 to 16.
float Workout::BaseTempoScale() const {
    const float base = workoutInfo != nullptr ? workoutInfo->baseBPM : 0.0f;
    // Without a usable base tempo the shots' times are taken as they stand.
    return CData::WorkoutInfo::IsUsableTempo(base) && tempo > 0.0f ? base / tempo : 1.0f;
}

namespace {

// A bone name that asks for a look-at: not empty, no "none" in any case.
bool LooksAtBone(const String& bone) { return bone.Length() > 0 && bone.FindNoCase(String("none")) < 0; }

}  // namespace

// Replaces all shots with fresh ones from the definition, which must be bound. It needs the final
// tempo for the shot lengths and the trainer's model for the bone indices; without a model a named
// bone gets index -1 and UpdateCamera does not aim. The look-at history is emptied so that
// smoothing doesn't start from an earlier workout's bone.
void Workout::BuildCameraShots() {
    for (WorkoutCamera* camera : workoutCameras) delete camera;
    workoutCameras.clear();
    cameraIndex = -1;
    nextCameraSwitch = -1.0f;
    lookAtHistory.clear();
    const float scale = BaseTempoScale();
    const AnimatedModel* model = trainer != nullptr ? trainer->GetModel() : nullptr;
    for (size_t i = 0; i < workoutInfo->cameras.size(); ++i) {
        const CData::CameraInfo* info = workoutInfo->cameras[i];
        if (info == nullptr) continue;
        auto* shot = new WorkoutCamera;
        // Counts the shots kept, not the definition's cameras: null entries are skipped, so the
        // two numberings can differ.
        shot->index = int(workoutCameras.size());
        shot->info = info;
        shot->type = info->type;
        shot->start = info->start;
        shot->wobbleEffect = info->wobbleEffect;
        shot->boneName = info->boneName;
        shot->beats = info->beats;
        shot->repetition = info->repetition;
        shot->offset = info->offset;
        if (LooksAtBone(shot->boneName)) {
            shot->boneIndex = model != nullptr ? model->GetModel().FindBoneIndex(shot->boneName.c_str()) : -1;
        }
        shot->ReloadCamera(tempo, shot->beats, scale);
        // 16 beats at tempo 120 last 8 seconds; with a repetition of 2 the shot length is 16
        // seconds.
        shot->shotLength = 60.0f * shot->beats / tempo * float(shot->repetition);
        workoutCameras.push_back(shot);
    }
    if (!workoutCameras.empty()) {
        cameraIndex = 0;
        // Zero is already due, so the first UpdateCamera with a running clock chooses the shot for
        // the actual time.
        nextCameraSwitch = 0.0f;
        if (workoutCameras[0]->controller != nullptr) {
            workoutCameras[0]->controller->Update(0.0001f);
        }
    }
}

// Chooses the shot covering played time t and sets when to look again. The last covering shot in
// the list wins, unless an earlier one has prio. With scale 1 and shots 0 to 10 and 10 to 20, t =
// 5 takes the first and sets the next switch to 10; at t = 10 both cover the time and the second
// wins. Returns false and leaves cameraIndex alone when nothing covers t.
bool Workout::SetCameraIndexForTime(float t) {
    const float scale = BaseTempoScale();
    nextCameraSwitch = -1.0f;
    int chosen = -1;
    for (size_t i = 0; i < workoutCameras.size(); ++i) {
        const WorkoutCamera& shot = *workoutCameras[i];
        const float start = shot.start;
        const float end = shot.info != nullptr ? start + shot.info->duration : start;
        if (t > scale * end) {
            continue;  // over
        }
        if (t < scale * start) {
            if (chosen >= 0) {
                // The search ends at the first shot still to come after the chosen one, so the
                // switch time is right only if the shots are listed by start.
                nextCameraSwitch = scale * start;
                break;
            }
            continue;  // not begun
        }
        chosen = int(i);
        if (shot.info != nullptr && shot.info->prio) {
            // A shot is over when t is strictly greater than its end; the extra 0.01 seconds puts
            // the next search past that test.
            nextCameraSwitch = scale * end + 0.01f;  // a later shot covering the time would win otherwise
            break;
        }
    }
    if (chosen < 0) {
        return false;
    }
    WorkoutCamera& shot = *workoutCameras[size_t(chosen)];
    if (shot.controller != nullptr) {
        // The controller's clock runs in the definition's seconds from the shot's start, hence the
        // division. At scale 0.8, t = 10 and start 10 it is set to 12.5 - 10 = 2.5.
        shot.controller->SetClock(t / scale - shot.start);
    }
    cameraIndex = chosen;
    return true;
}

// Low-pass filter over the bone's position, so that the camera does not copy each jerk of the
// trainer. It starts from the oldest stored point and moves a tenth of the way to each later one,
// then to the new one. If x is 0 on the first call and 10 afterwards, the results are 0, 1 and
// 1.09. Each call adds an entry, so the smoothing depends on the frame rate.
Vector3 Workout::GetSmoothLookAt(const Matrix4& boneMatrix) {
    const Vector3 p = boneMatrix.GetTranslation();
    if (lookAtHistory.empty()) {
        lookAtHistory.push_back(p);
        return p;
    }
    if (lookAtHistory.size() >= 10) {
        lookAtHistory.pop_front();
    }
    auto it = lookAtHistory.begin();
    Vector3 smooth = *it;
    for (++it; it != lookAtHistory.end(); ++it) smooth = smooth + (*it - smooth) * 0.1f;
    smooth = smooth + (p - smooth) * 0.1f;
    // The smoothed point is stored, not the raw one. A history that is not empty also tells
    // UpdateCamera that a shot has been aimed before.
    lookAtHistory.push_back(smooth);
    return smooth;
}

// Sets the step's timing from the tempo, which must be positive, and passes the step to `steps`,
// whose DeleteSteps frees it. 8 beats at tempo 120 make a repetition of 4 seconds, and 10
// repetitions make 40. An animation 2 seconds long then gets speed factor 0.5. A step without
// animation data, such as a white fade, keeps its factor.
void Workout::LoadStepAndAdd(ExerciseStep* step, Sequence& sequence, const CData::AnimationInfo* animation) {
    step->animationInfo = animation;
    step->repetitionSeconds = 60.0f * step->beats / tempo;
    step->duration = step->repetitionSeconds * float(step->repetitions);
    if (const AnimationData* data = step->animationStub.animationData) {
        // One loop of the animation per repetition.
        step->speedFactor = data->GetDuration() / step->repetitionSeconds;
    }
    steps.push_back(step);
    sequence.duration += step->duration;
}

// Reads optional camera settings. Without the script, or without one of its functions, the fields
// concerned keep the values they had.
void Workout::ReadCameraOffsetScript() {
    const String path = FileSystem::Instance()->DecodePath(String(kCameraOffsetScript));
    Script* script = ScriptManager::Instance()->LoadFile(path.c_str(), true);
    if (script == nullptr) {
        return;
    }
    // Deleting the script changes the manager's active script, which every
    // caller sets under the call lock: the delete stays inside it.
    ScriptCallLock hold;
    float value = 0.0f;
    if (CallNumberFunction(script, "GetCameraDuration", value)) {
        cameraOffsetDuration = UsableFadeTime(value);
    }
    if (CallNumberFunction(script, "GetCameraDamper", value)) {
        cameraDamper = value;
    }
    // The factor scales the offset near the origin: a share of it, 0 to 1. A
    // value that is not a number leaves the full offset.
    if (CallNumberFunction(script, "GetCamerMinOffsetFactor", value) && !std::isnan(value)) {
        minOffsetFactor = std::clamp(value, 0.0f, 1.0f);
    }
    delete script;
}

// The trainer is stopped first because Start gave it pointers to the steps deleted here.
void Workout::CleanupExercises() {
    if (trainer != nullptr) {
        trainer->Stop();
    }
    DeleteSteps();
}

// Sequences hold index ranges into `steps`, so both lists are emptied together.
void Workout::DeleteSteps() {
    for (ExerciseStep* step : steps) delete step;  // the stub goes with its step
    steps.clear();
    sequences.clear();
}

// Clears each pointer it frees, so the destructor or a second Exit finds nothing left to delete.
void Workout::Exit() {
    CleanupExercises();
    delete trainer;
    trainer = nullptr;
    for (WorkoutCamera* camera : workoutCameras) delete camera;
    workoutCameras.clear();
    cameraIndex = -1;
    workoutInfo = nullptr;
    if (listener != nullptr) {
        EventMgr::Instance()->UnRegisterListener(listener, Evt_Pause_Workout::ms_Type);
        delete listener;
        listener = nullptr;
    }
}

// Does not start the sound when there are no steps or no trainer. Otherwise the sound starts
// first, since its clock supplies the time from which the trainer and the first Update work.
void Workout::Start() {
    WorkoutHooks::CheckErrorWithDummyIO();
    if (steps.empty() || trainer == nullptr) {
        return;
    }
    CSound::Main::WorkoutStart();
    time = float(CSound::Main::WorkoutGetCurrentMs() / 1000.0);
    trainer->Start();

    // Starts and ends on whole beats: S = 60 B / tempo over the running sum B.
    double beats = 0.0;
    for (ExerciseStep* step : steps) {
        // One step's end and the next one's start come from the same beat sum, so they are equal
        // and rounding does not add up over the workout. At tempo 120, a first step of 8 beats and
        // 4 repetitions fills 0 to 16 seconds, and the second starts at 16.
        const float start = float(60.0 * beats / tempo);
        beats += std::trunc(double(step->beats) * double(step->repetitions));
        const float end = float(60.0 * beats / tempo);
        trainer->PlayExerciseStep(step, -start, end - start);
    }
    trainer->RegisterEndOfSequences();
    // The first frame is filmed as the rest: the trainer posed at the start
    // and the shot already turned to its bone.
    Update(0.0f);
    UpdateCamera(0.0f);
}

// The step index needs no reset here: with the sound clock back near zero, SetExerciseIndexForTime
// notices that time lies before the current step and searches from the first one.
void Workout::Restart() {
    if (trainer != nullptr) {
        trainer->Stop();
    }
    Start();
    Update(0.0f);
    if (!workoutCameras.empty()) {
        cameraIndex = 0;
        // Makes a switch due at once, so UpdateCamera searches for the right shot as soon as the
        // clock runs.
        nextCameraSwitch = 0.0f;
        if (workoutCameras[0]->controller != nullptr) {
            workoutCameras[0]->controller->Restart();
        }
    }
}

// The pause takes effect through the sound: while its clock stands, Update measures no progress
// and UpdateCamera holds the shot. The event then tells listeners about the new state.
void Workout::Pause(bool pause) {
    if (pause) {
        CSound::Main::Pause();
    } else {
        CSound::Main::Resume();
    }
    paused = pause;
    auto* event = new Evt_Workout_Paused(pause);
    if (!EventMgr::Instance()->QueueEvent(event)) {
        delete event;  // nobody listens: the event stays ours
    }
}

// Moves the workout to the sound clock's time. The USB camera is checked before the early return,
// so the offset still follows it after the workout has ended.
void Workout::Update(float) {
    const bool cameraFound = UsbCamera::Instance()->IsFound();
    // cameraOffsetWanted remembers the last answer, so the offset is switched once per change and
    // its fade is not restarted each frame.
    if (cameraFound && !cameraOffsetWanted) {
        EnableCameraOffset();
        cameraOffsetWanted = true;
    } else if (!cameraFound && cameraOffsetWanted) {
        DisableCameraOffset();
        cameraOffsetWanted = false;
    }

    // Time is clamped to totalDuration below, so the frame that reaches the end is still processed
    // and later calls stop here.
    if (workoutInfo == nullptr || time >= totalDuration) {
        return;
    }

    const float now = float(CSound::Main::WorkoutGetCurrentMs() / 1000.0);
    const int beat = WholeBeat(CSound::Main::WorkoutGetCurrentBeat());
    // A slow frame that skips beats sends one message: going from beat 7 to 9 notifies once.
    if (beat > lastBeat) {
        WorkoutHooks::BroadcastCommand("notify", "msg_new_beat");
        lastBeat = beat;
    }

    // The frame time is not used: the sound clock alone moves the workout.
    const float delta = std::clamp(now - time, 0.0f, totalDuration);
    time = std::clamp(now, 0.0f, totalDuration);
    clockStopped = std::fabs(delta) <= Math::ZERO_TOLERANCE;

    float timeIn = 0.0f;
    // Has to precede the fade and the trainer, which both use the exerciseIndex and stepStartTime
    // set here.
    const bool changed = SetExerciseIndexForTime(time, timeIn);
    if (exerciseIndex >= steps.size()) {
        return;
    }
    UpdateWhiteBlending(delta);
    trainer->SetClock(time, exerciseIndex, changed);
    trainer->SetTransformation(transformation);
    trainer->Update(delta);
}

// Finds the step playing at time t and returns whether it changed. The search goes on from the
// current step. With steps of 4 and 6 seconds and t = 5, the first leaves a rest of 1,
// stepStartTime becomes 4, and the second is chosen with timeInStep 1. A time exactly on a
// boundary belongs to the next step, and steps of no length are passed over. Past the last step,
// exerciseIndex equals steps.size(), which callers must check.
bool Workout::SetExerciseIndexForTime(float t, float& timeIn) {
    timeIn = 0.0f;
    timeInStep = 0.0f;
    const unsigned previous = exerciseIndex;
    unsigned index = exerciseIndex;
    if (!steps.empty() && t < stepStartTime) {
        index = 0;  // the clock went back
        stepStartTime = 0.0f;
    }
    float rest = t - stepStartTime;
    for (; index < steps.size(); ++index) {
        const float duration = steps[index]->duration;
        timeIn = rest;
        rest -= duration;
        if (rest < 0.0f) {
            // `rest` already has this step's duration taken off; adding it back gives the time
            // since the step began.
            timeInStep = rest + duration;
            break;
        }
        stepStartTime += duration;
    }
    exerciseIndex = index;
    return index != previous;
}

// Relies on PreloadWorkout adding one entry per sequence of the definition, in order. The step
// index must be in range; it is not checked.
const Workout::Sequence& Workout::SequenceOfStep(unsigned i) const {
    return sequences[size_t(steps[i]->sequenceIndex)];
}

bool Workout::IsTransitionStep(unsigned i) const { return IsTransition(SequenceOfStep(i).info); }

// Runs the white fade around a transition; a negative timer means no fade. It grows during the
// step before the transition, holds during a single-step transition and shrinks in the step after
// it. For a step ending at 40 seconds before a transition of 4, the fade starts at 39 and is full
// about a second later.
void Workout::UpdateWhiteBlending(float delta) {
    const unsigned i = exerciseIndex;
    // The last step has no successor to read, so any fade is dropped there.
    if (size_t(i) + 1 >= steps.size()) {
        whiteBlendTimer = -1.0f;
        whiteBlendColor.SetAlpha(0);
        return;
    }
    const float nextDuration = steps[i + 1]->duration;
    if (whiteBlendTimer < 0.0f) {
        if (IsTransitionStep(i + 1)) {
            // The fade begins a quarter of the transition step before it.
            if (time >= stepStartTime + steps[i]->duration - 0.25f * nextDuration) {
                whiteBlendTimer = 0.0f;
            }
        } else {
            whiteBlendTimer = -1.0f;
            whiteBlendColor = ColorRGBA(255, 255, 255, 0);
        }
    }
    if (whiteBlendTimer < 0.0f) {
        return;
    }
    if (IsTransitionStep(i + 1)) {
        whiteBlendTimer += delta;
        whiteBlendColor.SetAlpha(FadeAlpha(0.25f * nextDuration, whiteBlendTimer));
    } else if (i > 0 && IsTransitionStep(i - 1)) {
        // The same timer now runs backwards from where the fade-in left it. For a transition of 4
        // seconds, 0.5 seconds left give alpha 132, and at 0 the alpha is 5, which ends the fade.
        const u8 alpha = FadeAlpha(0.25f * SequenceOfStep(i - 1).duration, whiteBlendTimer);
        whiteBlendColor.SetAlpha(alpha);
        if (alpha <= 5 || SequenceOfStep(i - 1).duration <= 0.0f) {
            // Faded out (a transition of no length fades out at once).
            whiteBlendTimer = -1.0f;
            whiteBlendColor.SetAlpha(0);
        } else {
            whiteBlendTimer -= delta;
        }
    } else if (!IsTransitionStep(i)) {
        whiteBlendTimer = -1.0f;
        whiteBlendColor.SetAlpha(0);
    }
}

// Moves the current shot, aims it at its bone and adds the USB camera's offset, in that order.
// Call it after Update, which sets the time and the pose it reads.
void Workout::UpdateCamera(float dt) {
    if (cameraIndex < 0 || size_t(cameraIndex) >= workoutCameras.size()) {
        return;
    }
    if (clockStopped) {
        // The shot stands, but a look-at holds from its first frame: a shot
        // never aimed yet is turned to its bone where it stands.
        if (!lookAtHistory.empty() || !LooksAtBone(workoutCameras[size_t(cameraIndex)]->boneName)) {
            return;
        }
        dt = 0.0f;
    }
    // A negative switch time means that no change of shot is pending.
    if (nextCameraSwitch >= 0.0f && time >= nextCameraSwitch) {
        SetCameraIndexForTime(time);
    }
    WorkoutCamera& shot = *workoutCameras[size_t(cameraIndex)];
    KVNAnimatedCameraController* controller = shot.controller;
    if (controller == nullptr) {
        return;  // a shot whose animation was not found
    }
    const AnimatedModel* model = trainer != nullptr ? trainer->GetModel() : nullptr;
    // The index was looked up when the shots were built, so it is checked against the model's bone
    // count before the pose is read.
    const bool look = LooksAtBone(shot.boneName) && shot.boneIndex >= 0 && model != nullptr &&
                      u32(shot.boneIndex) < model->GetModel().GetBoneCount();
    Vector3 point = Vector3::ZERO;
    if (look) {
        Matrix4 bone;
        model->GetWorldPose()->GetBoneMatrix(u32(shot.boneIndex), bone);
        point = GetSmoothLookAt(bone);
    }
    // The aim is switched off for the move and decided afresh below, because the heading test
    // needs the camera's position in this frame.
    controller->lookAt = false;
    controller->Update(dt * shot.speed);
    if (look) {
        // A point straight above or below the camera gives no heading: the
        // shot keeps its own rotation that frame.
        const Vector3 d = point - controller->GetCurrentTranslation();
        if (d.x * d.x + d.z * d.z > Math::ZERO_TOLERANCE) {
            controller->SetLookAtPoint(point);
            controller->lookAt = true;
            controller->UpdateLookAt();
        }
    }

    if (!cameraOffsetActive) {
        return;
    }
    // State 1 holds the full offset, 2 grows it and 3 shrinks it; 0 goes with an inactive offset.
    Vector3 v = shot.offset;
    if (cameraOffsetState == 2 || cameraOffsetState == 3) {
        cameraOffsetTimer += dt;
        // A duration of 0 ends the fade on its first frame, before the division below.
        if (cameraOffsetTimer >= cameraOffsetDuration) {
            if (cameraOffsetState == 3) {
                cameraOffsetState = 0;
                cameraOffsetActive = false;
                return;
            }
            cameraOffsetState = 1;
            v = currentCameraOffset;
        } else {
            const float f = cameraOffsetTimer / cameraOffsetDuration;
            // Equals (1 - cos(pi f)) / 2, a curve that starts and ends gently: f = 0.25 gives
            // about 0.15, 0.5 gives 0.5 and 1 gives 1.
            const float s = 0.5f - 0.5f * std::sin(Math::PI * f + Math::PI / 2.0f);
            currentCameraOffset =
                cameraOffsetState == 2 ? shot.offset * s : shot.offset + (Vector3::ZERO - shot.offset) * s;
            v = currentCameraOffset;
        }
    }
    // The offset is given in the camera's own axes, so it is turned by the rotation after aiming;
    // doing this earlier would shift it along the old heading.
    Vector3 moved = controller->GetCurrentRotation().Rotate(v);
    const Vector3 at = controller->GetCurrentTranslation();
    if (at.x < shot.offset.x || at.z < shot.offset.x) {
        moved = moved * minOffsetFactor;
    }
    controller->ApplyOffsetTranslation(at + moved);
}

KVNAnimatedCameraController* Workout::GetCurrentCameraController() const {
    if (cameraIndex < 0 || size_t(cameraIndex) >= workoutCameras.size()) {
        return nullptr;
    }
    return workoutCameras[size_t(cameraIndex)]->controller;
}

void Workout::EnableCameraOffset() {
    if (!cameraOffsetActive) {
        cameraOffsetActive = true;
        cameraOffsetState = 2;
        cameraOffsetTimer = 0.0f;
    }
}

// cameraOffsetActive stays true here, because UpdateCamera must keep running the fade-out and
// clears it at the end.
void Workout::DisableCameraOffset() {
    if (cameraOffsetActive) {
        cameraOffsetState = 3;
        cameraOffsetTimer = 0.0f;
    }
}

// The white quad is drawn after the trainer's 2D output so that it covers it.
void Workout::Render2d() const {
    if (trainer != nullptr) {
        trainer->Render2d();
    }
    const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
    if (whiteBlendTimer < 0.0f || backBuffer == nullptr) {
        return;
    }
    RenderStatesBuffer states;
    states.Set(RenderState::BlendMode, 1);
    states.Set(RenderState::BlendSrc, 4);
    states.Set(RenderState::BlendDst, 5);
    const float o = Constants::rasterizationOffset;
    // The far edges include the offset too, so the quad is shifted as a whole and keeps the back
    // buffer's size.
    const float w = float(backBuffer->GetWidth()) + o;
    const float h = float(backBuffer->GetHeight()) + o;
    const Vector3 corners[4] = {{o, o, 0.0f}, {w, o, 0.0f}, {w, h, 0.0f}, {o, h, 0.0f}};
    const unsigned colours[4] = {whiteBlendColor.value, whiteBlendColor.value, whiteBlendColor.value,
                                 whiteBlendColor.value};
    Render3D::InternalRenderQuad(corners, colours);
    states.Reset();
}

// The fog states are set before the trainer is drawn and reset afterwards, so they apply to this
// draw.
void Workout::Render3d() const {
    RenderStatesBuffer states;
    if (const FogParameters* fog = FogParameters::Get()) {
        states.Set(RenderState::Fog, fog->enabled ? 1 : 0);
        states.Set(RenderState::FogType, fog->GetFogMode());
        states.Set(RenderState::FogColor, s32(ColorRGBA(fog->color).value));
        states.Set(RenderState::FogStart, fog->start);
        states.Set(RenderState::FogEnd, fog->end);
    } else {
        states.Set(RenderState::Fog, 0);  // a scene without fog parameters has no fog
    }
    if (trainer != nullptr) {
        trainer->Render3d(false);
    }
    states.Reset();
}

void Workout::VfxPreRender() const {
    if (trainer != nullptr) {
        trainer->VfxPreRender();
    }
}

// Unlike Render3d, this sets no fog states: the trainer is drawn with those the caller has in
// place.
void Workout::RenderTrainer() const {
    if (trainer != nullptr) {
        trainer->Render3d(true);
    }
}

String Workout::GetSequenceID(unsigned int i) const {
    if (i >= sequences.size()) {
        return String("");
    }
    if (sequences[i].info == nullptr) {
        return String("unknown");
    }
    return sequences[i].info->sequenceID;
}

// The returned pointer goes into `sequences` and is invalid once they are rebuilt or cleared. A
// sequence without steps has an empty range and is not found.
const Workout::Sequence* Workout::GetSequenceByExerciseIndex(unsigned int step) const {
    for (const Sequence& sequence : sequences) {
        if (int(step) >= sequence.firstStep && int(step) < sequence.firstStep + sequence.numSteps) {
            return &sequence;
        }
    }
    return nullptr;
}

const Workout::Sequence* Workout::GetNextSequenceByExerciseIndex(unsigned int step) const {
    const Sequence* current = GetSequenceByExerciseIndex(step);
    if (current == nullptr) {
        return nullptr;
    }
    // `current` points into the vector's contiguous storage, so subtracting its start gives the
    // index.
    const size_t next = size_t(current - sequences.data()) + 1;
    return next < sequences.size() ? &sequences[next] : nullptr;
}

// -1 marks an index out of range, as 0 is a valid length for a sequence without steps.
float Workout::GetSequenceTime(unsigned int i) const { return i < sequences.size() ? sequences[i].duration : -1.0f; }

void Workout::GetFinalResults(int& first, int& second) const {
    first = resultFirst;
    second = resultSecond;
}

bool Workout::CheckForMove(const CData::SequenceInfo* sequence) const {
    if (sequence == nullptr) {
        return false;
    }
    for (const CData::AnimationInfo* animation : sequence->animations) {
        if (animation != nullptr && animation->move.Length() > 0) {
            return true;
        }
    }
    return false;
}
