#pragma once
// A started render device (headless, virtual time) with the render engine,
// the device lock held by the test, and a pass-colour combiner for drawing.
#include <gtest/gtest.h>

#include "engine/device/RenderDevice.h"
#include "engine/render/RenderEngine.h"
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

}  // namespace devicetest
