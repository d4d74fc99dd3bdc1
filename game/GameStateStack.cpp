/*
 * Carries out state changes from a queue, in order, while the states already on the stack keep
 * running. Push, Pop and LuaPrepareState only add tasks; Update performs them, and does nothing
 * while the Loader is busy. A push spans at least two updates: the first creates pendingState and
 * starts its InitAsync on the Loader, a later one runs PostInit and moves it to states. The lists
 * states and serials run in parallel, and a serial identifies a state even if its address is
 * reused.
 */
#include "game/GameStateStack.h"

#include <algorithm>

#include "base/input/InputController.h"
#include "base/threads/WorkerThread.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateEventListener.h"
#include "game/GameStateParameters.h"
#include "game/GameTrace.h"
#include "game/events/EventMgr.h"
#include "game/events/Evt_GS_InitComplete.h"
#include "game/states/MainMenuState.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace {

constexpr int kLoaderPriority = 24;
constexpr unsigned kLoaderStackSize = 0x10000;

void SetInputEnabled(bool on) {
    InputController::Instance()->SetEnabled(on);
}

}  // namespace

GameStateStack::GameStateStack()
    : loader(new WorkerThread(kLoaderPriority, kLoaderStackSize, 0, "Loader")),
      initAsyncJob(new Delegate<void, void*>(this, &GameStateStack::InitAsync)) {
    initCompleteListener = new GameStateEventListener(this);
    EventMgr::Instance()->RegisterListener(initCompleteListener, Evt_GS_InitComplete::ms_Type);
}

GameStateStack::~GameStateStack() {
    EventMgr::Instance()->UnRegisterListener(initCompleteListener, Evt_GS_InitComplete::ms_Type);
    delete initCompleteListener;
    delete loader;  // finishes a running job first
    // The job and the parameters of a pending push may be in use until the loader is gone, so both
    // are freed after it.
    delete initAsyncJob;
    for (Task& task : tasks) delete task.parameters;
}

// The queue owns the parameters from here; PostInitState frees them, or Clear or the destructor
// when the push never completes.
void GameStateStack::Push(GameStateParameters* parameters) { tasks.push_back({Task::kPush, nullptr, parameters, false}); }

// The serial is read now, so a state later created at the same address is not popped instead.
void GameStateStack::Pop(GameState* state) { tasks.push_back({Task::kPop, state, nullptr, false, SerialOf(state)}); }

unsigned long long GameStateStack::SerialOf(const GameState* state) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i] == state) return serials[i];
    }
    return state != nullptr && state == pendingState ? pendingSerial : 0;
}

// The marks go in ahead of the push, so the new state is not among them: with two states on the
// stack the queue gains mark, mark, push.
void GameStateStack::LuaPrepareState(String name, const char* parameter) {
    for (size_t i = 0; i < states.size(); ++i) tasks.push_back({Task::kMark, states[i], nullptr, false, serials[i]});
    auto* parameters = new GameStateParameters(name.c_str());
    if (parameter != nullptr) parameters->AddParameter("param", parameter);
    tasks.push_back({Task::kPush, nullptr, parameters, true});
}

// Only raises a flag for the pops; Update turns the marks gathered by then into pops at the back
// of the queue, so a push still in progress finishes first.
void GameStateStack::LuaDoPopMarkedStates() {
    for (GameState* state : states) state->Freeze(false);
    popMarkedRequested = true;
}

bool GameStateStack::IsLoaderIdle() { return loader->IsWorkDone(); }

void GameStateStack::Update(float) {
    if (!loader->IsWorkDone()) {
        // Leaves the processor to the Loader; the current states keep running.
        OSSleepTicks(OSMillisecondsToTicks(15));
        return;
    }
    while (!tasks.empty()) {
        Task task = tasks.front();
        bool done = true;
        if (task.kind == Task::kMark) {
            markedStates.push_back(task);
        } else if (task.kind == Task::kPop) {
            done = DoPop(task.serial);
        } else if (task.kind == Task::kPush) {
            done = DoPush(task.parameters, task.freeze);
        }
        // An unfinished push stays at the front and is entered again on a later update. Tasks that
        // a state's Exit queues go to the back, so pop_front still removes the one just done.
        if (!done) break;
        tasks.pop_front();
    }
    if (popMarkedRequested) {
        for (const Task& mark : markedStates) tasks.push_back({Task::kPop, mark.state, nullptr, false, mark.serial});
        markedStates.clear();
        popMarkedRequested = false;
    }
}

// Runs twice for one push, told apart by pendingState. Input stays off from the first call until
// the second, across the whole load.
bool GameStateStack::DoPush(GameStateParameters* parameters, bool freeze) {
    if (pendingState == nullptr) {
        SetInputEnabled(false);
        if (g_pGameApp != nullptr) g_pGameApp->EnableHbm(false);
        InitState(parameters->GetName(), parameters, freeze);
        return false;
    }
    PostInitState(parameters);
    SetInputEnabled(true);
    // After a workout the main menu re-enables the HOME button menu itself.
    if (g_pGameApp != nullptr && !BANANA_HBM_FIX) g_pGameApp->EnableHbm(true);
    return true;
}

void GameStateStack::InitState(const String& name, GameStateParameters* parameters, bool freeze) {
    GameTrace::Line(std::string("create ") + name.c_str());
    pendingState = GameStateFactory::Instance()->Create(name, true);
    if (pendingState == nullptr) return;  // only when the fatal handler returns
    pendingSerial = nextSerial++;
    pendingState->Freeze(freeze);
    pendingState->PreInit(this);
    pendingState->Init(parameters);
    // Comes last, because InitAsync reads pendingState on the other thread and needs the
    // main-thread Init finished.
    loader->StartWork(initAsyncJob, parameters);
}

// Runs on the Loader thread. pendingState does not change meanwhile, because Update returns early
// and Clear waits.
void GameStateStack::InitAsync(void* parameters) {
    GameTrace::Line(std::string("initasync ") + pendingState->GetName());
    pendingState->InitAsync(static_cast<GameStateParameters*>(parameters));
}

void GameStateStack::PostInitState(GameStateParameters* parameters) {
    pendingState->PostInit(parameters);
    // Delivered at the next event tick; the event keeps its own copy.
    auto* event = new Evt_GS_InitComplete(*parameters);
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
    delete parameters;
    GameTrace::Line(std::string("ready ") + pendingState->GetName());
    states.push_back(pendingState);
    serials.push_back(pendingSerial);
    SetStateCameras(pendingState);
    pendingState = nullptr;
    pendingSerial = 0;
}

void GameStateStack::ExitAndDelete(GameState* state) {
    GameTrace::Line(std::string("pop ") + state->GetName());
    state->Exit();
    state->PostExit();
    delete state;
}

// A serial that is no longer there counts as done, so a second pop of the same state does not
// block the queue. Serial 0, given for an unknown state, matches nothing.
bool GameStateStack::DoPop(unsigned long long serial) {
    for (size_t i = 0; i < serials.size(); ++i) {
        if (serial != 0 && serials[i] == serial) {
            PopAt(i);
            break;
        }
    }
    return true;
}

void GameStateStack::PopAt(size_t index) {
    GameState* state = states[index];
    GameTrace::Line(std::string("pop ") + state->GetName());
    // The state is still on the stack while it exits.
    state->Exit();
    state->PostExit();
    // Exit may have queued tasks but never changes the stack itself.
    states.erase(states.begin() + long(index));
    serials.erase(serials.begin() + long(index));
    // A stale pointer here could match a new state at the same address and make PrePresent skip
    // it.
    frozenAtRender.erase(std::remove(frozenAtRender.begin(), frozenAtRender.end(), state), frozenAtRender.end());
    delete state;
    // PostExit has emptied the view's cameras, so the new top state's are put back, or the default
    // 2D camera on an empty stack.
    SetStateCameras(states.empty() ? nullptr : states.back());
}

void GameStateStack::UpdateStates(float timeStep) {
    for (size_t i = 0; i < states.size(); ++i) {
        GameState* state = states[i];
        if (state->IsFrozen()) continue;
        SetStateCameras(state);
        state->Update(timeStep);
    }
}

void GameStateStack::Render() const {
    // Remembers who was frozen, because a state unfrozen between here and PrePresent has drawn
    // nothing to complete.
    frozenAtRender.clear();
    for (size_t i = 0; i < states.size(); ++i) {
        GameState* state = states[i];
        if (state->IsFrozen()) {
            frozenAtRender.push_back(state);
            continue;
        }
        SetStateCameras(state);
        state->Render();
    }
}

void GameStateStack::PrePresent() const {
    for (size_t i = 0; i < states.size(); ++i) {
        GameState* state = states[i];
        if (state->IsFrozen()) continue;
        if (std::find(frozenAtRender.begin(), frozenAtRender.end(), state) != frozenAtRender.end()) continue;
        SetStateCameras(state);
        state->PrePresent();
    }
    pointerClaimed = false;
}

// The first caller gets the pointer; later ones get false until PrePresent resets the claim.
bool GameStateStack::ClaimPointer() const {
    if (pointerClaimed) return false;
    pointerClaimed = true;
    return true;
}

void GameStateStack::WaitForLoader() {
    while (!loader->IsWorkDone()) OSSleepTicks(OSMillisecondsToTicks(1));
}

// The parameters of a pending push are still in its queued task, so the loop over tasks frees them
// too. The states then go from the top down.
void GameStateStack::Clear() {
    // The Loader may still be inside the pending state's InitAsync.
    WaitForLoader();
    for (Task& task : tasks) delete task.parameters;
    tasks.clear();
    markedStates.clear();
    popMarkedRequested = false;
    if (pendingState != nullptr) {
        // A state that never joined the stack would otherwise leak.
        GameState* state = pendingState;
        pendingState = nullptr;
        pendingSerial = 0;
        ExitAndDelete(state);
    }
    while (!states.empty()) PopAt(states.size() - 1);
}

void GameStateStack::SetStateCameras(GameState* state) const {
    RenderView* view = RenderEngine::Instance()->GetCurrentView();
    if (view == nullptr) return;
    if (state != nullptr) {
        view->camera3D = state->GetCamera3d();
        view->camera2D = state->GetCamera2d();
    } else {
        view->camera3D = nullptr;
        view->camera2D = defaultCamera;
    }
}
