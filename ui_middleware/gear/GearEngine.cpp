#include "ui_middleware/gear/GearEngine.h"

#include <mutex>

namespace VeskGear {

namespace {

// The engine serialises start and stop; the small lock keeps the state
// readable from any thread.
std::mutex g_stateLock;
EngineState g_state;

void* PassThrough(void* argument) {
    return argument;
}

}  // namespace

void StartEngine() {
    std::lock_guard<std::mutex> hold(g_stateLock);
    if (g_state.startCount++ == 0) {
        g_state.errorServiceValid = true;
        g_state.pageServiceValid = true;
        g_state.lockCallback = &PassThrough;
        g_state.initialised = true;
    }
}

void ShutDownEngine() {
    std::lock_guard<std::mutex> hold(g_stateLock);
    if (g_state.startCount == 0) return;
    if (--g_state.startCount == 0) {
        g_state.lockCallback = nullptr;
        g_state.errorServiceValid = false;
        g_state.pageServiceValid = false;
        g_state.initialised = false;
    }
}

EngineState GetEngineState() {
    std::lock_guard<std::mutex> hold(g_stateLock);
    return g_state;
}

}  // namespace VeskGear
