#pragma once
// A scene option of a model image; type 0 carries the main light's direction.
#include "platform/os/OSTypes.h"

struct GimgOption {
    u32 type = 0;
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 z = 0.0f;
};
