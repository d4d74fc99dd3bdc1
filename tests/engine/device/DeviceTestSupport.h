#pragma once
// A started render device (headless, virtual time) with the render engine,
// the device lock held by the test, and a pass-colour combiner for drawing.
#include <gtest/gtest.h>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXHostSync.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"

namespace devicetest {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        GXHostReset();
        GXHostSetWorkerCount(1);
        GXHostSetDeferred(false);
        VIInit();
        Configure();
        RenderDevice::Instance()->Init(description);
        RenderEngine::Instance()->Init();
        RenderDevice::Instance()->GetCriticalSection().Lock();
    }
    void TearDown() override {
        GXHostSetDeferred(false);
        RenderDevice::Instance()->GetCriticalSection().Unlock();
        RenderEngine::Instance()->Exit();
        RenderDevice::Instance()->Exit();
        VIHostSetTvFormat(-1);
        VIHostSetDTVStatus(-1);
        VIHostSetRetraceSource(nullptr);
        SCHostSetAspectRatio(-1);
        SCHostSetProgressiveMode(-1);
        OSSetVirtualTime(false);
    }
    // Console settings before Init (overridden by tests).
    virtual void Configure() {}

    // One colour channel passed straight through; no texture.
    static void PassColor() {
        GXSetNumChans(1);
        GXSetNumTexGens(0);
        GXSetNumIndStages(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }

    BackBufferDescription description;
};

// The device plus shaders, Render3D and an orthographic camera, culling off,
// the back buffer cleared to black: a screen to draw 2D test pictures on.
class OrthoScreenTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ShaderManager::Instance()->Init();
        Render3D::Init();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    }
    void TearDown() override {
        states.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        Render3D::Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
};

}  // namespace devicetest
