#include "platform/os/OSReset.h"

#include <atomic>

namespace {

std::atomic<OSResetCallback> gResetCallback{nullptr};
std::atomic<OSPowerCallback> gPowerCallback{nullptr};
std::atomic<OSHostExit> gExit{OSHostExit::None};

}  // namespace

OSResetCallback OSSetResetCallback(OSResetCallback callback) { return gResetCallback.exchange(callback); }

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) { return gPowerCallback.exchange(callback); }

void OSRestart(u32) { gExit = OSHostExit::Restart; }

void OSShutdownSystem() { gExit = OSHostExit::Shutdown; }

void OSReturnToMenu() { gExit = OSHostExit::ReturnToMenu; }

void OSHostPressReset() {
    if (OSResetCallback callback = gResetCallback.load()) callback();
}

void OSHostPressPower() {
    if (OSPowerCallback callback = gPowerCallback.load()) callback();
}

OSHostExit OSHostGetExit() { return gExit.load(); }

void OSHostClearExit() { gExit = OSHostExit::None; }
