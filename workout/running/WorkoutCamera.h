#pragma once
// One camera shot of a running workout: an animated camera controller over
// "[CAM]"'s marker and skeleton playing the shot's animation, stretched so
// that one loop lasts the shot's beats at the workout's tempo.
#include "base/core/String.h"
#include "base/math/Vector3.h"
#include "workout/running/Workout.h"

namespace CData {
class CameraInfo;
}

class Workout::WorkoutCamera {
public:
    WorkoutCamera() = default;
    ~WorkoutCamera();  // deletes the controller
    // A new controller for the shot (the old one deleted); false without
    // definition or when no controller could be made. With beats > 0 the
    // controller's speed is speed x speedScale.
    bool ReloadCamera(float tempo, float beats, float speedScale);
    WorkoutCamera(const WorkoutCamera&) = delete;
    WorkoutCamera& operator=(const WorkoutCamera&) = delete;

    const CData::CameraInfo* info = nullptr;
    int index = 0;
    float shotLength = 0.0f;
    int type = 0;
    float start = 0.0f;
    float animationDuration = 0.0f;
    KVNAnimatedCameraController* controller = nullptr;  // owned
    bool wobbleEffect = false;
    String boneName;
    int boneIndex = 0;  // -1: the trainer lacks the bone, no look-at
    float beats = 0.0f;
    int repetition = 0;
    float speed = 1.0f;
    Vector3 offset = Vector3::ZERO;
};
