#pragma once
// Where each remote points: normalised (letterbox-corrected), in view pixels,
// and the frame's movement; draws controller 0's cursor.
//
// Lacks, until the pointer work lands: the cursor picture, reading the
// remotes and drawing. The positions stay at the centre (0, 0).
#include "base/math/Vector2.h"

class WiiPointer {
public:
    static void Init();
    static void Exit();
    static void Update();
    static void Render();
    static Vector2& GetNormalizedAimPosition(int controller);  // controller 0..3
    static void CalculatePixelAimPosition(int controller, const Vector2& view);

    static bool isEnabled;
    static Vector2 aimPosition[4];
    static Vector2 normalizedAimPosition[4];
    static Vector2 aimDelta[4];
};
