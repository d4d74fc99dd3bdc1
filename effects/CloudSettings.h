#pragma once
// The speed at which the level turns its sky and clouds ("CloudSettings"),
// made, filled from the level file and destroyed by the environment level.
#include "base/core/Object.h"

class CloudSettings : public Object {
public:
    static CloudSettings* CreateSettings();  // an existing one is kept
    static CloudSettings* GetSettings();     // null when none exists
    static void DestroySetttings();

    // "Cloud animation speed".
    void Serialize(Serializer* serializer) override;

    float speed = 0.01f;  // radians per second

private:
    CloudSettings();
    static CloudSettings* shared;
};
