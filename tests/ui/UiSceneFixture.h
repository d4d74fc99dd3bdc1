#pragma once
// The UI drawing fixture plus what backgrounds, blur and textures need: the
// quad helper, a render view over the whole back buffer with the 2D pass's
// projection, the texture streamer running, and the host's texture queue
// emptied at the end. Textures are put into the texture manager's cache by
// name, so loading them reads no file.
#include <chrono>
#include <thread>

#include "engine/device/RenderTargetHolder.h"
#include "engine/device/ViewPort.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "tests/ui/UiDrawFixture.h"
#include "ui/CMain.h"
#include "ui/CVeskTextureStreamer.h"

namespace uiscene {

// A 4 x 4 RGBA8 texture of one colour.
inline TextureBase<TextureImpl>* MakeFlat(GXColor colour) {
    GXColor texels[16];
    for (GXColor& t : texels) t = colour;
    return uidraw::MakeTexture4x4(texels);
}

// Puts the texture into the manager's cache under the name's decoded path;
// the cache holds the caller's reference from then on.
inline void Cache(TextureBase<TextureImpl>* texture, const char* decodedPath) {
    TextureManager::Info info{TextureManager::MIPMAP_NONE, texture};
    TextureManager::Instance()->InsertTextureInfo(TextureManager::Instance()->NormalizeFilename(decodedPath), info);
}

// Waits (real time, at most 5 s) until the streamer holds no request.
inline bool WaitStreamer() {
    for (int i = 0; i < 5000; ++i) {
        if (!CVesk::CVeskTextureStreamer::Instance()->IsBusy()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class UiSceneTest : public uidraw::UiDrawTest {
protected:
    void SetUp() override {
        UiDrawTest::SetUp();
        CVesk::CVeskTextureStreamer::Instance()->Init();
        BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
        viewPort = new ViewPort(0, 0, backBuffer->GetWidth(), backBuffer->GetHeight(), 0.0f, 1.0f);
        view.viewPort = viewPort;
        RenderEngine::Instance()->renderViews.push_back(&view);
        RenderEngine::Instance()->currentViewIndex = 0;
        // The 2D pass: pixels of the back buffer (640 x 456 here), y downwards.
        RenderEngine::Instance()->PushProjectionMatrix(Matrix4Util::CreateOrthogonalProjection(
            0.0f, float(backBuffer->GetWidth()), 0.0f, float(backBuffer->GetHeight()), 0.0f, 1.001f));
        backBufferTarget = new RenderTargetHolder<BackBuffer>(backBuffer);
    }
    void TearDown() override {
        delete backBufferTarget;
        RenderEngine::Instance()->PopProjectionMatrix();
        RenderEngine::Instance()->renderViews.clear();
        delete viewPort;
        CVesk::CMain::Instance()->DeleteQueuedTextures(true);
        CVesk::CVeskTextureStreamer::Instance()->Exit();
        UiDrawTest::TearDown();
    }
    // Fills the picture with one colour (depth too).
    static void ClearTo(u8 r, u8 g, u8 b) { RenderDevice::Instance()->Clear(3, ColorRGBA(r, g, b, 255), 1.0f, 0); }

    RenderView view;
    ViewPort* viewPort = nullptr;
    RenderTargetHolder<BackBuffer>* backBufferTarget = nullptr;
};

}  // namespace uiscene
