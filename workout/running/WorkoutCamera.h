#pragma once
// One camera shot of a running workout.
//
// Lacks, until the camera shots land: ReloadCamera and everything that builds
// or moves a shot; the workout makes none yet.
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
    int boneIndex = 0;
    float beats = 0.0f;
    int repetition = 0;
    float speed = 1.0f;
    Vector3 offset = Vector3::ZERO;
};
