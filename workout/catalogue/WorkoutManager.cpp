#include "workout/catalogue/WorkoutManager.h"

void WorkoutManager::Init() {}

void WorkoutManager::Exit() { Free(); }

void WorkoutManager::Free() {}

CData::WorkoutInfo* WorkoutManager::LoadWorkoutInfo(const String&) const { return nullptr; }

bool WorkoutManager::GetClassById(const String&, CData::ClassInfo&) const { return false; }

bool WorkoutManager::GetWorkoutById(const String&, CData::WorkoutMetaInfo&) const { return false; }

void WorkoutManager::CollectAllWorkoutIDs(std::vector<String>&) const {}

int WorkoutManager::GetNumWorkouts() const { return 0; }
