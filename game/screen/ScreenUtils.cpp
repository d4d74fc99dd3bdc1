/*
 * Sets view and letterbox to the back buffer's size, with factors of 1 between them; without a
 * back buffer the sizes stay unchanged.
 */
#include "game/screen/ScreenUtils.h"

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"

void ScreenUtils::Init() {
    const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
    if (backBuffer != nullptr) {
        viewPortWidth = letterBoxWidth = int(backBuffer->GetWidth());
        viewPortHeight = letterBoxHeight = int(backBuffer->GetHeight());
    }
    viewToLetterBoxX = 1.0f;
    viewToLetterBoxY = 1.0f;
}
