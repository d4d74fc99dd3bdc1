// The UI writes its trace lines and reads the remote's aim through these
// hooks: the UI library lies below the game and cannot call it directly.
#include "game/GameTrace.h"
#include "game/console/WiiPointer.h"
#include "ui/UiHooks.h"

namespace {

void UiTraceLine(const std::string& line) { GameTrace::Line(line); }

bool UiTraceOpen() { return GameTrace::IsOpen(); }

void UiPointerAim(int controller, float& x, float& y) {
    const Vector2& aim = WiiPointer::GetNormalizedAimPosition(controller);
    x = aim.x;
    y = aim.y;
}

const bool uiHooksInstalled = [] {
    UiHooks::traceLine = &UiTraceLine;
    UiHooks::traceOpen = &UiTraceOpen;
    UiHooks::pointerAim = &UiPointerAim;
    return true;
}();

}  // namespace
