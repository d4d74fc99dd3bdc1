#include "game/GameApplication.h"

#include "base/core/HangGuard.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/core/Environment.h"
#include "base/core/FatalError.h"
#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/StdFileImpl.h"
#include "base/memory/HeapManager.h"
#include "base/memory/MemCopy.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "base/scripting/ScriptParameter.h"
#include "base/serialization/CastManager.h"
#include "base/threads/Thread.h"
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
#include "game/MasterSettings.h"
#include "game/ProfileCatalogue.h"
#include "game/cheats/KvnCheats.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/console/ForceFeedback.h"
#include "game/console/InputMapperGame.h"
#include "game/console/LotTrcError.h"
#include "game/console/ResetHandling.h"
#include "game/console/WiiPointer.h"
#include "game/events/EventMgr.h"
#include "game/events/Evt_Pause_Workout.h"
#include "game/events/Evt_Sys_EndGame.h"
#include "game/events/Evt_Sys_MenuOpen.h"
#include "game/events/Evt_Sys_PlaylistAnalyzeComplete.h"
#include "game/events/Evt_Sys_SongChanged.h"
#include "game/events/PauseEventListener.h"
#include "game/events/SystemEventListener.h"
#include "game/screen/ScreenUtils.h"
#include "game/script/ApplicationNatives.h"
#include "game/script/MenuNotifications.h"
#include "game/script/ScriptEventListener.h"
#include "game/script/ScriptFunctions.h"
#include "game/states/WorkoutState.h"
#include "game/video/VornVideo.h"
#include "effects/ShadowCaster.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "profile/Services.h"
#include "sound/Main.h"
#include "ui/CMain.h"
#include "ui/DataProviderMgr.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/level/TestLevel.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/loca/LocaDB.h"
#include "workout/trainer/Trainer.h"

GameApplication* g_pGameApp = nullptr;
GameStateStack* g_pGameStack = nullptr;

namespace {

GameEnvironment gameEnvironment;

constexpr int kStartupPriority = 16;
constexpr unsigned kStartupStackSize = 0x10000;
constexpr float kRetrace = 1.0f / 60.0f;
// Levels of extra updates a frame may run after resolved disc errors: the
// frame's own pass, its two extras, and their extras (at most 1 + 2 + 4).
constexpr int kMaxDiscErrorUpdateLevels = 2;

// Archives in mount order: path, open mode, heap of the data area, optional,
// and whether the game cannot go on without it (the state-machine script is
// in it): one that does not mount ends the program naming it.
struct Archive {
    const char* path;
    DataFileSystem::OpenMode mode;
    u32 heap;
    bool optional;
    bool essential;
};
constexpr Archive kArchives[] = {
    {"[PP]/datafiles/definitions.dat", DataFileSystem::OPEN_MODE_FILE, 0, false, true},
    {"[PP]/datafiles/woDefinitions.dat", DataFileSystem::OPEN_MODE_FILE, 0, false, false},
    {"[PP]/datafiles/Fonts.dat", DataFileSystem::OPEN_MODE_LOAD, 1, false, false},
    {"[PP]/datafiles/MainMenu.dat", DataFileSystem::OPEN_MODE_LOAD, 1, false, false},
    {"[PP]/datafiles/Overlays.dat", DataFileSystem::OPEN_MODE_FILE, 0, false, false},
    {"[PP]/datafiles/InGame.dat", DataFileSystem::OPEN_MODE_LOAD, 1, false, false},
    {"[PP]/datafiles/woIcons.dat", DataFileSystem::OPEN_MODE_LOAD, 1, true, false},
};
// Unmounted by Exit in this order.
constexpr const char* kUnmountOrder[] = {"woIcons", "Fonts", "MainMenu", "InGame", "Overlays", "definitions",
                                         "woDefinitions"};

// The game's static initialiser records them.
struct EnvironmentFacts {
    EnvironmentFacts() { RecordEnvironmentFacts(); }
};
EnvironmentFacts gEnvironmentFacts;

}  // namespace

void RecordEnvironmentFacts() {
    Environment* environment = Environment::Instance();
    environment->workingDirectory = FileUtil::GetCurrentDirectory();
    environment->applicationVersion = String("0.0.1");
    environment->buildTime = String("16:00:15");
    environment->buildDate = String("Apr 21 2011");
    environment->applicationName = String("KvnBrantel");
}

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

GameApplication::~GameApplication() {
    // The script's natives reach the stack through this pointer after the application is gone.
    if (g_pGameStack == &stack) g_pGameStack = nullptr;
}

const char* GameApplication::GetSettings() const { return masterSettings; }

void GameApplication::Init(const HalcyrumApplication*) {
    dimmingAllowed = false;
    SetScriptMainThread();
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
    const HangGuard homeGuard("the HOME button menu's data");
    while (homeButton->state != HomeButton::STATE_READY) {
        homeGuard.Check();
        homeButton->Update(kRetrace);
        DvdStatusMonitor::Update();
    }
    WorkoutState::InitRenderTargets();
    ShadowCaster::InitRenderTargets();
    Trainer::InitRenderTargets();
    TestLevel::InitRenderTargets();
    UsbCamera::Instance()->Init();
    {
        WorkerThread startup(kStartupPriority, kStartupStackSize, 0, "Startup");
        Delegate<void, void*> job(this, &GameApplication::StartupAsync);
        // A reset met by the updates below waits for the job (OnResetEvent).
        startupWorker = &startup;
        startup.StartWork(&job, nullptr);
        const HangGuard startupGuard("the start-up worker");
        while (!startup.IsWorkDone()) {
            startupGuard.Check();
            OSSleepTicks(OSMillisecondsToTicks(1));
            homeButton->Update(kRetrace);
            DvdStatusMonitor::Update();
        }
        startupWorker = nullptr;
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
    KvnCheats::Init();
    InitializeSound();
    inputMapper = new InputMapperGame();
    InputController::Instance()->RegisterInputMapper("game", inputMapper);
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
    VornVideo::Initialize();
    VornVideo::UseDefaultSound(CSound::Main::GetNumberOfChannels());
}

void GameApplication::InitializeSound() {
    CSound::Main::Initialize();
    CSound::Main::RegisterOnStreamError(&DvdStatusMonitor::OnSoundStreamError);
}

void GameApplication::WaitForStartup() {
    if (startupWorker == nullptr) return;
    while (!startupWorker->IsWorkDone()) OSSleepTicks(OSMillisecondsToTicks(1));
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

// The trace's word for how the start-up slot loaded.
static const char* ProfileLoadState(EProfile::CProfileData::ELoadResult result) {
    switch (result) {
    case EProfile::CProfileData::LOAD_OK: return "loaded";
    case EProfile::CProfileData::LOAD_DAMAGED: return "damaged";
    case EProfile::CProfileData::LOAD_STORAGE_ERROR: return "error";
    case EProfile::CProfileData::LOAD_NO_ROOM: return "unread";
    default: return "empty";
    }
}

void InitializeStartupData(const String& first, const String& second) {
    FileSystem* files = FileSystem::Instance();
    for (const Archive& archive : kArchives) {
        const String path = files->DecodePath(String(archive.path));
        if (archive.optional && !files->FileExists(path.c_str())) continue;
        const bool mounted = DataFileSystem::Instance()->Open(path.c_str(), archive.mode, archive.heap, 0);
        GameTrace::Line(std::string("mount ") + archive.path + (mounted ? " 1" : " 0"));
        // A missing disc file is the front end's to tell ("not a disc"), and a
        // read the drive failed is the disc-error screen's (the player resets
        // or powers off there); one that is there and was read but does not
        // mount is damaged.
        const s32 drive = DVDGetDriveStatus();
        const bool driveWell = drive == DVD_STATE_END || drive == DVD_STATE_BUSY;
        if (!mounted && archive.essential && driveWell && files->FileExists(path.c_str())) {
            FatalError("Cannot read %s (%s under %s): the game cannot go on without it", archive.path, path.c_str(),
                       DVDGetRoot());
        }
    }
    if (g_pGameApp != nullptr) g_pGameApp->InitAsync(first, second);
}

void GameApplication::InitAsync(const String& first, const String& second) {
    mutex.Lock();
    InitializeScripting();
    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile::GetInstance()->RegisterOnSwitchOnlineState(&OnlineStatusChanged);
    CastManager::Instance()->Init();
    ForceFeedback::Instance()->Init();
    EventMgr* events = EventMgr::Instance();
    systemListener = new SystemEventListener(this);
    events->RegisterListener(systemListener, Evt_Sys_MenuOpen::ms_Type);
    events->RegisterListener(systemListener, Evt_Sys_EndGame::ms_Type);
    events->RegisterListener(systemListener, Evt_Sys_PlaylistAnalyzeComplete::ms_Type);
    events->RegisterListener(systemListener, Evt_Sys_SongChanged::ms_Type);
    pauseListener = new PauseEventListener(this);
    events->RegisterListener(pauseListener, Evt_Pause_Workout::ms_Type);
    Trophies::Install();
    GoalManager::Init();
    ListManager::Init();
    // The input controller belongs to the main thread, which reads it every
    // frame meanwhile: the main thread registers this mapper at its next
    // update.
    loaderMapper = new InputMapperGame();
    WorkoutManager::Instance()->Init();
    ProfileCatalogue::Install();
    ProfileStorage::Instance()->Init();
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    unsigned sequence = 0;
    int slot = profile->GetNewestProfile(sequence);
    if (slot < 0) slot = 0;
    profile->SelectSlot(slot, sequence);
    profile->InitAndSync();
    if (GameTrace::IsOpen()) {
        const char* state = ProfileLoadState(profile->GetLastLoadResult());
        GameTrace::Line(String::Create("profile %d %s %u", slot, state, sequence).c_str());
    }
    EProfile::CProfileStatistic::Initialize(40);
    NewsManager::Initialize();
    HTTPManager::Init();
    const CData::LocaInfo* loca = LocaDB::Instance()->GetLocaInfo();
    // The installer made the database; without it the UI keeps no texts.
    if (loca != nullptr) CVesk::CMain::Instance()->Init(*loca);
    CVesk::CMain::Instance()->SetDataProviderMgr(DataProviderMgr::Instance());
    RegisterCallbackFunctions();
    CSound::Main::RegisterOnSongChanged(&SongChangedCB);
    CSound::Main::RegisterOnPlaylistAnalyzed(&PlaylistAnalyzeCompleteCB);
    CallScript("initStateMachine", first.c_str(), second.c_str());
    CSound::Main::InitializeSubsystems(loca);
    EProfile::SOptions options = profile->GetOptions();
    CSound::Main::SetMusicVolume(options.musicVolume);
    CSound::Main::SetVoiceVolume(options.speechVolume);
    CSound::Main::WorkoutSetVoiceDensity(VoiceDensityFromOption(options.speechIntensity));
    CSound::Main::PlaylistSetByName(options.playlistName);
    GimgRenderQueue::Instance();
    mutex.Unlock();
}

namespace {

// Every Lua state's memory comes through the program's allocation operators,
// so it lands in the heap the caller's memory hint selects, and a request the
// heaps cannot serve takes the program's out-of-memory path instead of
// handing the interpreter a null block. Blocks never shrink.
void* LuaAlloc(void*, void* block, unsigned long oldSize, unsigned long newSize) {
    if (newSize == 0) {
        delete[] static_cast<char*>(block);
        return nullptr;
    }
    if (block != nullptr && newSize <= oldSize) return block;
    char* fresh = new char[newSize];
    if (block != nullptr) {
        MemCopy(fresh, block, oldSize);
        delete[] static_cast<char*>(block);
    }
    return fresh;
}

// An exit to the system menu or its screens was carried out: the console
// would not come back, so the run ends.
bool SystemExitRecorded() { return OSHostGetExit() != OSHostExit::None; }

}  // namespace

void InitializeScripting() { LuaScript::SetAllocationCallback(&LuaAlloc); }

// "PrepareState": any text, the empty one included, becomes the state's
// "param"; only a missing argument (null) adds none.
void LuaPrepareState(const char* state, const char* parameter) {
    if (g_pGameStack == nullptr) return;
    g_pGameStack->LuaPrepareState(String(state), parameter);
}

void LuaPopOldStates() {
    if (g_pGameStack != nullptr) g_pGameStack->LuaDoPopMarkedStates();
}

void GameApplication::RegisterCallbackFunctions() {
    g_pGameStack = &stack;
    const String path = FileSystem::Instance()->DecodePath(String("[Scripts]/stateMachine.lua"));
    stateMachineScript = ScriptManager::Instance()->LoadFile(path.c_str(), true);
    if (stateMachineScript == nullptr) return;
    CVesk::CMain::Instance()->SetScript(stateMachineScript);
    ExportContentType(stateMachineScript);
    RegisterScriptNatives(stateMachineScript);
}

void GameApplication::CallScript(const char* function, const char* first, const char* second) {
    if (stateMachineScript == nullptr) return;
    if (second != nullptr) {
        GameTrace::ScriptCall(function, first, second);
    } else if (first != nullptr) {
        GameTrace::ScriptCall(function, first);
    } else {
        GameTrace::ScriptCall(function);
    }
    // Script::Call takes the call lock and makes the script active.
    if (first != nullptr) {
        int ignored = 0;
        stateMachineScript->Call(function, &ignored, first, second != nullptr ? second : "");
    } else {
        stateMachineScript->CallVoid(function);
    }
}

const String& GetTextForLocaId(unsigned long id) {
    static const String empty;
    const CData::LocaInfo* loca = LocaDB::Instance()->GetLocaInfo();
    const CData::SectionInfo* line = loca != nullptr ? loca->TryGetSectionInfoById(id) : nullptr;
    return line != nullptr ? line->text : empty;
}

void GameApplication::Exit() {
    GameTrace::Line("exit");
    // A Loader waiting for the disc-error loop would wait for ever: no update runs again.
    DvdStatusMonitor::ReleaseWaiters();
    // The Loader may still be reading from the archives or creating managers.
    stack.WaitForLoader();
    UncacheShaders();
    for (const char* name : kUnmountOrder) {
        const String path = FileSystem::Instance()->DecodePath(String("[PP]/datafiles/") + name + ".dat");
        DataFileSystem::Instance()->Close(path.c_str(), false);
    }
    UsbCamera::Instance()->Exit();
    WiiPointer::Exit();
    FileSystem::Instance()->RemoveShortcut("[ZKPanelBG]");
    FileSystem::Instance()->RemoveShortcut("[ZKScripts]");
    FileSystem::Instance()->RemoveShortcut("[ZKVesk]");
    FileSystem::Instance()->RemoveShortcut("[ZKCommon]");
    stack.Clear();
    HTTPManager::Exit();
    CVesk::CMain::Instance()->Exit();
    ForceFeedback::Instance()->Exit();
    EProfile::CPlayerProfile::Release();
    if (systemListener != nullptr) EventMgr::Instance()->UnRegisterListener(systemListener, Evt_Sys_MenuOpen::ms_Type);
    delete systemListener;
    systemListener = nullptr;
    if (pauseListener != nullptr) EventMgr::Instance()->UnRegisterListener(pauseListener, Evt_Pause_Workout::ms_Type);
    delete pauseListener;
    pauseListener = nullptr;
    delete stateMachineScript;
    stateMachineScript = nullptr;
    // Listeners dropped off the delivering thread wait for a delivery that
    // no longer comes.
    DeleteRetiredScriptListeners();
    ProfileCatalogue::Remove();
    WorkoutManager::Instance()->Exit();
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
    // The registered "game" mapper is deleted by unregistering it; it is
    // the start-up's own when the loader's never replaced it.
    InputController* input = InputController::Instance();
    const bool ownRegistered = input->FindInputMapper("game") == inputMapper;
    input->UnregisterInputMapper("game");
    if (!ownRegistered) delete inputMapper;
    inputMapper = nullptr;
    delete loaderMapper.exchange(nullptr);
    KvnCheats::Exit();
    // Calls still queued for the sound worker run while it stops and may read
    // the localisation data: the sound goes first.
    CSound::Main::Shutdown();
    LocaDB::Instance()->Exit();
    ListManager::Exit();
    GoalManager::Exit();
    Trophies::Exit();
    CastManager::Instance()->Exit();
    ScriptManager::Instance()->Exit();
    gameEnvironment.Exit();
    WorkoutState::ExitRenderTargets();
    ShadowCaster::ExitRenderTargets();
    Trainer::ExitRenderTargets();
    TestLevel::ExitRenderTargets();
    loadingScreen.Exit();
    if (loadingTexture != nullptr) loadingTexture->RemoveReference();
    loadingTexture = nullptr;
    delete homeButton;
    homeButton = nullptr;
    DvdStatusMonitor::Exit();
    ClearScriptMainThread();
    LCDisable();
}

// A disc error resolved by the monitor asks for two more complete updates of
// 1/60 s, and so may each of those, level by level in a loop: an error
// resolved at the deepest level asks for none, so an error that comes back
// at every pass (a stream that fails at once again) still lets the frame end.
void GameApplication::Update(float timeStep) {
    int level = 0;
    int updates = 1;      // still to run at this level
    int nextLevel = 0;    // asked for by this level's passes
    float step = timeStep;
    while (updates > 0) {
        --updates;
        if (!UpdateOnce(step)) {
            // The console never comes back from a reset or power-off; here
            // the run ends as after its last frame, and Exit runs.
            finished = true;
            return;
        }
        step = kRetrace;
        if (!homeMenuOpen && DiscErrorResolved()) {
            // Its screen was presented over the picture the last Render drew.
            sceneMissing = true;
            if (level < kMaxDiscErrorUpdateLevels) nextLevel += 2;
        }
        if (updates == 0) {
            updates = nextLevel;
            nextLevel = 0;
            ++level;
        }
    }
}

bool GameApplication::UpdateOnce(float timeStep) {
    RunQueuedScriptCalls();
    if (InputMapperGame* mapper = loaderMapper.exchange(nullptr)) {
        // Replaces the start-up's mapper in the table; that one stays ours.
        InputController::Instance()->RegisterInputMapper("game", mapper);
    }
    const bool allowed = ComputeDimmingAllowed();
    if (allowed != dimmingAllowed) {
        dimmingAllowed = allowed;
        HandleScreenDimming();
    }
    const bool connected = GamepadInputWii::Instance()->IsControllerConnected(0);
    if (!controllerConnected && connected) SetControllerDpadEnabled(dimmingAllowed || homeMenuOpen);
    controllerConnected = connected;
    ProfileStorage::Instance()->CheckError();
    // What the storage's check cannot see: a background save that failed, a
    // damaged save found by a load.
    if (EProfile::CPlayerProfile* player = EProfile::CPlayerProfile::GetInstance()) player->ReportStorageProblems();
    homeButton->Update(timeStep);
    if (ResetHandling::HasExited()) return false;
    if (startupComplete) {
        FullUpdate(timeStep);
    } else {
        StrippedDownUpdate(timeStep);
    }
    return !SystemExitRecorded();
}

bool GameApplication::ComputeDimmingAllowed() {
    if (LotTrcError::HasActiveError()) return true;
    const GameState* top = stack.GetTop();
    const char* name = top != nullptr ? top->GetName() : nullptr;
    if (name != nullptr && std::strcmp(name, "CreditsState") == 0) return false;
    // Only a workout on top asks the script (it exists by then: the workout
    // is pushed by the script).
    if (name == nullptr || std::strcmp(name, "WorkoutState") != 0) return true;
    if (stateMachineScript == nullptr) return true;
    GameTrace::Line("script isWorkoutRunning");
    bool running = false;
    const bool called = stateMachineScript->Call("isWorkoutRunning", &running);
    return !(called && running);
}

bool GameApplication::DiscErrorResolved() { return DvdStatusMonitor::Update(); }

bool GameApplication::IsFinished() const { return finished || ResetHandling::HasExited() || SystemExitRecorded(); }

void GameApplication::FullUpdate(float timeStep) {
    fpsDisplay.Update(timeStep);
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    if (profile != nullptr && profile->clockBehind) LotTrcError::SetErrorCode("profile_01");
    if (showDateLotMessage) LotTrcError::SetErrorCode("first_startup_01");
    UpdateInputLot(timeStep);
    if (homeMenuOpen) return;
    WiiPointer::Update();
    ForceFeedback::Instance()->Update(timeStep);
    CallScript("update");
    // The script left the game (data management, settings): nothing after.
    if (SystemExitRecorded()) return;
    UsbCamera::Instance()->Update(timeStep);
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    stack.Update(timeStep);
    stack.UpdateStates(timeStep);
    orthoCamera->Update(timeStep);
    KvnCheats::Update(timeStep);
    if (EProfile::CPlayerProfile::IsCreated()) EProfile::CPlayerProfile::GetInstance()->Update();
    OSSleepTicks(OSMillisecondsToTicks(1));
}

void GameApplication::StrippedDownUpdate(float timeStep) {
    UpdateInputLot(timeStep);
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
    // A system message lives for one frame; its condition sets it again.
    LotTrcError::SetErrorCode("");
}

void GameApplication::FullRender() const {
    CVesk::CMain* ui = CVesk::CMain::Instance();
    ui->DeleteQueuedResources();
    if (homeMenuOpen) return;
    RenderStates();
}

void GameApplication::RenderStates() const {
    CVesk::CMain* ui = CVesk::CMain::Instance();
    ui->BeginRender();
    stack.Render();
    ui->EndRender();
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
    RenderHBM();
}

void GameApplication::FullPrePresent() {
    if (homeMenuFrames == 0) {
        // The frame that follows the HOME Menu or a disc error's screen draws
        // its picture here: the last Render drew none, or it is gone.
        if (sceneMissing && !homeMenuOpen) {
            RenderClearBackground();
            RenderStates();
            sceneMissing = false;
        }
        stack.PrePresent();
        KvnCheats::Render();
    }
    if (homeMenuOpen) {
        UsbCamera* camera = UsbCamera::Instance();
        if (homeMenuFrames == 0 && camera->IsEnabled()) {
            camera->SetEnabled(false);
            camera->Update(kRetrace);
        }
        ++homeMenuFrames;
    }
}

void GameApplication::StrippedDownPrePresent() {
    stack.PrePresent();
    RenderEngine::Instance()->PushCamera(orthoCamera);
    loadingScreen.Render2d();
    RenderEngine::Instance()->PopCamera();
}

void GameApplication::RenderHBM() const {
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    back->BeginRender();
    device->BeginRender();
    RenderEngine::Instance()->PushCamera(orthoCamera);
    homeButton->Render();
    RenderEngine::Instance()->PopCamera();
    device->EndRender();
    back->EndRender();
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

void GameApplication::HandleScreenDimming() {
    const bool on = homeMenuOpen || dimmingAllowed;
    VIEnableDimming(on);
    SetControllerDpadEnabled(on);
}

void GameApplication::SetScreenDimmingEnabled(bool on) {
    VIEnableDimming(on);
    SetControllerDpadEnabled(on);
}

void GameApplication::SetControllerDpadEnabled(bool on) {
    GamepadInputWii* pads = GamepadInputWii::Instance();
    for (unsigned channel = 0; channel < 4; ++channel) {
        if (pads->IsControllerConnected(channel)) pads->EnableDpd(channel, on);
    }
}

void GameApplication::UpdateInputLot(float) {
    if (homeMenuOpen) return;
    GamepadInputWii* pads = GamepadInputWii::Instance();
    // A workout that runs on without a remote is lost to the player: the
    // message asking for one shows there too, and the script pauses it.
    if (pads->connectedCount == 0) {
        controllerConnected = false;
        LotTrcError::SetErrorCode("cont_10");
        return;
    }
    if (!dimmingAllowed) return;
    // Outside exercise only remote 0 plays.
    for (unsigned channel = 1; channel < 4; ++channel) {
        if (pads->IsControllerConnected(channel)) pads->DisconnectController(channel);
    }
}

void GameApplication::OnHomeButtonEvent(HomeButton::Event event) {
    if (event == HomeButton::EVENT_OPENED) {
        CSound::Main::SetMasterVolume(0.0f);
        OnHomeMenuEvent(true);
    } else if (event == HomeButton::EVENT_CLOSED) {
        // The press that closed the menu was the menu's: the game, whose
        // update follows at once, sees those buttons only after their release.
        GamepadInputWii::Instance()->HoldBackHeldButtons();
        OnHomeMenuEvent(false);
        CSound::Main::SetMasterVolume(1.0f);
    }
    HandleScreenDimming();
}

void GameApplication::OnHomeMenuEvent(bool open) {
    // A pause asked for before the menu must not act after it.
    EventMgr::Instance()->KillPause();
    if (open) {
        soundWasMuted = CSound::Main::IsMuted();
        // The game's last update before it stands still.
        if (startupComplete) {
            FullUpdate(0.0f);
        } else {
            StrippedDownUpdate(0.0f);
        }
        ForceFeedback::Instance()->ResetRumbles();
        CSound::Main::PauseAll();
        homeMenuOpen = true;
        homeMenuFrames = 0;
    } else {
        if (soundWasMuted) {
            CSound::Main::ResumeVoice();
        } else {
            CSound::Main::ResumeAll();
        }
        homeMenuOpen = false;
        homeMenuFrames = 0;
        sceneMissing = true;
        CSound::Main::Pause();
        if (startupComplete) {
            FullUpdate(kRetrace);
        } else {
            StrippedDownUpdate(kRetrace);
        }
        OnHomeMenuClosed();
        // A disc taken out while the menu showed is reported now.
        DvdStatusMonitor::CheckErrorWithDummyIO();
    }
    HandleScreenDimming();
}

// Before the console resets, switches off or returns to its menu.
void GameApplication::OnResetEvent() {
    UsbCamera* camera = UsbCamera::Instance();
    if (camera->IsEnabled()) camera->SetEnabled(false);
    ForceFeedback::Instance()->ResetRumbles();
    CSound::Main::PauseAll();
    // The Loader may be inside a sound call (a workout's InitAsync), and the
    // start-up worker (a reset met while Init waits for it) inside the sound's
    // start or not yet at its job: each ends its job before the sound object
    // goes and before the threads are stopped (a job never taken would leave
    // Init without its view). A wait for the disc-error loop would never
    // end: no loop runs again; nor would a read the drive holds (the disc in
    // trouble): those are cancelled, the jobs fail through.
    DvdStatusMonitor::ReleaseWaiters();
    StdFileImpl::EndHeldReads(true);
    WaitForStartup();
    stack.WaitForLoader();
    CSound::Main::Shutdown();
    Thread::KillAllThreads();
}

void GameApplication::UpdateLoadingScreen(float timeStep) {
    const bool enabled = loadingScreen.IsEnabled();
    loadingScreen.SetEnabled(true);
    loadingScreen.Update(timeStep);
    loadingScreen.SetEnabled(enabled);
}

void GameApplication::RenderLoadingScreen() {
    const bool enabled = loadingScreen.IsEnabled();
    loadingScreen.SetEnabled(true);
    loadingScreen.Render2d();
    loadingScreen.SetEnabled(enabled);
}

int GameMain(int argc, char** argv, HalcyrumUserApplication* (*decorate)(HalcyrumUserApplication*)) {
    ResetHandling::Init();
    GameEnvironment::DiscoverSelf();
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
