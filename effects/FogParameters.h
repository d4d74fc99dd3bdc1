#pragma once
// The scene's fog, one shared object ("FogParameters") that the environment
// level creates, fills from its level file through its cast and destroys.
#include "base/core/Object.h"
#include "base/math/Color.h"

class FogParameters : public Object {
public:
    // The shared object, made on the first call; later calls return it.
    static FogParameters* CreateFogParameters();
    // The shared object, or null when none exists.
    static FogParameters* Get();
    static void DestroyFogParameters();

    // "Fog enabled", "Fog mode", "Fog color", "Fog start", "Fog end".
    void Serialize(Serializer* serializer) override;

    // The graphics library's fog type of `mode`: 0 (linear) gives 2, 1
    // (exponential) 4, 2 (exponential squared) 5, any other value 0 (no fog).
    int GetFogMode() const;

    // "Fog mode" choices as stored.
    enum Mode { FOGMODE_LINEAR = 0, FOGMODE_EXP = 1, FOGMODE_EXP_SQR = 2 };

    bool enabled = false;
    int mode = FOGMODE_EXP;
    Color color = Color::WHITE;
    float start = 0.0f;
    float end = 0.0f;

private:
    FogParameters();
    static FogParameters* shared;
};
