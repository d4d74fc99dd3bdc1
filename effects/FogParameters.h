#pragma once
// The scene's fog, one shared object ("FogParameters") that the environment
// level creates, fills from its level file through its cast and destroys.
#include "base/core/Object.h"
#include "base/core/String.h"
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

    // The graphics library's fog type of `mode`: "FOGMODE_LINEAR" 2,
    // "FOGMODE_EXP" 4, "FOGMODE_EXP_SQR" 5, any other text 0.
    int GetFogMode() const;

    bool enabled = false;
    String mode = "FOGMODE_LINEAR";
    Color color;
    float start = 0.0f;
    float end = 0.0f;

private:
    FogParameters();
    static FogParameters* shared;
};
