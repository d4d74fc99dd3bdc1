/*
 * Keeps one shared set of screen sizes and scale factors and maps rectangles through it.
 * SetOutputWindow has to come before SetReferenceScreen, which divides by the window size to get
 * the correction ratio. Specifier::Apply then converts both extents, next both start coordinates,
 * since some of their rules need the new extent, and last squeezes the result around the centre if
 * asked. The state is static, so a new reference screen changes the result of later Apply calls
 * everywhere.
 */
#include "game/screen/Align2d.h"

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"

namespace {

float Axis(const Vector2& v, Align2d::Dimension dim) { return dim == Align2d::HORIZONTAL ? v.x : v.y; }

}  // namespace

void Align2d::SetOutputWindow(unsigned int width, unsigned int height) {
    windowSize = Vector2(float(width), float(height));
}

void Align2d::SetReferenceScreen(float refWidth, float refHeight, float curWidth, float curHeight) {
    referenceSize = Vector2(refWidth, refHeight);
    currentSize = Vector2(curWidth, curHeight);
    const Vector2 scale(curWidth / refWidth, curHeight / refHeight);
    referenceToCurrentScale = scale;
    // The uniform pair uses one factor on both axes so that shapes keep their proportions: going
    // from 640 x 480 to 1280 x 720 gives scales 2 and 1.5, so small is 1.5 and big is 2.
    if (scale.x > scale.y) {
        referenceToCurrentScaleUniformSmall = Vector2(scale.y, scale.y);
        referenceToCurrentScaleUniformBig = Vector2(scale.x, scale.x);
    } else {
        referenceToCurrentScaleUniformSmall = Vector2(scale.x, scale.x);
        referenceToCurrentScaleUniformBig = Vector2(scale.y, scale.y);
    }
    // Without a back buffer the previous framebuffer size stays in use.
    if (const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer()) {
        framebufferSize = Vector2(float(backBuffer->GetWidth()), float(backBuffer->GetHeight()));
    }
    // The axis with the larger ratio gets 1 and the other less, so the correction shrinks and does
    // not enlarge: a 640 x 480 back buffer in an 854 x 480 window gives 0.749 and 1, hence (0.749,
    // 1).
    const float rx = framebufferSize.x / windowSize.x;
    const float ry = framebufferSize.y / windowSize.y;
    correctionRatio = rx > ry ? Vector2(1.0f, ry / rx) : Vector2(rx / ry, 1.0f);
    halfFramebuffer = framebufferSize * 0.5f;
    fullscreenRect.width = currentSize.x;
    fullscreenRect.height = currentSize.y;
}

float Align2d::ConvertSize(float start, float end, Dimension dim, SizeAlign rule, const float* other) {
    const float size = end - start;
    switch (rule) {
        case SIZE_KEEP: return size;
        case SIZE_UNIFORM_SMALL: return size * Axis(referenceToCurrentScaleUniformSmall, dim);
        case SIZE_UNIFORM_BIG: return size * Axis(referenceToCurrentScaleUniformBig, dim);
        case SIZE_SCALE: return size * Axis(referenceToCurrentScale, dim);
        // Divided by the ratio so that the later correction ends at the full framebuffer: 640 /
        // 0.749 is 854, which Apply shrinks back to 640.
        case SIZE_FULL_CORRECTED: return Axis(framebufferSize, dim) / Axis(correctionRatio, dim);
        case SIZE_SCALE_HORIZONTAL: return size * referenceToCurrentScale.x;
        case SIZE_SCALE_VERTICAL: return size * referenceToCurrentScale.y;
        case SIZE_FULL_HEIGHT_KEEP_ASPECT: {
            const float h = framebufferSize.y / correctionRatio.y;
            // Here other is the extent along the other axis before conversion and must not be
            // zero: 100 x 50 at a height of 480 becomes 960 wide.
            return dim == VERTICAL ? h : h * size / *other;
        }
        case SIZE_FULL_WIDTH_KEEP_ASPECT: {
            const float w = framebufferSize.x / correctionRatio.x;
            return dim == HORIZONTAL ? w : w * size / *other;
        }
    }
    return size;
}

float Align2d::ConvertCoord(float c, Dimension dim, CoordAlign rule, float* end, SizeAlign* sizeRule,
                            const float* other) {
    const float ref = Axis(referenceSize, dim);
    const float cur = Axis(currentSize, dim);
    // Evaluated on demand: end and sizeRule are read just by the far-edge and centre rules.
    auto newSize = [&] { return ConvertSize(c, *end, dim, *sizeRule, other); };
    switch (rule) {
        case COORD_KEEP: return c;
        // With reference 640, current 854 and an unscaled item from 600 to 630, the gap of 10 is
        // kept: 854 - 10 - 30 = 814.
        case COORD_FAR_EDGE: return cur - (ref - *end) - newSize();
        case COORD_SCALE: return c * Axis(referenceToCurrentScale, dim);
        case COORD_SCALE_UNIFORM_SMALL: return c * Axis(referenceToCurrentScaleUniformSmall, dim);
        case COORD_FAR_EDGE_SCALED: return cur - (ref - *end) * Axis(referenceToCurrentScale, dim) - newSize();
        case COORD_FAR_EDGE_UNIFORM_SMALL:
            return cur - (ref - *end) * Axis(referenceToCurrentScaleUniformSmall, dim) - newSize();
        case COORD_CENTER: return 0.5f * cur - 0.5f * newSize();
        case COORD_CORRECTED_EDGE: {
            const float half = Axis(halfFramebuffer, dim);
            // Off screen until corrected: 320 - 320 / 0.749 is -107, which the correction moves to
            // 0.
            return half - half / Axis(correctionRatio, dim);
        }
    }
    return c;
}

IRect Align2d::Specifier::Apply(const IRect& r) const {
    float x = float(r.x);
    float y = float(r.y);
    float right = x + float(r.width);
    float bottom = y + float(r.height);
    float width = float(r.width);
    float height = float(r.height);
    SizeAlign widthRule = widthAlign;
    SizeAlign heightRule = heightAlign;
    const float newHeight = ConvertSize(y, bottom, VERTICAL, heightRule, &width);
    const float newWidth = ConvertSize(x, right, HORIZONTAL, widthRule, &height);
    const float newY = ConvertCoord(y, VERTICAL, yAlign, &bottom, &heightRule, &width);
    const float newX = ConvertCoord(x, HORIZONTAL, xAlign, &right, &widthRule, &height);
    const IRect result{s32(newX), s32(newY), s32(newWidth), s32(newHeight)};
    if (!correct) {
        return result;
    }
    // Both edges are moved and the extent is taken from them: 256 to 384 around 320 at 0.749
    // becomes 272.04 to 367.96, so x is 272 and the width truncates to 95.
    auto move = [](float e, float half, float ratio) { return half + ratio * (e - half); };
    const float left = move(float(result.x), halfFramebuffer.x, correctionRatio.x);
    const float top = move(float(result.y), halfFramebuffer.y, correctionRatio.y);
    const float rightEdge = move(float(result.x + result.width), halfFramebuffer.x, correctionRatio.x);
    const float bottomEdge = move(float(result.y + result.height), halfFramebuffer.y, correctionRatio.y);
    return IRect(s32(left), s32(top), s32(rightEdge - left), s32(bottomEdge - top));
}
