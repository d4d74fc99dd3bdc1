#pragma once
// The game state in which a workout runs, asked for by the script as
// "WorkoutState" with the workout's id as "param". It owns the workout scene
// element, a free camera manager, the shadow caster with its light camera,
// the bins of every game element that joins a cast while it lives, and its
// own cast "WorkoutState". The first update starts the workout; the first
// update that finds it finished queues "WorkoutFinished", once in the
// state's life.
//
// A second workout state pushed while one runs shares the cast: it takes
// over the game elements the cast holds instead of reading its file again,
// and the last state to leave destroys the cast.
//
// Without a definition (no "param", no settings key, an unknown id) the
// state runs without a scene element: it draws the empty scene and finishes
// at its first update.
#include "base/serialization/CastObserver.h"
#include "base/core/MessageListener.h"
#include "game/GameState.h"

class AxisAlignedBox;
class Cast;
class CameraManager;
class GameElementContainer;
class Kelvaro;
class OrthogonalCamera;
class PerspectiveCamera;
class ShadowCaster;
class Vector3;
namespace CData {
class WorkoutInfo;
}

// Set by the workout's Init; the main menu reads it to tell a return from a
// workout (defined with the main menu).
extern bool BANANA_IN_WORKOUT_STATE;

class WorkoutState : public GameState, public CastObserver, public MessageListener {
public:
    WorkoutState();
    // The factory's clone: a fresh state, nothing of the source's is shared.
    WorkoutState(const WorkoutState&) : WorkoutState() {}
    WorkoutState& operator=(const WorkoutState&) = delete;
    ~WorkoutState() override;

    const char* GetName() const override { return "WorkoutState"; }
    void Init(GameStateParameters* parameters) override;
    void InitAsync(GameStateParameters* parameters) override;
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float timeStep) override;
    void Render() const override;
    void PrePresent() const override;
    // "WorkoutState/restart workout" restarts the sound clock and the
    // workout; heard before the state is on its stack (the Loader may still
    // be making the definition and the workout) it does nothing: false.
    bool OnMessage(unsigned int message, const Variant& value) override;

    void OnCreateCast(CastTree*, const String&) override {}
    void OnRenameCast(CastTree*, const String&, const String&) override {}
    void OnDestroyCast(CastTree*, const String&) override {}
    void OnAddMember(Cast* cast, Object* object, CastType type) override;
    void OnRemoveMember(Cast* cast, Object* object) override;
    void OnMoveMemberTo(Cast*, const String&, Cast*) override {}
    void OnSetFilename(Cast*, const String&) override {}
    void OnSerialize(Cast*, Serializer*) override {}

    // The application's shared render-target preparation; nothing to make.
    static void InitRenderTargets() {}
    static void ExitRenderTargets() {}

    // The state's 3D camera from an animated shot: its placement always, its
    // field of view only for a real lens (focal length above 1).
    static void ApplyShotLens(PerspectiveCamera& camera, float focalLength, float fieldOfView);
    // Fits the light camera around the box seen along lightDirection with a
    // 5 % margin; false (camera untouched) for an empty or flat box or a
    // light along the vertical, which has no view.
    static bool FitShadowCamera(OrthogonalCamera& camera, const Vector3& lightDirection, const AxisAlignedBox& box,
                                float dt);

    CameraManager* GetCameraManager() const { return cameraManager; }
    const CData::WorkoutInfo* GetWorkoutInfo() const { return workoutInfo; }
    Kelvaro* GetKelvaro() const { return kelvaro; }
    ShadowCaster* GetShadowCaster() const { return shadowCaster; }
    OrthogonalCamera* GetShadowCamera() const { return shadowCamera; }
    GameElementContainer* GetElementContainer() const { return elements; }
    Cast* GetCast() const { return cast; }
    bool IsStarted() const { return started; }
    bool IsFinishSignalled() const { return finishSignalled; }

private:
    void UpdateShadowCaster(float dt);

    CameraManager* cameraManager = nullptr;     // owned; also in the cast, not owned there
    CData::WorkoutInfo* workoutInfo = nullptr;  // owned
    Kelvaro* kelvaro = nullptr;                 // owned
    ShadowCaster* shadowCaster = nullptr;       // owned
    OrthogonalCamera* shadowCamera = nullptr;   // owned
    GameElementContainer* elements = nullptr;   // owned
    Cast* cast = nullptr;                       // the tree's
    bool started = false;
    bool finishSignalled = false;
};
