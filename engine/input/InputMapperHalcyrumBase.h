#pragma once
// The engine's own input group "halcyrum" (0x4010): names its camera-steering
// and output-panel actions in the input controller. Reading them is the
// derived mapper's work.
#include "base/input/InputMapper.h"

class InputMapperHalcyrumBase : public InputMapper {
public:
    static constexpr unsigned GROUP_HALCYRUM = 0x4010;

    static constexpr unsigned CAMERA_ROTATE_X = 0x40104000;
    static constexpr unsigned CAMERA_ROTATE_Y = 0x40104001;
    static constexpr unsigned CAMERA_MOVE_X = 0x40104002;
    static constexpr unsigned CAMERA_MOVE_Y = 0x40104003;
    static constexpr unsigned CAMERA_STRAFE_X = 0x40104004;
    static constexpr unsigned CAMERA_STRAFE_Y = 0x40104005;
    static constexpr unsigned CAMERA_MOVE_SPEED = 0x40104006;
    static constexpr unsigned OUTPUT_PANEL_SHOW = 0x40104020;
    static constexpr unsigned OUTPUT_PANEL_HIDE = 0x40104021;
    static constexpr unsigned OUTPUT_PANEL_PREVIOUS = 0x40104022;
    static constexpr unsigned OUTPUT_PANEL_NEXT = 0x40104023;

    // Names the eleven actions above (creating the controller if needed).
    InputMapperHalcyrumBase();
};
