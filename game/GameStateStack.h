#pragma once
// The stack of game states, bottom first. Every change is queued as a task and
// carried out by Update, at the frame's safe point. A push creates the state by
// name, runs Init on the main thread and InitAsync on the "Loader" worker while
// the states already on the stack keep running; the state joins the stack at
// the first Update after its InitAsync ended. Main thread only, except the
// Loader's job.
#include <deque>
#include <list>
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/String.h"

class Camera;
class GameState;
class GameStateEventListener;
class GameStateParameters;
class WorkerThread;

class GameStateStack {
public:
    struct Task {
        enum Kind : int { kPush = 1, kPop = 2, kMark = 3 };
        int kind;
        GameState* state;                    // pop or mark
        GameStateParameters* parameters;     // push; owned until the push completes
        bool freeze;                         // the pushed state starts frozen
        // Pop or mark: the state's serial when queued. A state deleted since
        // leaves a later one at the same address, which this never matches.
        unsigned long long serial = 0;
    };

    GameStateStack();
    // States still on the stack are the caller's to Clear first.
    ~GameStateStack();
    GameStateStack(const GameStateStack&) = delete;
    GameStateStack& operator=(const GameStateStack&) = delete;

    // Takes ownership of parameters.
    void Push(GameStateParameters* parameters);
    void Pop(GameState* state);
    // Marks every state for popping and queues a frozen push of name; a
    // non-null parameter becomes "param".
    void LuaPrepareState(String name, const char* parameter);
    // Unfreezes every state; the marked states are popped one Update later.
    void LuaDoPopMarkedStates();

    // Runs the task queue; returns at once (after 15 ms) while the Loader works.
    void Update(float timeStep);
    void UpdateStates(float timeStep);
    void Render() const;
    void PrePresent() const;
    // Waits for a running InitAsync, drops the queued tasks, then exits and
    // deletes the pending state and every state, top first.
    void Clear();
    // The view's 3D and 2D cameras: the state's, or none and the default.
    void SetStateCameras(GameState* state) const;

    void SetDefaultCamera(Camera* camera) { defaultCamera = camera; }
    const std::vector<GameState*>& GetStates() const { return states; }
    GameState* GetTop() const { return states.empty() ? nullptr : states.back(); }
    // The pointer is drawn once a presented frame, which holds the states'
    // Render from before an update and their PrePresent from after it (a
    // push, pop or unfreeze in between keeps two states on the stack). A
    // state drawing it asks first: true only for the first ask since the
    // last PrePresent. A state drawing it in Render asks only while on top
    // of the stack, so that a state drawing it later, in PrePresent, takes
    // it over from the frame the new state is pushed.
    bool ClaimPointer() const;
    GameState* GetPendingState() const { return pendingState; }
    size_t GetTaskCount() const { return tasks.size(); }
    size_t GetMarkedCount() const { return markedStates.size(); }
    // True when no InitAsync is running on the Loader.
    bool IsLoaderIdle();
    // Returns once the Loader's job (if any) has ended.
    void WaitForLoader();

private:
    bool DoPush(GameStateParameters* parameters, bool freeze);
    bool DoPop(unsigned long long serial);
    void PopAt(size_t index);
    // The serial of a state on the stack or pending; 0 for any other.
    unsigned long long SerialOf(const GameState* state) const;
    void InitState(const String& name, GameStateParameters* parameters, bool freeze);
    void PostInitState(GameStateParameters* parameters);
    void InitAsync(void* parameters);
    static void ExitAndDelete(GameState* state);

    std::list<Task> markedStates;  // the mark tasks, in marking order
    bool popMarkedRequested = false;
    std::deque<Task> tasks;
    std::vector<GameState*> states;
    mutable bool pointerClaimed = false;  // since the last PrePresent
    // The states the last Render passed over as frozen: their PrePresent
    // would complete a picture they never drew (it completes the states'
    // drawn one, and a layer of a state just woken would draw over it).
    mutable std::vector<const GameState*> frozenAtRender;
    std::vector<unsigned long long> serials;  // beside states
    unsigned long long pendingSerial = 0;
    unsigned long long nextSerial = 1;
    GameStateEventListener* initCompleteListener = nullptr;
    WorkerThread* loader = nullptr;
    Delegate<void, void*>* initAsyncJob = nullptr;
    GameState* pendingState = nullptr;
    Camera* defaultCamera = nullptr;
};
