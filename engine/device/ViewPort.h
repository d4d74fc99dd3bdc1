#pragma once
// A viewport rectangle with its depth range; the rectangle bound last is kept
// class-wide for operations that work on "the current viewport" (Clear).
#include "platform/os/OSTypes.h"

class ViewPort {
public:
    ViewPort(unsigned x, unsigned y, unsigned width, unsigned height, float nearZ, float farZ);

    // Sets the processor's viewport (jittered for the next field when the
    // render mode renders fields) and scissor, and records the rectangle.
    // The caller holds the render device's lock.
    void Bind() const;

    unsigned x, y, width, height;
    float nearZ, farZ;

    static inline unsigned currentX = 0;
    static inline unsigned currentY = 0;
    static inline unsigned currentWidth = 0;
    static inline unsigned currentHeight = 0;
};
