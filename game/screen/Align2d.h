#pragma once
// Converts rectangles laid out for a reference screen into the current
// output: alignment to edges or centre, scaling, and the correction for the
// TV's pixel aspect (back buffer versus output window).
#include "base/math/FRect.h"
#include "base/math/IRect.h"
#include "base/math/Vector2.h"

class Align2d {
public:
    enum Dimension { HORIZONTAL = 0, VERTICAL = 1 };

    // Where a start coordinate goes (see ConvertCoord).
    enum CoordAlign : int {
        COORD_KEEP = 0,
        COORD_FAR_EDGE = 1,        // distance to the far edge kept unscaled
        COORD_SCALE = 2,
        COORD_SCALE_UNIFORM_SMALL = 3,
        COORD_FAR_EDGE_SCALED = 4,
        COORD_FAR_EDGE_UNIFORM_SMALL = 5,
        COORD_CENTER = 6,
        COORD_CORRECTED_EDGE = 7,  // near edge of the corrected area
    };

    // How an extent changes (see ConvertSize).
    enum SizeAlign : int {
        SIZE_KEEP = 0,
        SIZE_UNIFORM_SMALL = 1,
        SIZE_UNIFORM_BIG = 2,
        SIZE_SCALE = 3,
        SIZE_FULL_CORRECTED = 4,
        SIZE_SCALE_HORIZONTAL = 5,
        SIZE_SCALE_VERTICAL = 6,
        SIZE_FULL_HEIGHT_KEEP_ASPECT = 7,
        SIZE_FULL_WIDTH_KEEP_ASPECT = 8,
    };

    struct Specifier {
        CoordAlign xAlign = COORD_KEEP;
        CoordAlign yAlign = COORD_KEEP;
        SizeAlign widthAlign = SIZE_KEEP;
        SizeAlign heightAlign = SIZE_KEEP;
        bool correct = false;  // apply the pixel-aspect correction around the centre

        IRect Apply(const IRect& r) const;
    };

    static void SetOutputWindow(unsigned int width, unsigned int height);
    // Sizes, scales and, from the render device's back buffer and the output
    // window, the correction ratio.
    static void SetReferenceScreen(float refWidth, float refHeight, float curWidth, float curHeight);

    static float ConvertSize(float start, float end, Dimension dim, SizeAlign rule, const float* other);
    static float ConvertCoord(float c, Dimension dim, CoordAlign rule, float* end, SizeAlign* sizeRule,
                              const float* other);

    static inline Vector2 referenceSize{0.0f, 0.0f};
    static inline Vector2 currentSize{0.0f, 0.0f};
    static inline Vector2 referenceToCurrentScale{1.0f, 1.0f};
    static inline Vector2 referenceToCurrentScaleUniformSmall{1.0f, 1.0f};
    static inline Vector2 referenceToCurrentScaleUniformBig{1.0f, 1.0f};
    static inline Vector2 framebufferSize{0.0f, 0.0f};
    static inline Vector2 windowSize{0.0f, 0.0f};
    static inline Vector2 correctionRatio{1.0f, 1.0f};
    static inline Vector2 halfFramebuffer{0.0f, 0.0f};
    static inline FRect fullscreenRect{0.0f, 0.0f, 0.0f, 0.0f};
};
