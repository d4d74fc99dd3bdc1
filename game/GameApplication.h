#pragma once
// The game's user application of the engine frame: the start-up before the
// first frame (Init with its "Startup" worker), the game data loaded on the
// stack's "Loader" thread while the start-up screens run, the two kinds of
// frame (stripped down until the main menu is reached, full afterwards), the
// start-up chain of states and the shutdown. One instance, g_pGameApp.
#include <atomic>

#include "base/core/String.h"
#include "base/threads/Mutex.h"
#include "engine/frame/FpsDisplay.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameStateStack.h"
#include "game/console/HomeButton.h"
#include "game/screen/LoadingScreen.h"

class HalcyrumApplication;
class ImmediateRenderer;
class InputMapperGame;
class OrthogonalCamera;
class PauseEventListener;
class RenderView;
class Script;
class SystemEventListener;
class TextureImpl;
class ViewPort;
class WorkerThread;
template <class Impl>
class TextureBase;

class GameApplication : public HalcyrumUserApplication {
public:
    // One row of the start-up chain: name (null ends the table), its length
    // with the terminator, then the flags HOME icon, HOME menu, indicator while
    // on top, indicator while the next state loads.
    struct StartupInfo {
        const char* name;
        unsigned length;
        unsigned char flags[4];
    };
    static const StartupInfo ssInfos[6];

    GameApplication();
    ~GameApplication() override;

    void Init(const HalcyrumApplication* application) override;
    void Exit() override;
    // A reset, power-off or exit to the system menu carried out during the
    // update ends the run: the rest of that update (after the script's
    // "update" for the script's exits) is skipped and the frame loop stops.
    void Update(float timeStep) override;
    void Render() const override;
    void PrePresent() override;
    bool IsFinished() const override;
    const char* GetProjectPath() const override { return projectPath.c_str(); }
    const char* GetShaderPath() const override { return shaderPath.c_str(); }
    const char* GetSettings() const override;
    void SetFinished() override { finished = true; }

    // The Startup worker's job.
    void StartupAsync(void* unused);
    // The game's managers and the state-machine script; from
    // InitializeStartupData only, holding mutex throughout.
    void InitAsync(const String& first, const String& second);
    // Sets g_pGameStack, loads the state-machine script and hands it to the
    // UI host; exports the ContentType table and registers every native.
    // Without the script nothing is registered.
    void RegisterCallbackFunctions();

    // One step of the start-up chain (stripped-down frame).
    void HandleStartupSequence();
    // The HOME button menu's isEnabled.
    void EnableHbm(bool on);
    // The HOME button menu's and the reset service's callbacks.
    void OnHomeButtonEvent(HomeButton::Event event);
    void OnHomeMenuEvent(bool open);
    void OnResetEvent();
    // Draws the HOME button menu (or its icon) over everything.
    void RenderHBM() const;

    // Screen dimming and the remotes' pointers: on while the HOME menu shows
    // or dimming is allowed.
    void HandleScreenDimming();
    void SetScreenDimmingEnabled(bool on);
    void SetControllerDpadEnabled(bool on);
    // Outside exercise: asks for a remote when none is connected, else keeps
    // only remote 0 connected.
    void UpdateInputLot(float timeStep);
    // The loading indicator on behalf of the disc-error screen, whatever its
    // own enabled state.
    void UpdateLoadingScreen(float timeStep);
    void RenderLoadingScreen();

    void FullUpdate(float timeStep);
    void StrippedDownUpdate(float timeStep);
    void FullRender() const;
    void RenderStates() const;  // the states' picture, between the UI's render brackets
    void StrippedDownRender() const;
    void FullPrePresent();
    void StrippedDownPrePresent();
    void RenderClearBackground() const;
    bool IsInWorkoutState() const;

    void SetGamePaused(bool paused) { gamePaused = paused; }
    bool IsGamePaused() const { return gamePaused; }
    bool IsDimmingAllowed() const { return dimmingAllowed; }
    bool IsHomeMenuOpen() const { return homeMenuOpen; }
    void SetShowDateLotMessage(bool on) { showDateLotMessage = on; }
    bool IsShowingDateLotMessage() const { return showDateLotMessage; }
    bool IsStartupComplete() const { return startupComplete; }
    const LoadingScreen& GetLoadingScreen() const { return loadingScreen; }
    LoadingScreen& GetLoadingScreen() { return loadingScreen; }
    HomeButton* GetHomeButton() const { return homeButton; }
    GameStateStack& GetStack() { return stack; }
    Script* GetStateMachineScript() const { return stateMachineScript; }

protected:
    // The sound step of the start-up worker: the sound system and its
    // stream-error report. Tests wrap it.
    virtual void InitializeSound();

private:
    // One complete update: console checks, the HOME button, then the full
    // or the stripped-down frame work. False when a reset or power-off was
    // carried out (nothing after it runs).
    bool UpdateOnce(float timeStep);
    // Screen dimming is allowed unless a running workout or the credits
    // are on top; always while a system message shows.
    bool ComputeDimmingAllowed();
    // True when the disc monitor found an error and waited until it was gone.
    bool DiscErrorResolved();
    // Until Init's Startup worker has run its job (taking it first if it has
    // not yet); at once outside that wait. The caller has ended every wait
    // the job could be in (disc-error loop, held reads).
    void WaitForStartup();
    // Calls a function of the state-machine script under the call lock.
    void CallScript(const char* function, const char* first = nullptr, const char* second = nullptr);

    String projectPath;
    String shaderPath;
    bool finished = false;
    bool startupComplete = false;
    LoadingScreen loadingScreen;
    GameStateStack stack;
    bool gamePaused = false;
    PauseEventListener* pauseListener = nullptr;
    ImmediateRenderer* immediateRenderer = nullptr;
    RenderView* renderView = nullptr;
    ViewPort* viewPort = nullptr;
    OrthogonalCamera* orthoCamera = nullptr;
    FpsDisplay fpsDisplay{0.25f};
    InputMapperGame* inputMapper = nullptr;
    // The loader's "game" mapper until the main thread registers it.
    std::atomic<InputMapperGame*> loaderMapper{nullptr};
    Script* stateMachineScript = nullptr;
    Mutex mutex;
    // Init's "Startup" worker while it exists (main thread only).
    WorkerThread* startupWorker = nullptr;
    HomeButton* homeButton = nullptr;
    bool dimmingAllowed = false;
    bool homeMenuOpen = false;
    bool soundWasMuted = false;
    bool controllerConnected = false;
    unsigned homeMenuFrames = 0;
    // The back buffer does not hold the states' picture the next PrePresent
    // completes: the HOME Menu showed during the last Render, or a disc
    // error's screen was presented since.
    bool sceneMissing = false;
    TextureBase<TextureImpl>* loadingTexture = nullptr;
    SystemEventListener* systemListener = nullptr;
    bool showDateLotMessage = false;
};

extern GameApplication* g_pGameApp;
extern GameStateStack* g_pGameStack;

// The localisation language for the console's language and the disc's region
// (waits until the console settings are readable).
String GetSystemLanguage();
// Restarts the localisation database in the console's language.
void InitializeLocaDb();
// The text of a localisation section; one shared empty text when there is none.
const String& GetTextForLocaId(unsigned long id);
// Prepares the script host before the first script is loaded: every Lua state
// made afterwards allocates through the program's operators.
void InitializeScripting();
// The natives "PrepareState" (marks the states on g_pGameStack and queues the
// named one, frozen; a non-empty parameter becomes "param") and
// "PopOldStates" (unfreezes all and pops the marked ones).
void LuaPrepareState(const char* state, const char* parameter);
void LuaPopOldStates();

// Mounts the data archives, then runs InitAsync of g_pGameApp.
void InitializeStartupData(const String& first, const String& second);

// The module's facts for the Environment singleton: the file layer's current
// directory, version, build time and date, product id. The module's static
// initialiser records them.
void RecordEnvironmentFacts();

// The program: the application inside the engine frame until the frame loop
// ends. decorate, when set, wraps the application the frame drives (the host
// uses it to end the run after a number of frames); its result is deleted.
int GameMain(int argc, char** argv, HalcyrumUserApplication* (*decorate)(HalcyrumUserApplication*) = nullptr);
