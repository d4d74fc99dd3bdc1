#include "engine/device/FailSafeRenderer.h"

void FailSafeRenderer::Init(u32 width_, u32 height_) {
    width = width_;
    height = height_;
}
