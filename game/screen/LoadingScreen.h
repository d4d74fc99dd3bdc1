#pragma once
// The small animated picture turning in the middle of the screen while the
// game loads: 11 frames from a sprite sheet of 4 x 3 equal cells (frame n in
// column n mod 4, row n div 4), one step per 60 ms.
#include "base/math/FRect.h"
#include "base/math/IRect.h"

class TextureImpl;
template <class Impl>
class TextureBase;

class LoadingScreen {
public:
    static constexpr int frameCount = 11;
    static constexpr float frameTime = 0.06f;

    LoadingScreen() = default;
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // Takes a reference to the sheet and places a 128 x 128 frame, corrected
    // for the output's pixel aspect, in the middle of the back buffer.
    void Init(TextureBase<TextureImpl>* texture);
    // Releases the sheet.
    void Exit();

    bool IsEnabled() const { return isEnabled; }
    void SetEnabled(bool enabled) { isEnabled = enabled; }

    // At most one frame step per call.
    void Update(float dt);
    // Draws the current frame over rect; the caller has pushed a 2D camera
    // over the back buffer. Nothing before Init or while disabled.
    void Render2d() const;

    // (u, v, width, height) of the frame's cell.
    void GetUvsForFrame(unsigned int frame, FRect& uv) const;

    int GetFrame() const { return frame; }
    const IRect& GetRect() const { return rect; }

private:
    TextureBase<TextureImpl>* texture = nullptr;
    int frame = -1;
    float timer = 0.0f;
    IRect rect{0, 0, 128, 128};
    bool isEnabled = false;
    bool isInitialised = false;
};
