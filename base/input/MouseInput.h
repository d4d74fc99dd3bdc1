#pragma once
// Mouse state of up to four mice; Update and the default mapper use the
// current one. Nothing in the console build feeds it; SetIncoming is the feed.
#include "base/core/Singleton.h"
#include "platform/os/OSTypes.h"

class MouseInput : public Singleton<MouseInput, 4> {
public:
    static constexpr int MICE = 4;

    struct Mouse {
        s32 incomingX = 0;
        s32 incomingY = 0;
        u32 incomingButtons = 0;  // bit 0 left, bit 1 right, bit 2 middle
        s32 incomingWheel = 0;
        u32 incomingDoubleClicks = 0;
        s32 x = 0;
        s32 y = 0;
        u32 buttons = 0;
        s32 deltaX = 0;
        s32 deltaY = 0;
        s32 wheel = 0;
        u32 doubleClicks = 0;
        s32 previousX = -1;  // -1: not yet known
        s32 previousY = -1;
        u32 previousButtons = 0;
    };

    MouseInput();
    ~MouseInput() override;

    void Update(float dt);

    // The feed for the next Update of mouse index (0..3; others ignored).
    // Wheel and double clicks are consumed by the Update.
    void SetIncoming(int index, s32 x, s32 y, u32 buttons, s32 wheel, u32 doubleClicks);

    const Mouse& Current() const { return mice[currentMouse]; }
    // Selects the mouse that Update and the mappers use (0..3; others ignored).
    void SetCurrentMouse(int index);

    Mouse mice[MICE];
    int currentMouse = 0;
};
