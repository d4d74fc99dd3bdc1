#include "game/GameApplication.h"

#include <cstring>
#include <string>

#include "base/core/Environment.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/memory/HeapManager.h"
#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "base/serialization/CastManager.h"
#include "base/threads/WorkerThread.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/ViewPort.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/render/Renderer.h"
#include "engine/textures/TextureManager.h"
#include "game/GameEnvironment.h"
#include "game/GameState.h"
#include "game/GameStateParameters.h"
#include "game/GameTrace.h"
#include "game/Global.h"
#include "platform/sc/SC.h"
#include "workout/loca/LocaDB.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/console/ResetHandling.h"
#include "game/console/WiiPointer.h"
#include "game/screen/ScreenUtils.h"
#include "platform/os/OSCache.h"
#include "sound/Main.h"
#include "game/events/EventMgr.h"
#include "game/MasterSettings.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

GameApplication* g_pGameApp = nullptr;
GameStateStack* g_pGameStack = nullptr;

namespace {

GameEnvironment gameEnvironment;

constexpr int kStartupPriority = 16;
constexpr unsigned kStartupStackSize = 0x10000;
constexpr float kRetrace = 1.0f / 60.0f;

// Archives in mount order: path, open mode, heap of the data area, optional.
struct Archive {
    const char* path;
    DataFileSystem::OpenMode mode;
    u32 heap;
    bool optional;
};
constexpr Archive kArchives[] = {
    {"[PP]/datafiles/definitions.dat", DataFileSystem::OPEN_MODE_FILE, 0, false},
    {"[PP]/datafiles/woDefinitions.dat", DataFileSystem::OPEN_MODE_FILE, 0, false},
    {"[PP]/datafiles/Fonts.dat", DataFileSystem::OPEN_MODE_LOAD, 1, false},
    {"[PP]/datafiles/MainMenu.dat", DataFileSystem::OPEN_MODE_LOAD, 1, false},
    {"[PP]/datafiles/Overlays.dat", DataFileSystem::OPEN_MODE_FILE, 0, false},
    {"[PP]/datafiles/InGame.dat", DataFileSystem::OPEN_MODE_LOAD, 1, false},
    {"[PP]/datafiles/woIcons.dat", DataFileSystem::OPEN_MODE_LOAD, 1, true},
};
// Unmounted by Exit in this order.
constexpr const char* kUnmountOrder[] = {"woIcons", "Fonts", "MainMenu", "InGame", "Overlays", "definitions",
                                         "woDefinitions"};

// The module's facts for the Environment singleton.
struct EnvironmentFacts {
    EnvironmentFacts() {
        Environment* environment = Environment::Instance();
        environment->applicationVersion = String("0.0.1");
        environment->buildTime = String("12:00:00");
        environment->buildDate = String("Dec 13 2026");
        environment->applicationName = String("KvnBrantel");
    }
};

}  // namespace

const GameApplication::StartupInfo GameApplication::ssInfos[6] = {
    {"StartupState", 13, {0, 0, 0, 0}},
    {"InstallerState", 15, {1, 0, 0, 0}},
    {"LogoState", 10, {1, 0, 0, 1}},
    {"ApplicationLoaderState", 23, {1, 0, 1, 1}},
    {"MainMenuState", 14, {1, 1, 1, 0}},
    {nullptr, 0, {1, 1, 0, 0}},
};

GameApplication::GameApplication()
    : projectPath(GameEnvironment::projectPath), shaderPath(GameEnvironment::projectPath) {}

GameApplication::~GameApplication() = default;

const char* GameApplication::GetSettings() const { return masterSettings; }

void GameApplication::Init(const HalcyrumApplication*) {
    dimmingAllowed = false;
    LCEnable();
    DvdStatusMonitor::Init();
    ResetHandling::SetResetCallback(Delegate<void>(this, &GameApplication::OnResetEvent));
    ResetHandling::Update();
    homeButton = new HomeButton();
    homeButton->isIconEnabled = false;
    homeButton->isEnabled = false;
    homeButton->SetEventCallback(Delegate<void, HomeButton::Event>(this, &GameApplication::OnHomeButtonEvent));
    homeButton->SetTranslucent(false);
    homeButton->LoadData(String("wii/Startup/Homebutton/HomeButton2"));
    while (homeButton->state != HomeButton::STATE_READY) {
        homeButton->Update(kRetrace);
        DvdStatusMonitor::Update();
    }
    // The shared render targets and the USB camera join here with their classes.
    {
        WorkerThread startup(kStartupPriority, kStartupStackSize, 0, "Startup");
        Delegate<void, void*> job(this, &GameApplication::StartupAsync);
        startup.StartWork(&job, nullptr);
        while (!startup.IsWorkDone()) {
            OSSleepTicks(OSMillisecondsToTicks(1));
            homeButton->Update(kRetrace);
            DvdStatusMonitor::Update();
        }
    }
    {
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        viewPort->Bind();
        lock.Unlock();
    }
    showDateLotMessage = false;
    stack.Push(new GameStateParameters("StartupState"));
}

void GameApplication::StartupAsync(void*) {
    gameEnvironment.Init();
    ScriptManager::Instance()->Init();
    gameEnvironment.SetupLuaPaths();
    WiiPointer::Init();
    CSound::Main::Initialize();
    CSound::Main::RegisterOnStreamError(&DvdStatusMonitor::OnSoundStreamError);
    orthoCamera = new OrthogonalCamera();
    stack.SetDefaultCamera(orthoCamera);
    RenderEngine* engine = RenderEngine::Instance();
    engine->renderViews.resize(1, nullptr);
    renderView = new RenderView();
    renderView->camera2D = orthoCamera;
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    viewPort = new ViewPort(0, 0, back->GetWidth(), back->GetHeight(), 0.0f, 1.0f);
    renderView->viewPort = viewPort;
    engine->renderViews[0] = renderView;
    immediateRenderer = new ImmediateRenderer();
    Renderer::activeRenderer = immediateRenderer;
    ScreenUtils::Init();
    ScreenUtils::viewPortWidth = static_cast<int>(back->GetWidth());
    ScreenUtils::viewPortHeight = static_cast<int>(back->GetHeight());
    ScreenUtils::refToViewX = float(ScreenUtils::REFERENCE_RESOLUTION_WIDTH) / float(back->GetWidth());
    ScreenUtils::refToViewY = float(ScreenUtils::REFERENCE_RESOLUTION_HEIGHT) / float(back->GetHeight());
    loadingTexture = TextureManager::Instance()->LoadTexture(String("[CP]/Startup/LoadingAnimation.tga"),
                                                             TextureManager::MIPMAP_NONE);
    loadingScreen.Init(loadingTexture);
}

String GetSystemLanguage() {
    while (SCCheckStatus() != 0) {
    }
    const u8 language = SCGetLanguage();
    switch (Global::GAME_REGION) {
    case 0:
        switch (language) {
        case 2: return String("German");
        case 3: return String("French");
        case 4: return String("Spanish");
        case 5: return String("Italian");
        default: return String("English");
        }
    case 1:
        if (language == 3) return String("French");
        if (language == 4) return String("Spanish");
        return String("English");
    case 2:
        return String("Japanese");
    default:
        return String("English");
    }
}

void InitializeLocaDb() {
    LocaDB* loca = LocaDB::Instance();
    loca->Exit();
    loca->Init();
    loca->SetLanguageToUse(GetSystemLanguage());
}

void InitializeStartupData(const String& first, const String& second) {
    FileSystem* files = FileSystem::Instance();
    for (const Archive& archive : kArchives) {
        const String path = files->DecodePath(String(archive.path));
        if (archive.optional && !files->FileExists(path.c_str())) continue;
        const bool mounted = DataFileSystem::Instance()->Open(path.c_str(), archive.mode, archive.heap, 0);
        GameTrace::Line(std::string("mount ") + archive.path + (mounted ? " 1" : " 0"));
    }
    if (g_pGameApp != nullptr) g_pGameApp->InitAsync(first, second);
}

void GameApplication::InitAsync(const String& first, const String& second) {
    mutex.Lock();
    CastManager::Instance()->Init();
    RegisterCallbackFunctions();
    CallScript("initStateMachine", first.c_str(), second.c_str());
    CSound::Main::InitializeSubsystems(LocaDB::Instance()->GetLocaInfo());
    GimgRenderQueue::Instance();
    mutex.Unlock();
}

void GameApplication::RegisterCallbackFunctions() {
    g_pGameStack = &stack;
    const String path = FileSystem::Instance()->DecodePath(String("[Scripts]/stateMachine.lua"));
    stateMachineScript = ScriptManager::Instance()->LoadFile(path.c_str(), true);
}

void GameApplication::CallScript(const char* function, const char* first, const char* second) {
    if (stateMachineScript == nullptr) return;
    if (GameTrace::IsOpen()) {
        std::string line = std::string("script ") + function;
        if (first != nullptr) line += std::string(" \"") + first + "\"";
        if (second != nullptr) line += std::string(" \"") + second + "\"";
        GameTrace::Line(line);
    }
    // Script::Call takes the call lock and makes the script active.
    if (first != nullptr) {
        int ignored = 0;
        stateMachineScript->Call(function, &ignored, first, second != nullptr ? second : "");
    } else {
        stateMachineScript->CallVoid(function);
    }
}

void GameApplication::Exit() {
    GameTrace::Line("exit");
    // The Loader may still be reading from the archives or creating managers.
    stack.WaitForLoader();
    for (const char* name : kUnmountOrder) {
        const String path = FileSystem::Instance()->DecodePath(String("[PP]/datafiles/") + name + ".dat");
        DataFileSystem::Instance()->Close(path.c_str(), false);
    }
    WiiPointer::Exit();
    FileSystem::Instance()->RemoveShortcut("[ZKPanelBG]");
    FileSystem::Instance()->RemoveShortcut("[ZKScripts]");
    FileSystem::Instance()->RemoveShortcut("[ZKVesk]");
    FileSystem::Instance()->RemoveShortcut("[ZKCommon]");
    stack.Clear();
    delete stateMachineScript;
    stateMachineScript = nullptr;
    RenderEngine* engine = RenderEngine::Instance();
    if (!engine->renderViews.empty()) engine->renderViews[0] = nullptr;
    engine->renderViews.clear();
    delete renderView;
    renderView = nullptr;
    delete viewPort;
    viewPort = nullptr;
    Renderer::activeRenderer = nullptr;
    delete immediateRenderer;
    immediateRenderer = nullptr;
    stack.SetDefaultCamera(nullptr);
    delete orthoCamera;
    orthoCamera = nullptr;
    CastManager::Instance()->Exit();
    ScriptManager::Instance()->Exit();
    gameEnvironment.Exit();
    CSound::Main::Shutdown();
    loadingScreen.Exit();
    if (loadingTexture != nullptr) loadingTexture->RemoveReference();
    loadingTexture = nullptr;
    delete homeButton;
    homeButton = nullptr;
    DvdStatusMonitor::Exit();
    LCDisable();
}

// A disc error resolved by the monitor asks for two more complete updates of
// 1/60 s, and so may each of those: counted in a loop, never nested.
void GameApplication::Update(float timeStep) {
    int updates = 1;
    float step = timeStep;
    while (updates > 0) {
        --updates;
        UpdateOnce(step);
        step = kRetrace;
        if (!homeMenuOpen && DiscErrorResolved()) updates += 2;
    }
}

void GameApplication::UpdateOnce(float timeStep) {
    homeButton->Update(timeStep);
    if (startupComplete) {
        FullUpdate(timeStep);
    } else {
        StrippedDownUpdate(timeStep);
    }
}

bool GameApplication::DiscErrorResolved() { return DvdStatusMonitor::Update(); }

bool GameApplication::IsFinished() const { return finished || ResetHandling::HasExited(); }

void GameApplication::FullUpdate(float timeStep) {
    fpsDisplay.Update(timeStep);
    if (homeMenuOpen) return;
    CallScript("update");
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    stack.Update(timeStep);
    stack.UpdateStates(timeStep);
    orthoCamera->Update(timeStep);
    OSSleepTicks(OSMillisecondsToTicks(1));
}

void GameApplication::StrippedDownUpdate(float timeStep) {
    stack.Update(timeStep);
    stack.UpdateStates(timeStep);
    WiiPointer::Update();
    orthoCamera->Update(timeStep);
    loadingScreen.Update(timeStep);
    HandleStartupSequence();
}

void GameApplication::Render() const {
    RenderClearBackground();
    if (startupComplete) {
        FullRender();
    } else {
        StrippedDownRender();
    }
}

void GameApplication::FullRender() const {
    if (!homeMenuOpen) stack.Render();
}

void GameApplication::StrippedDownRender() const { stack.Render(); }

void GameApplication::RenderClearBackground() const {
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    back->BeginRender();
    device->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    device->EndRender();
    back->EndRender();
}

void GameApplication::PrePresent() {
    if (startupComplete) {
        FullPrePresent();
    } else {
        StrippedDownPrePresent();
    }
}

void GameApplication::FullPrePresent() {
    if (homeMenuFrames == 0) stack.PrePresent();
    if (homeMenuOpen) ++homeMenuFrames;
}

void GameApplication::StrippedDownPrePresent() {
    stack.PrePresent();
    RenderEngine::Instance()->PushCamera(orthoCamera);
    loadingScreen.Render2d();
    RenderEngine::Instance()->PopCamera();
}

bool GameApplication::IsInWorkoutState() const {
    const GameState* top = stack.GetTop();
    return top != nullptr && top->GetName() != nullptr && std::strcmp(top->GetName(), "WorkoutState") == 0;
}

void GameApplication::HandleStartupSequence() {
    GameState* top = stack.GetTop();
    if (top == nullptr || top->GetName() == nullptr) return;
    int row = -1;
    for (int i = 0; i < 5; ++i) {
        if (std::strncmp(ssInfos[i].name, top->GetName(), ssInfos[i].length) == 0) {
            row = i;
            break;
        }
    }
    if (row < 0) return;
    const bool isFinished = top->IsFinished();
    const StartupInfo& info = ssInfos[row];
    const StartupInfo& next = ssInfos[row + 1];
    loadingScreen.SetEnabled(info.flags[2] != 0);
    homeButton->isIconEnabled = info.flags[0] != 0;
    homeButton->isEnabled = info.flags[1] != 0;
    if (next.name == nullptr) {
        startupComplete = true;
        CSound::Main::MusicStart();
        loadingScreen.SetEnabled(false);
        dimmingAllowed = true;
        GameTrace::Line("startup-complete");
        return;
    }
    if (isFinished) {
        stack.Pop(top);
        stack.Push(new GameStateParameters(next.name));
        loadingScreen.SetEnabled(info.flags[3] != 0);
    }
}

void GameApplication::EnableHbm(bool on) {
    if (homeButton != nullptr) homeButton->isEnabled = on;
}

// The HOME menu's sound, rumble and camera duties come with the console duties.
void GameApplication::OnHomeButtonEvent(HomeButton::Event event) {
    homeMenuOpen = event == HomeButton::EVENT_OPENED;
    homeMenuFrames = 0;
}

void GameApplication::OnResetEvent() {}

int GameMain(int argc, char** argv, HalcyrumUserApplication* (*decorate)(HalcyrumUserApplication*)) {
    static EnvironmentFacts facts;
    g_pGameApp = new GameApplication();
    HalcyrumUserApplication* user = decorate != nullptr ? decorate(g_pGameApp) : g_pGameApp;
    HalcyrumApplication* frame = new HalcyrumApplication(argc, const_cast<const char**>(argv), user);
    frame->Run();
    delete frame;
    if (user != g_pGameApp) delete user;
    delete g_pGameApp;
    g_pGameApp = nullptr;
    return 0;
}
