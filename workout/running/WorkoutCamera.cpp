#include "workout/running/WorkoutCamera.h"

#include "engine/camera/KVNAnimatedCameraController.h"

Workout::WorkoutCamera::~WorkoutCamera() {
    delete controller;
    controller = nullptr;
}
