#pragma once
// Counted start and stop of the base library. The first start sets the
// references to the library's error and secondary page services and installs
// the configuration lock callback; the last stop removes them. The engine
// calls these under its own mutex.
#include <cstdint>

namespace VeskGear {

void StartEngine();
// A stop without a start does nothing (the count never wraps).
void ShutDownEngine();

// What the start set, for the engine's checks.
struct EngineState {
    using LockCallback = void* (*)(void*);
    std::uint32_t startCount = 0;
    bool initialised = false;
    bool errorServiceValid = false;
    bool pageServiceValid = false;
    LockCallback lockCallback = nullptr;
};
EngineState GetEngineState();

}  // namespace VeskGear
