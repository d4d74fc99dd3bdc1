#include "game/services/ResetHandling.h"

#include <atomic>

#include "base/files/StdFileImpl.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace {

bool gIsInitialised = false;
// Written by the OS callbacks (the host's event pump, the console's
// interrupts) and by the save storage's thread.
std::atomic<bool> gResetCalled{false};
std::atomic<bool> gPowerCalled{false};
std::atomic<bool> gDelayActive{false};
std::atomic<bool> gExited{false};

Delegate<void>& StoredCallback() {
    static Delegate<void> callback(&ResetHandling::EmptyResetCallback);
    return callback;
}

}  // namespace

void ResetHandling::Init() {
    if (gIsInitialised) return;
    OSSetResetCallback(&ResetHandling::ResetCallback);
    OSSetPowerCallback(&ResetHandling::PowerCallback);
    gIsInitialised = true;
}

void ResetHandling::SetResetCallback(const Delegate<void>& callback) { StoredCallback() = callback; }

void ResetHandling::EnableDelay(bool delay) { gDelayActive = delay; }

bool ResetHandling::IsDelayActive() { return gDelayActive; }

bool ResetHandling::IsResetRequested() { return gResetCalled; }

bool ResetHandling::IsPowerDownRequested() { return gPowerCalled; }

void ResetHandling::Update() {
    if (gDelayActive) return;
    if (gResetCalled) {
        Reset();
    } else if (gPowerCalled) {
        PowerDown();
    }
}

void ResetHandling::ReturnToMenu() { Exit(&OSReturnToMenu); }

void ResetHandling::Reset() { Exit([] { OSRestart(0); }); }

void ResetHandling::PowerDown() { Exit(&OSShutdownSystem); }

void ResetHandling::Exit(void (*osExit)()) {
    // The console's exits never return; ours do, so the first one is final.
    if (gExited.exchange(true)) return;
    Prepare();
    osExit();
}

void ResetHandling::Prepare() {
    // An empty delegate leaves no clean-up; the exit runs without one.
    const Delegate<void>& callback = StoredCallback();
    if (!callback.IsEmpty()) callback();
    VISetBlack(true);
    VISetGamma(VI_GM_1_0);
    VIFlush();
    VIWaitForRetrace();
    LCDisable();
}

void ResetHandling::ResetCallback() { gResetCalled = true; }

void ResetHandling::PowerCallback() { gPowerCalled = true; }

void ResetHandling::EmptyResetCallback() {}

bool ResetHandling::HasExited() { return gExited; }

void ResetHandling::HostReset() {
    if (gIsInitialised) {
        OSSetResetCallback(nullptr);
        OSSetPowerCallback(nullptr);
    }
    gIsInitialised = false;
    gResetCalled = gPowerCalled = gDelayActive = gExited = false;
    StoredCallback() = Delegate<void>(&ResetHandling::EmptyResetCallback);
    OSHostClearExit();
    // The game's clean-up ends the reads the drive holds: they wait again.
    StdFileImpl::EndHeldReads(false);
}
