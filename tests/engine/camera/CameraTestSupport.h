#pragma once
// Scripted engine camera inputs: a mapper registered as "halcyrum" that
// answers the engine's action ids from a table (0 for ids not set).
#include <map>

#include "base/input/InputController.h"
#include "base/input/InputMapper.h"

class ScriptedCameraInputs : public InputMapper {
public:
    static constexpr unsigned ROTATE_X = 0x40104000, ROTATE_Y = 0x40104001, MOVE_Y = 0x40104003,
                              STRAFE_X = 0x40104004, STRAFE_Y = 0x40104005, MOVE_SPEED = 0x40104006;

    // Registers a fresh instance with a fresh controller.
    static ScriptedCameraInputs* Install() {
        InputController::AtExit();
        auto* inputs = new ScriptedCameraInputs();
        InputController::Instance()->RegisterInputMapper("halcyrum", inputs);
        return inputs;
    }
    static void Uninstall() {
        InputController::Instance()->UnregisterInputMapper("halcyrum");
        InputController::AtExit();
    }

    float ReadInput(unsigned id, int, int) override {
        if ((id >> 16) != 0x4010) return NOT_HANDLED;
        auto it = values.find(id);
        return it != values.end() ? it->second : 0.0f;
    }
    void Set(unsigned id, float value) { values[id] = value; }
    void Clear() { values.clear(); }

    std::map<unsigned, float> values;
};
