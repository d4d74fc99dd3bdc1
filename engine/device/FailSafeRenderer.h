#pragma once
// Draws text and rectangles straight into the frame buffer when everything
// else has failed. Stand-in until its own issue lands: Init only records the
// picture size; nothing is drawn yet.
#include "platform/os/OSTypes.h"

class FailSafeRenderer {
public:
    static void Init(u32 width, u32 height);
    static u32 GetWidth() { return width; }
    static u32 GetHeight() { return height; }

private:
    static inline u32 width = 0;
    static inline u32 height = 0;
};
