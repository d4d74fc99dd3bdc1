/*
 * Builds the animated controller that plays one shot and fits its pace to the music. Each reload
 * replaces the controller, so pointers to the earlier one dangle, and a failed creation leaves it
 * null.
 */
#include "workout/running/WorkoutCamera.h"

#include "base/files/FileSystem.h"
#include "engine/camera/CameraControllerUtil.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "workout/data/CameraInfo.h"

Workout::WorkoutCamera::~WorkoutCamera() {
    delete controller;
    controller = nullptr;
}

bool Workout::WorkoutCamera::ReloadCamera(float tempo, float shotBeats, float speedScale) {
    if (info == nullptr) {
        return false;
    }
    delete controller;
    controller = nullptr;
    FileSystem* files = FileSystem::Instance();
    const String model = files->DecodePath(String("[CAM]/geoCameraMarker.mrw"));
    const String skeleton = files->DecodePath(String("[CAM]/cameraSkeleton.mrw"));
    const String relative = info->folder + String("/") + info->fileName;
    // A file under [DLC] wins over one of the same relative path under [CAM].
    String animation = String("[DLC]/Cameras/") + relative;
    if (!files->FileExists(animation.c_str())) {
        animation = String("[CAM]/") + relative;
    }
    const bool loop = info->folder.FindNoCase(String("still")) >= 0;
    controller = CameraControllerUtil::CreateAnimatedCameraController(model, skeleton, animation, loop);
    if (controller == nullptr) {
        return false;
    }
    animationDuration = controller->GetAnimationDuration();
    if (shotBeats > 0.0f) {
        if (animationDuration > 0.0f && tempo > 0.0f) {
            // 8 beats at tempo 120 last 4 s, so a 6 s animation gets speed 1.5. speedScale stays
            // out of the stored speed, so reloads don't compound it.
            speed = animationDuration / (60.0f * shotBeats / tempo);
        }
        controller->SetSpeed(speed * speedScale);
    }
    return true;
}
