/*
 * Keeps the button callbacks and the requested exit in atomics, so they can be set and read from
 * different threads. The exit functions only store a value; the host polls it with OSHostGetExit
 * and maps it to a status or a word. A later request replaces an earlier one, and the value stays
 * until OSHostClearExit.
 */
#include "platform/os/OSReset.h"

#include <atomic>

namespace {

std::atomic<OSResetCallback> gResetCallback{nullptr};
std::atomic<OSPowerCallback> gPowerCallback{nullptr};
std::atomic<OSHostExit> gExit{OSHostExit::None};

}  // namespace

// The exchange installs and fetches in one step, so of two threads setting at once neither misses
// the other's callback.
OSResetCallback OSSetResetCallback(OSResetCallback callback) { return gResetCallback.exchange(callback); }

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) { return gPowerCallback.exchange(callback); }

void OSRestart(u32) { gExit = OSHostExit::Restart; }

void OSShutdownSystem() { gExit = OSHostExit::Shutdown; }

void OSReturnToMenu() { gExit = OSHostExit::ReturnToMenu; }

void OSReturnToDataManager() { gExit = OSHostExit::ReturnToDataManager; }

void OSReturnToSetting(u8) { gExit = OSHostExit::ReturnToSetting; }

void OSHostPressReset() {
    // Loaded once into a local: a callback removed after the test is still called this time,
    // rather than a null pointer.
    if (OSResetCallback callback = gResetCallback.load()) callback();
}

void OSHostPressPower() {
    if (OSPowerCallback callback = gPowerCallback.load()) callback();
}

OSHostExit OSHostGetExit() { return gExit.load(); }

int OSHostExitStatus(OSHostExit exit) {
    switch (exit) {
    case OSHostExit::Restart: return 3;
    case OSHostExit::ReturnToMenu: return 4;
    case OSHostExit::ReturnToDataManager: return 5;
    case OSHostExit::ReturnToSetting: return 6;
    case OSHostExit::Shutdown:  // the window closed: a normal end
    case OSHostExit::None: break;
    }
    return 0;
}

const char* OSHostExitName(OSHostExit exit) {
    switch (exit) {
    case OSHostExit::Restart: return "restart";
    case OSHostExit::Shutdown: return "shutdown";
    case OSHostExit::ReturnToMenu: return "menu";
    case OSHostExit::ReturnToDataManager: return "datamanager";
    case OSHostExit::ReturnToSetting: return "setting";
    case OSHostExit::None: break;
    }
    return nullptr;
}

void OSHostClearExit() { gExit = OSHostExit::None; }
