#pragma once
// Builders of camera controllers from animation files.
#include "base/core/String.h"

class KVNAnimatedCameraController;

class CameraControllerUtil {
public:
    // A workout camera following bone 1 of model 0 of the skeleton file,
    // played by animation 0 of the animation file; the model path is not
    // used. Null when a file is not found, holds no model (respectively no
    // animation), or the model has fewer than two bones. The caller owns it.
    static KVNAnimatedCameraController* CreateAnimatedCameraController(const String& modelPath,
                                                                       const String& skeletonPath,
                                                                       const String& animationPath, bool loop);
};
