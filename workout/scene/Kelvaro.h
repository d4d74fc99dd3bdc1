#pragma once
// The workout scene element: owns the running workout, its time line and the
// environment level, builds them from a definition and a tempo, and fixes the
// order in which they are updated and drawn. The workout state calls it
// directly (it never joins a game-element container) and must call Exit
// before deleting it.
//
// A workout whose Init failed leaves the element built without a workout:
// the workout's parts do nothing, the level and the time line still run, and
// the workout counts as finished.
#include "base/core/String.h"
#include "workout/scene/KvnGameElement.h"

class KVNAnimatedCameraController;
class TestLevel;
class TimeLine;
class Workout;
namespace CData {
class ClassInfo;
class WorkoutInfo;
}  // namespace CData

class Kelvaro : public KvnGameElement {
public:
    Kelvaro() = default;
    ~Kelvaro() override = default;
    Kelvaro(const Kelvaro&) = delete;
    Kelvaro& operator=(const Kelvaro&) = delete;

    void Serialize(Serializer*) override {}

    // info stays the caller's and must outlive the element's Exit; null (no
    // definitions) builds the element without a workout. tempo in
    // beats per minute; 0 takes the definition's base tempo. May run on the
    // loader thread.
    void Init(const CData::WorkoutInfo* info, float tempo);
    // Tears down level, time line and workout; also tells the data providers
    // that no workout runs.
    void Exit();

    void StartWorkout();
    void RestartWorkout();
    // True when there is no workout.
    bool IsWorkoutFinished() const;

    void Update(float dt) override;
    void VfxPreRender();
    void Render2d() const override;
    void Render3d() const override;
    void RenderTrainer() const;

    // Null without a workout or without a current shot.
    KVNAnimatedCameraController* GetCurrentCameraController() const;
    // "" without a workout.
    const String& GetWorkoutID() const;

    // The level a workout loads: its own environment, else its class's.
    static String ChooseLevelName(const CData::WorkoutInfo& info, const CData::ClassInfo& classInfo);

    Workout* GetWorkout() const { return workout; }
    TimeLine* GetTimeLine() const { return timeLine; }
    TestLevel* GetLevel() const { return level; }

private:
    Workout* workout = nullptr;    // owned
    TimeLine* timeLine = nullptr;  // owned
    TestLevel* level = nullptr;    // owned
};
