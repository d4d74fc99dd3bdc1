#pragma once
// Where each remote points: normalised to -1..1 and corrected for the
// letterbox, in pixels of the current view, and the frame's movement; draws
// controller 0's cursor picture. Main thread, except Init (start-up worker).
#include "base/math/Vector2.h"

class TextureImpl;
template <class Impl>
class TextureBase;

class WiiPointer {
public:
    static constexpr const char* cursorPath = "[PP]/Common/Cursor/Cursor.tga";

    // Loads the cursor (no mipmaps), notes its size and the back buffer's,
    // zeroes the positions.
    static void Init();
    static void Exit();  // releases the cursor
    // While enabled: the positions of the four remotes from the input
    // controller's "gamepad/aim ..." inputs, and the remotes' pointer smoothing.
    // A remote whose aim the controller serves from a disabled mapper (the
    // stack switches input off while it prepares a state) keeps its
    // positions, with no movement.
    static void Update();
    // While enabled: controller 0's cursor at its pixel position, alpha-tested.
    // The caller has begun rendering with a 2D camera over the view. The states
    // that draw it claim it from the state stack first, so that a state
    // change, with two states on the stack, shows one cursor.
    static void Render();
    static Vector2& GetNormalizedAimPosition(int controller);  // outside 0..3: controller 0
    static void CalculatePixelAimPosition(int controller, const Vector2& view);

    // Set by the state machine's script; saved around the disc-error screen.
    static bool isEnabled;
    static TextureBase<TextureImpl>* texturePointer;  // one reference held
    static int texturePointerWidth;
    static int texturePointerHeight;
    static int backBufferWidth;
    static int backBufferHeight;
    static Vector2 aimPosition[4];
    static Vector2 normalizedAimPosition[4];
    static Vector2 aimDelta[4];
};
