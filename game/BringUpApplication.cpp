#include "game/BringUpApplication.h"

#include "base/files/FileSystem.h"
#include "engine/frame/TimeInfo.h"
#include "game/BringUpScene.h"
#include "platform/host/HostWindow.h"

namespace {

// The engine reads only the back-buffer element of this console.
const char* const kSettings =
    "<Config>"
    "<Halcyrum><Wii><BackBuffer width=\"640\" height=\"480\" vSync=\"true\" format=\"R8G8B8\" "
    "antiAliasing=\"none\"/></Wii></Halcyrum>"
    "<Common><GameState name=\"StartupState\"/></Common>"
    "</Config>";

}  // namespace

BringUpApplication::BringUpApplication(long frames) : frameLimit(frames) {}

void BringUpApplication::Init(const HalcyrumApplication*) {
    // The platform folder of converted files, as the game's shortcut table has it.
    FileSystem::Instance()->SetShortcut("[PFP]", "wii");
    environment.SetupCallbacks();
    environment.SetupLuaPaths();
    BringUpSceneInit();
}

void BringUpApplication::Exit() {
    BringUpSceneExit();
    environment.TeardownCallbacks();
}

void BringUpApplication::Update(float) {
    HostPumpEvents();
    if (HostTakePowerOffRequest()) {
        finished = true;
    }
    ++framesDone;
}

void BringUpApplication::Render() const { BringUpSceneRender(TimeInfo::Instance()->runningTime); }

void BringUpApplication::PrePresent() {}

bool BringUpApplication::IsFinished() const { return finished || (frameLimit >= 0 && framesDone >= frameLimit); }

const char* BringUpApplication::GetProjectPath() const { return ""; }

const char* BringUpApplication::GetShaderPath() const { return ""; }

const char* BringUpApplication::GetSettings() const { return kSettings; }

void BringUpApplication::SetFinished() { finished = true; }
