// The camera's steps go into the run's trace; the workout library lies below
// the game and reaches the trace through this hook.
#include <string>

#include "game/GameTrace.h"
#include "workout/camera/UsbCameraHooks.h"

namespace {

void UsbCameraTraceLine(const char* text) { GameTrace::Line(std::string(text)); }

const bool usbCameraTraceInstalled = [] {
    UsbCameraHooks::trace = &UsbCameraTraceLine;
    return true;
}();

}  // namespace
