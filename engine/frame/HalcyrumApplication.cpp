/*
 * Brings the engine up, runs its frame loop and takes it down again around a user application. The
 * constructor calls the Start steps in dependency order and then the user's Init; the destructor
 * calls the user's Exit before the Stop steps. Run feeds each frame's measured time into the next,
 * updates input and game, then presents and draws under the render device's lock. Most steps
 * forward to singletons, so their order is kept here and not by the services themselves.
 */
#include "engine/frame/HalcyrumApplication.h"

#include <cstdio>
#include <cstring>

#include "base/core/Environment.h"
#include "base/core/Random.h"
#include "base/core/Time.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/input/InputMapperDefault.h"
#include "base/input/KeyboardInput.h"
#include "base/input/MouseInput.h"
#include "base/memory/MemoryAllocation.h"
#include "base/xml/Settings.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/debug/DebugFontDisplay.h"
#include "engine/debug/FatalErrorHandlerHalcyrum.h"
#include "engine/debug/MemoryBrowser.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/frame/CorvelVirtualDesktop.h"
#include "engine/frame/HalcyrumResources.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "engine/frame/TimeInfo.h"
#include "engine/input/InputMapperHalcyrum.h"
#include "engine/input/MouseCursor.h"
#include "engine/render/OrthogonalCamera.h"
#include "platform/os/OSReset.h"
#include "engine/device/RenderImmediate.h"
#include "engine/render/Render2D.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/text/TextDisplay.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostWindow.h"
#include "platform/vi/VI.h"

HalcyrumApplication* HalcyrumApplication::instance = nullptr;

namespace {

// Stands in for a measurement on the first pass, when no frame has been timed yet.
constexpr float kFirstFrameTime = 1.0f / 60.0f;
// Upper limit in seconds for one simulation step, so a long stall does not become one huge jump.
constexpr float kMaxTimeStep = 0.1f;

// The engine's build facts, recorded before main.
struct EnvironmentLibraryHelperHalcyrum {
    // Runs during static initialisation, so Environment::Instance() must be usable before main,
    // whatever the order among source files.
    EnvironmentLibraryHelperHalcyrum() {
        Environment* environment = Environment::Instance();
        environment->AddLibraryFact("Halcyrum", "/Configuration/", "Master");
        environment->AddLibraryFact("Halcyrum", "/Version/", "1.0.0");
        environment->AddLibraryFact("Halcyrum", "/Time/", "15:19:39");
        environment->AddLibraryFact("Halcyrum", "/Date/", "Feb 28 2011");
    }
};

const EnvironmentLibraryHelperHalcyrum environmentLibraryHelperHalcyrum;

}  // namespace

HalcyrumApplication::HalcyrumApplication(int argc, const char** argv, HalcyrumUserApplication* user)
    : userApplication(user) {
    // Set before any step runs, so code called during start-up can already reach the frame, though
    // its members are still being filled in.
    instance = this;
    HalcyrumResources_ForceSymbolReferences();
    VIInit();
    DVDInit();
    Environment* environment = Environment::Instance();
    for (int i = 0; i < argc; ++i) {
        environment->AddArgument(String(argv[i]));
    }
    StartFileSystem();
    // Settings must be loaded before the back buffer description and the random seed, which both
    // read them.
    StartSettings();
    AssertSetting("Halcyrum/Wii/BackBuffer/vSync");
    AssertSetting("Halcyrum/Wii/BackBuffer/format");
    AssertSetting("Halcyrum/Wii/BackBuffer/antiAliasing");
    StartGamepad();
    // Must precede StartRenderDevice, which passes the filled description to the device.
    FillBackBufferDescription();
    StartRenderDevice();
    CreateOrthographicCamera();
    virtualDesktop = new CorvelVirtualDesktop(nullptr);
    SeedRandom();
    StartInputController();
    StartTexturesAndShaders();
    StartDebugText();
    StartRenderers();
    StartMaterials();
    StartMarrow();
    StartRenderEngineAndCursor();
    InstallFatalErrorHandler();
    // Comes after the service steps, so an allocation that fails earlier does not reach
    // OnOutOfMem.
    InstallOutOfMemoryCallback();
    // Last, so the user application finds every service started and both handlers in place.
    userApplication->Init(this);
}

HalcyrumApplication::~HalcyrumApplication() {
    // The user application goes first, while the services it may still use are running.
    userApplication->Exit();
    RemoveOutOfMemoryCallback();
    StopRenderServices();
    StopInputController();
    StopRenderDevice();
    delete virtualDesktop;
    virtualDesktop = nullptr;
    DeleteOrthographicCamera();
    StopSettingsAndFileSystem();
    // Cleared last, so the shutdown steps above can still reach the frame.
    instance = nullptr;
}

void HalcyrumApplication::Run() {
    // Drawing needs the device lock; viewport binding asserts that the current thread holds it.
    LockRenderDevice();
    ClearToBlack();
    UnlockRenderDevice();

    float frameTime = kFirstFrameTime;
    while (!userApplication->IsFinished()) {
        // Only the step is capped. After a frame of 0.25 seconds the game advances by 0.1, while
        // TimeInfo receives both 0.1 and 0.25.
        float timeStep = frameTime <= kMaxTimeStep ? frameTime : kMaxTimeStep;
        TimeInfo::Instance()->Update(timeStep, frameTime);
        OSTime frameStart = OSGetTime();

        UpdateOrthographicCamera(timeStep);
        UpdateInput(timeStep);
        userApplication->Update(timeStep);
        // The console's exits (reset, power, a system menu) never return: the
        // frame that took one is the last, and nothing more is presented.
        if (OSHostGetExit() != OSHostExit::None) break;
        UpdateMouseCursor(timeStep);

        // The frame's own Update is timed apart so that its span can be subtracted below.
        OSTime updateStart = OSGetTime();
        Update(timeStep);
        OSTime updateSpan = OSGetTime() - updateStart;

        // The break above is taken before this lock, and nothing below leaves the loop early, so
        // each Lock meets its Unlock.
        LockRenderDevice();
        userApplication->PrePresent();
        // Presenting comes before this pass's drawing, so what is drawn below waits for the
        // Present of the next pass.
        PresentBackBuffer();
        RenderEngine* renderEngine = RenderEngine::Instance();
        for (u32 view = 0; view < renderEngine->renderViews.size(); ++view) {
            // Set before the call so that the user application can tell which view it is drawing.
            // With no views, its Render is not called in this pass.
            renderEngine->currentViewIndex = view;
            userApplication->Render();
        }
        // Paired with PopCamera below; the frame's own Render runs with the orthographic camera on
        // top of the stack.
        PushOrthographicCamera();
        OSTime renderStart = OSGetTime();
        Render();
        PopCamera();
        UnlockRenderDevice();
        OSTime renderSpan = OSGetTime() - renderStart;

        OSTime frameEnd = OSGetTime();
        // A pass of 0.020 seconds with spans of 0.001 and 0.002 gives 0.017 for the next one. The
        // render span also takes in popping the camera and releasing the lock.
        frameTime = TicksToSeconds((frameEnd - frameStart) - updateSpan - renderSpan);
    }
}

void HalcyrumApplication::UpdateInput(float timeStep) {
    // The host window's events reach the console's side here, once a frame:
    // closing the window presses power, the mouse moves the pointer the
    // devices read next (nothing while headless).
    HostPumpEvents();
    GamepadInputWii::Instance()->Update(timeStep);
    virtualDesktop->Update(timeStep);
    KeyboardInput::Instance()->Update(timeStep);
    MouseInput::Instance()->Update(timeStep);
    // Runs after the devices, so the controller works from this frame's input and not the previous
    // one's.
    InputController::Instance()->Update(timeStep);
}

void HalcyrumApplication::Update(float) {}

void HalcyrumApplication::Render() const {}

int HalcyrumApplication::OnOutOfMem(unsigned long size, unsigned int& heap) {
    // The text is built on the stack, as the heap may have nothing left to give. snprintf cuts it
    // to fit the array.
    char message[256];
    std::snprintf(message, sizeof message, "Out of Memory (Heap: %d Size: %d bytes)", static_cast<int>(heap),
                  static_cast<int>(size));
    // Shows the message and never returns (headless: prints it with every
    // heap's statistics and ends with status 226).
    MemoryBrowser::Run(message, false);
    return 0;
}

u32 HalcyrumApplication::ConvertBackBufferFormat(const String& format) const {
    // Compare returns 0 for equal strings, so only this exact spelling selects 4.
    if (format.Compare("R5G6B5") == 0) {
        return 4;
    }
    return 6;  // "R8G8B8", "R6G6B6A6" and anything unknown
}

u32 HalcyrumApplication::ConvertAntiAliasingFormat(const String& antiAliasing) const {
    return antiAliasing.Compare("2x") == 0 ? 1 : 0;
}

void HalcyrumApplication::AssertSetting(const char*) const {}

float HalcyrumApplication::TicksToSeconds(OSTime ticks) {
    // Divides in double and narrows last, so large tick counts lose no precision before the
    // division. OS_TIMER_CLOCK ticks give 1.0.
    return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(OS_TIMER_CLOCK));
}

int HalcyrumApplication::MillisecondsSinceMidnight() {
    Time now = Time::GetCurrentTime();
    // 01:02:03.004 gives 3600000 + 120000 + 3000 + 4 = 3723004. The day's largest value, 86399999,
    // fits easily in an int.
    return now.hour * 3600000 + now.minute * 60000 + now.second * 1000 + now.millisecond;
}

// --- start-up steps -------------------------------------------------------

void HalcyrumApplication::StartFileSystem() {
    FileSystem* fileSystem = FileSystem::Instance();
    fileSystem->Init();
    // Set before "[CP]", whose path is written in terms of "[PP]".
    fileSystem->SetShortcut("[PP]", userApplication->GetProjectPath());
    fileSystem->SetShortcut("[CP]", "[PP]/common");
    fileSystem->SetShortcut("[SP]", userApplication->GetShaderPath());
}

// The settings document is the user application's text, read in place.
void HalcyrumApplication::StartSettings() {
    Settings* settings = Settings::Instance();
    settings->Init();
    const char* text = userApplication->GetSettings();
    // A null text is allowed and loads nothing. Otherwise it must end in a zero byte, because its
    // length comes from strlen.
    if (text != nullptr) {
        MemoryFile file(reinterpret_cast<unsigned char*>(const_cast<char*>(text)),
                        static_cast<u32>(std::strlen(text)), false);
        settings->Load(file);
        file.Close();
    }
}

void HalcyrumApplication::StartGamepad() { GamepadInputWii::Instance()->Init(); }

// Width and height stay 0: the device chooses.
void HalcyrumApplication::FillBackBufferDescription() {
    Settings* settings = Settings::Instance();
    backBufferDescription.width = 0;
    backBufferDescription.height = 0;
    backBufferDescription.format = ConvertBackBufferFormat(settings->GetString("Halcyrum/Wii/BackBuffer/format"));
    backBufferDescription.antiAliasing =
        ConvertAntiAliasingFormat(settings->GetString("Halcyrum/Wii/BackBuffer/antiAliasing"));
    backBufferDescription.vSync = settings->GetBool("Halcyrum/Wii/BackBuffer/vSync");
}

void HalcyrumApplication::StartRenderDevice() { RenderDevice::Instance()->Init(backBufferDescription); }

void HalcyrumApplication::CreateOrthographicCamera() { orthographicCamera = new OrthogonalCamera(); }

void HalcyrumApplication::SeedRandom() {
    Settings* settings = Settings::Instance();
    // A seed in the settings makes the random sequence repeatable from run to run; without one the
    // clock varies it.
    if (settings->HasValue("Debug/Random/seed")) {
        Random::SetSeed(settings->GetInt("Debug/Random/seed"));
    } else {
        Random::SetSeed(MillisecondsSinceMidnight());
    }
}

void HalcyrumApplication::StartInputController() {
    InputController* controller = InputController::Instance();
    controller->Init();
    // Both names must match the ones StopInputController unregisters.
    controller->RegisterInputMapper("default", new InputMapperDefault());
    controller->RegisterInputMapper("halcyrum", new InputMapperHalcyrum());
}

void HalcyrumApplication::StartTexturesAndShaders() {
    TextureManager::Instance()->Init();
    ShaderManager::Instance()->Init();
}

// Debug font display, then text display.
void HalcyrumApplication::StartDebugText() {
    DebugFontDisplay::Init();
    TextDisplay::Instance()->Init();
}

// 2D, 3D and immediate renderers.
void HalcyrumApplication::StartRenderers() {
    Render2D::Init();
    Render3D::Init();
    RenderImmediate::Init();
}

// Material description registry, then material shader assembly.
void HalcyrumApplication::StartMaterials() {
    MaterialDescriptionRegistry::Instance()->Init();
    MaterialShaderAssembly::Init();
}

// Animation runtime, then its utilities.
void HalcyrumApplication::StartMarrow() {
    Marrow::Init();
    MarrowUtil::Init();
}

void HalcyrumApplication::StartRenderEngineAndCursor() {
    RenderEngine::Instance()->Init();
    MouseCursor::Instance()->Init();
}

void HalcyrumApplication::InstallFatalErrorHandler() { FatalErrorHandlerHalcyrum::Install(); }

// The memory browser's snapshot block is reserved now: it runs when memory is gone.
void HalcyrumApplication::InstallOutOfMemoryCallback() {
    MemoryBrowser::ReserveSnapshotMemory();
    MemoryAllocation::outOfMemCallback = &OnOutOfMem;
}

// --- shutdown steps -------------------------------------------------------

void HalcyrumApplication::RemoveOutOfMemoryCallback() {
    // The callback goes before the snapshot block is released, so it cannot run without the memory
    // it relies on.
    MemoryAllocation::outOfMemCallback = nullptr;
    MemoryBrowser::ReleaseSnapshotMemory();
}

// Mouse cursor, render engine, animation utilities and runtime, materials,
// renderers, text and debug font displays, shaders, textures: reverse order.
void HalcyrumApplication::StopRenderServices() {
    MouseCursor::Instance()->Exit();
    RenderEngine::Instance()->Exit();
    MarrowUtil::Exit();
    Marrow::Exit();
    MaterialShaderAssembly::Exit();
    MaterialDescriptionRegistry::Instance()->Exit();
    RenderImmediate::Exit();
    Render3D::Exit();
    Render2D::Exit();
    TextDisplay::Instance()->Exit();
    DebugFontDisplay::Exit();
    ShaderManager::Instance()->Exit();
    TextureManager::Instance()->Exit();
}

void HalcyrumApplication::StopInputController() {
    InputController* controller = InputController::Instance();
    // Mappers leave in reverse order of registration, and before the controller itself exits.
    controller->UnregisterInputMapper("halcyrum");
    controller->UnregisterInputMapper("default");
    controller->Exit();
}

void HalcyrumApplication::StopRenderDevice() { RenderDevice::Instance()->Exit(); }

void HalcyrumApplication::DeleteOrthographicCamera() {
    // Cleared after deletion because GetOrthographicCamera hands this pointer out.
    delete orthographicCamera;
    orthographicCamera = nullptr;
}

void HalcyrumApplication::StopSettingsAndFileSystem() {
    // Settings exit first, mirroring a start-up in which the file system came first.
    Settings::Instance()->Exit();
    FileSystem::Instance()->Exit();
}

// --- frame-loop steps -----------------------------------------------------

// Clears the back buffer to black (colour and depth) and presents it once.
void HalcyrumApplication::ClearToBlack() {
    RenderDevice* device = RenderDevice::Instance();
    BackBuffer* backBuffer = device->GetBackBuffer();
    // The back buffer's begin and end enclose the device's, and Present follows once both are
    // closed. The caller holds the device lock.
    backBuffer->BeginRender();
    device->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA::BLACK, 1.0f, 0);
    device->EndRender();
    backBuffer->EndRender();
    backBuffer->Present();
}

void HalcyrumApplication::UpdateOrthographicCamera(float timeStep) { orthographicCamera->Update(timeStep); }

void HalcyrumApplication::UpdateMouseCursor(float timeStep) { MouseCursor::Instance()->Update(timeStep); }

// The render device's critical section.
void HalcyrumApplication::LockRenderDevice() { RenderDevice::Instance()->GetCriticalSection().Lock(); }
void HalcyrumApplication::UnlockRenderDevice() { RenderDevice::Instance()->GetCriticalSection().Unlock(); }

void HalcyrumApplication::PresentBackBuffer() { RenderDevice::Instance()->GetBackBuffer()->Present(); }

// The frame keeps ownership of the camera, so it must outlive its time on the stack.
void HalcyrumApplication::PushOrthographicCamera() { RenderEngine::Instance()->PushCamera(orthographicCamera); }
void HalcyrumApplication::PopCamera() { RenderEngine::Instance()->PopCamera(); }
