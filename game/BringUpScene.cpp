#include "game/BringUpScene.h"

#include "platform/os/OSTime.h"

// Placeholder until the graphics stand-in draws the scene.
void BringUpSceneInit() {}
void BringUpSceneRender(float) {}
void BringUpScenePresent() {
    if (OSIsVirtualTime()) {
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
    }
}
void BringUpSceneExit() {}
