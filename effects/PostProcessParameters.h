#pragma once
// The scene's post-process blend ("PostProcessParameters"), made, filled from
// the level file and destroyed by the environment level.
#include "base/core/Object.h"

class PostProcessParameters : public Object {
public:
    static PostProcessParameters* CreatePostProcessParameters();  // an existing one is kept
    static PostProcessParameters* Get();                          // null when none exists
    static void DestroyPostProcessParameters();

    // "Enabled", "Blend factor", "Mode" (0 lighten, 1 screen, 2 overlay).
    void Serialize(Serializer* serializer) override;

    bool enabled = true;
    float blendFactor = 0.5f;
    int mode = 0;

private:
    PostProcessParameters();
    static PostProcessParameters* shared;
};
