#pragma once
// One screen-level mode of the game, created by class name through the state
// factory and run by the state stack. Order of a state's calls: creation,
// Freeze, PreInit (cameras, letterboxing on), Init (main thread), InitAsync
// ("Loader"), PostInit, then Update/Render/PrePresent each frame unless frozen,
// Exit, PostExit (cameras deleted), deletion. A state owns its cameras from
// PreInit to PostExit.
#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "base/math/IRect.h"

class GameStateParameters;
class GameStateStack;
class OrthogonalCamera;
class PerspectiveCamera;
class Variant;

class GameState {
public:
    GameState() = default;
    virtual ~GameState() = default;

    virtual const char* GetName() const = 0;
    virtual void Init(GameStateParameters* parameters) = 0;
    virtual void InitAsync(GameStateParameters* parameters) = 0;
    virtual void PostInit(GameStateParameters* parameters) = 0;
    virtual void Exit() = 0;
    // Updates the 3D camera, then the 2D camera.
    virtual void Update(float timeStep);
    virtual void Render() const = 0;
    virtual void PrePresent() const {}
    virtual bool IsFinished() const { return false; }
    virtual void Freeze(bool on) { frozen = on; }
    virtual bool IsFrozen() const { return frozen; }
    virtual bool OnMessage(unsigned int message, const Variant& value);

    void PreInit(GameStateStack* owner);
    void PostExit();
    // On: the 3D camera is 16:9 and EndRender letterboxes the picture.
    void SetLetterboxing(bool on);
    // Where a 16:9 picture sits on the back buffer for the output's aspect.
    static IRect CalcLetterbox();
    void BeginRender() const {}
    void EndRender() const;

    GameStateStack* GetStack() const { return stack; }
    PerspectiveCamera* GetCamera3d() const { return camera3d; }
    OrthogonalCamera* GetCamera2d() const { return camera2d; }
    bool IsLetterboxing() const { return letterboxing; }
    const IRect& GetLetterboxRect() const { return letterboxRect; }

protected:
    GameStateStack* stack = nullptr;
    PerspectiveCamera* camera3d = nullptr;
    OrthogonalCamera* camera2d = nullptr;
    bool letterboxing = false;
    bool frozen = false;
    IRect letterboxRect;
};

// The state factory; an unregistered name given to Create(name, true) ends
// the program with "Factory: could not create" and the quoted name.
using GameStateFactory = GenericFactory<GameState, String>;
