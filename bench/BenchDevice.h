#pragma once
// The render device as most benchmarks start it: a virtual clock, the device
// and render engine without v-sync, the device's lock held for the run.
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/RenderEngine.h"
#include "platform/os/OSTime.h"

inline void StartBenchRenderDevice() {
    OSSetVirtualTime(true);
    BackBufferDescription d;
    d.vSync = false;
    RenderDevice::Instance()->Init(d);
    RenderEngine::Instance()->Init();
    RenderDevice::Instance()->GetCriticalSection().Lock();
}

// Before a case starts the game in the same run: its start-up worker takes
// the device's lock, which the cases before keep held on the main thread
// (the bring-up above, back buffers begun and never ended).
inline void ReleaseBenchRenderDevice() {
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    while (lock.IsHeldByCurrentThread()) lock.Unlock();
}
