#include "workout/scene/Kelvaro.h"

#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/level/TestLevel.h"
#include "workout/running/TimeLine.h"
#include "workout/running/Workout.h"
#include "workout/running/WorkoutHooks.h"

String Kelvaro::ChooseLevelName(const CData::WorkoutInfo& info, const CData::ClassInfo& classInfo) {
    return info.environment.Length() > 0 ? info.environment : classInfo.environment;
}

void Kelvaro::Init(const CData::WorkoutInfo* info, float tempo) {
    workout = new Workout(false);
    workout->BindWorkoutInfo(info);
    if (!workout->Init(tempo)) {
        delete workout;
        workout = nullptr;
    }
    timeLine = new TimeLine();
    timeLine->BindWorkout(workout);
    WorkoutHooks::SetCurrentWorkout(workout);
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->SetCurrentWorkout(workout);
    // An unknown class leaves the record empty; the level name may then be "".
    // Without definitions there is no class to ask either: the level is the
    // empty one an unknown class gives.
    CData::ClassInfo classInfo;
    if (info != nullptr) manager->GetClassById(info->classID, classInfo);
    level = new TestLevel();
    level->Init(info != nullptr ? ChooseLevelName(*info, classInfo) : String());
}

void Kelvaro::Exit() {
    if (level != nullptr) {
        level->Exit();
        delete level;
        level = nullptr;
    }
    if (timeLine != nullptr) {
        timeLine->BindWorkout(nullptr);
        delete timeLine;
        timeLine = nullptr;
    }
    // The data providers and the script natives must not read the workout
    // once it is gone: both are cleared before it is deleted.
    WorkoutManager::Instance()->SetCurrentWorkout(nullptr);
    WorkoutHooks::SetCurrentWorkout(nullptr);
    if (workout != nullptr) {
        workout->Exit();
        delete workout;
        workout = nullptr;
    }
}

void Kelvaro::StartWorkout() {
    if (workout != nullptr) workout->Start();
}

void Kelvaro::RestartWorkout() {
    if (workout != nullptr) workout->Restart();
}

bool Kelvaro::IsWorkoutFinished() const { return workout == nullptr || workout->IsFinished(); }

void Kelvaro::Update(float dt) {
    if (level != nullptr) level->Update(dt);
    if (workout != nullptr) {
        if (!workout->IsFinished()) workout->Update(dt);
        // The camera keeps moving after the end and stands while paused.
        if (!workout->IsPaused()) workout->UpdateCamera(dt);
    }
    if (timeLine != nullptr) timeLine->Update(dt);
}

void Kelvaro::VfxPreRender() {
    if (workout != nullptr) workout->VfxPreRender();
    if (level != nullptr) level->VfxPreRender();
}

void Kelvaro::Render2d() const {
    if (workout != nullptr) workout->Render2d();
    if (timeLine != nullptr) timeLine->Render2d();
}

void Kelvaro::Render3d() const {
    if (workout != nullptr) workout->Render3d();
    if (level != nullptr) level->Render();
    if (timeLine != nullptr) timeLine->Render3d();
}

void Kelvaro::RenderTrainer() const {
    if (workout != nullptr) workout->RenderTrainer();
}

KVNAnimatedCameraController* Kelvaro::GetCurrentCameraController() const {
    return workout != nullptr ? workout->GetCurrentCameraController() : nullptr;
}

const String& Kelvaro::GetWorkoutID() const {
    static const String none;
    if (workout == nullptr || workout->GetWorkoutInfo() == nullptr) return none;
    return workout->GetWorkoutInfo()->workoutID;
}
