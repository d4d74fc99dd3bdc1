#pragma once
// One workout in progress. From a definition and a tempo it builds the timed
// exercise steps and has the trainer load their animations; each frame it
// takes its clock from the sound system's workout clock, finds the current
// step, drives the trainer, announces every new beat to the panels and fades
// the picture to white around transition sequences.
// Its camera shots film it: the shot for the workout time is chosen, moved,
// turned towards a bone of the trainer and, while a USB camera is found,
// shifted aside by the offset the camera offset script describes.
#include <list>
#include <vector>

#include "base/core/String.h"
#include "base/math/ColorRGBA.h"
#include "base/math/Vector3.h"
#include "workout/scene/KvnGameElement.h"

class ExerciseStep;
class KVNAnimatedCameraController;
class Matrix4;
class Trainer;
class WorkoutEventListener;
namespace CData {
class AnimationInfo;
class SequenceInfo;
class WorkoutInfo;
}  // namespace CData

class Workout : public KvnGameElement {
public:
    struct Sequence {
        const CData::SequenceInfo* info = nullptr;
        int firstStep = 0;  // index in the workout's steps
        int numSteps = 0;
        float duration = 0.0f;  // sum of its steps' durations
        int unused = 0;
        bool hasMove = false;
    };
    class WorkoutCamera;

    explicit Workout(bool unused);
    // Frees what Exit would, should Exit not have run.
    ~Workout() override;
    Workout(const Workout&) = delete;
    Workout& operator=(const Workout&) = delete;

    // Not owned; the workout state keeps the definition alive.
    void BindWorkoutInfo(const CData::WorkoutInfo* info);
    // False, registering nothing, without a bound definition. The tempo is
    // the definition's PlayTempo(bpm): bpm, else baseBPM, else 120.
    bool Init(float bpm);
    void Exit();
    void Start();
    void Restart();
    void Pause(bool pause);
    void Update(float dt) override;

    void UpdateCamera(float dt);
    // The shot covering t (workout seconds); false, the index kept, when none does.
    bool SetCameraIndexForTime(float t);
    // The bone's translation smoothed over the last ten look-at points.
    Vector3 GetSmoothLookAt(const Matrix4& boneMatrix);
    KVNAnimatedCameraController* GetCurrentCameraController() const;
    void EnableCameraOffset();
    void DisableCameraOffset();

    void Render2d() const override;
    void Render3d() const override;
    void VfxPreRender() const;
    void RenderTrainer() const;

    bool IsFinished() const { return time >= totalDuration; }
    // "" out of range; "unknown" for a sequence without definition record.
    String GetSequenceID(unsigned int i) const;
    const Sequence* GetSequenceByExerciseIndex(unsigned int step) const;
    const Sequence* GetNextSequenceByExerciseIndex(unsigned int step) const;
    float GetSequenceTime(unsigned int i) const;  // -1 out of range
    void GetFinalResults(int& first, int& second) const;
    bool CheckForMove(const CData::SequenceInfo* sequence) const;

    // State, for the time line, the scene and tests.
    const CData::WorkoutInfo* GetWorkoutInfo() const { return workoutInfo; }
    const std::vector<Sequence>& GetSequences() const { return sequences; }
    const std::vector<ExerciseStep*>& GetSteps() const { return steps; }
    Trainer* GetTrainer() const { return trainer; }
    float GetTempo() const { return tempo; }
    float GetTime() const { return time; }
    float GetTotalDuration() const { return totalDuration; }
    unsigned GetExerciseIndex() const { return exerciseIndex; }
    float GetStepStartTime() const { return stepStartTime; }
    float GetTimeInStep() const { return timeInStep; }
    int GetLastBeat() const { return lastBeat; }
    bool IsClockStopped() const { return clockStopped; }
    bool IsPaused() const { return paused; }
    float GetWhiteBlendTimer() const { return whiteBlendTimer; }
    ColorRGBA GetWhiteBlendColor() const { return whiteBlendColor; }
    int GetMoveSequenceCount() const { return moveSequenceCount; }
    bool IsCameraOffsetWanted() const { return cameraOffsetWanted; }
    float GetCameraOffsetDuration() const { return cameraOffsetDuration; }
    float GetCameraDamper() const { return cameraDamper; }
    float GetMinOffsetFactor() const { return minOffsetFactor; }
    const std::vector<WorkoutCamera*>& GetCameras() const { return workoutCameras; }
    int GetCameraIndex() const { return cameraIndex; }
    float GetNextCameraSwitch() const { return nextCameraSwitch; }
    bool IsCameraOffsetActive() const { return cameraOffsetActive; }
    int GetCameraOffsetState() const { return cameraOffsetState; }
    const Vector3& GetCurrentCameraOffset() const { return currentCameraOffset; }

private:
    void PreloadWorkout();
    void BuildCameraShots();
    // baseBPM / tempo; 1 without a usable base tempo.
    float BaseTempoScale() const;
    void LoadStepAndAdd(ExerciseStep* step, Sequence& sequence, const CData::AnimationInfo* animation);
    // Stops the trainer, then deletes the steps.
    void CleanupExercises();
    void DeleteSteps();
    void ReadCameraOffsetScript();
    // True when the index changed; timeIn is the time into the step found.
    bool SetExerciseIndexForTime(float t, float& timeIn);
    void UpdateWhiteBlending(float delta);
    // The definition's sequence of step i is a "WhiteBlendTransition".
    bool IsTransitionStep(unsigned i) const;
    const Sequence& SequenceOfStep(unsigned i) const;

    std::vector<Sequence> sequences;
    std::vector<ExerciseStep*> steps;              // owned, workout order
    std::vector<WorkoutCamera*> workoutCameras;    // owned
    unsigned exerciseIndex = 0;  // the number of steps once the last is over
    float stepStartTime = 0.0f;
    int lastBeat = 0;
    int cameraIndex = -1;
    float timeInStep = 0.0f;
    float nextCameraSwitch = -1.0f;
    float totalDuration = 0.0f;
    float time = 0.0f;
    float whiteBlendTimer = -1.0f;  // negative: no fade
    ColorRGBA whiteBlendColor{255, 255, 255, 0};
    const CData::WorkoutInfo* workoutInfo = nullptr;
    float tempo = 0.0f;
    Trainer* trainer = nullptr;  // owned
    bool clockStopped = false;
    bool cameraOffsetActive = false;
    int cameraOffsetState = 0;
    float cameraOffsetTimer = 0.0f;
    Vector3 currentCameraOffset = Vector3::ZERO;
    float minOffsetFactor = 1.0f;
    float cameraDamper = 40.0f;
    float cameraOffsetDuration = 0.0f;
    bool cameraOffsetWanted = false;
    bool paused = false;
    std::list<Vector3> lookAtHistory;
    WorkoutEventListener* listener = nullptr;  // owned
    int moveSequenceCount = 0;
    int resultFirst = 0;
    int resultSecond = 0;
};
