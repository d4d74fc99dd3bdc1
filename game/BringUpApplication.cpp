/*
 * Runs the demo scene between the environment's start-up and shutdown. Init mounts the archive and
 * sets the active renderer before it loads the arm and the scene; Exit starts with the scene and
 * ends with the environment. Update counts frames and picks up a power-off request, and IsFinished
 * answers from both.
 */
#include "game/BringUpApplication.h"

#include "engine/animation/MarrowFile.h"
#include "engine/render/Renderer.h"
#include "engine/frame/TimeInfo.h"
#include "game/BringUpScene.h"
#include "game/DemoDisc.h"
#include "game/MasterSettings.h"
#include "effects/MaterialLoader.h"
#include "platform/host/HostWindow.h"

BringUpApplication::BringUpApplication(long frames) : frameLimit(frames) {}

void BringUpApplication::Init(const HalcyrumApplication*) {
    environment.Init();
    environment.SetupLuaPaths();
    DemoDisc::MountArchive();
    Renderer::activeRenderer = &renderer;
    {
        // Materials of the models loaded meanwhile take their pictures from here.
        MaterialLoader materials(nullptr, DemoDisc::kTextureFolder, false);
        arm = DemoDisc::LoadAnimationFile(DemoDisc::kArm);
        BringUpSceneInit(&renderer, arm);
    }
}

void BringUpApplication::Exit() {
    BringUpSceneExit();
    if (arm != nullptr) arm->RemoveReference();
    arm = nullptr;
    // Cleared only while it still points at this renderer, so one set elsewhere in the meantime
    // stays.
    if (Renderer::activeRenderer == &renderer) Renderer::activeRenderer = nullptr;
    environment.Exit();
}

void BringUpApplication::Update(float timeStep) {
    BringUpSceneUpdate(timeStep);
    // The frame's input step has pumped the window's events.
    if (HostTakePowerOffRequest()) {
        finished = true;
    }
    ++framesDone;
}

void BringUpApplication::Render() const { BringUpSceneRender(TimeInfo::Instance()->runningTime); }

void BringUpApplication::PrePresent() {}

// A limit of 3 is reached after the third Update, a limit of 0 before the first, and a negative
// one never.
bool BringUpApplication::IsFinished() const { return finished || (frameLimit >= 0 && framesDone >= frameLimit); }

const char* BringUpApplication::GetProjectPath() const { return GameEnvironment::projectPath.c_str(); }

const char* BringUpApplication::GetShaderPath() const { return GameEnvironment::projectPath.c_str(); }

const char* BringUpApplication::GetSettings() const { return masterSettings; }

void BringUpApplication::SetFinished() { finished = true; }
