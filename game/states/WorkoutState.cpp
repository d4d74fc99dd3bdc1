/*
 * Runs a workout from loading to its finish event and draws it with the trainer's shadow, the
 * cast's game elements and the UI. Init sets the shortcuts that InitAsync's paths use; InitAsync
 * joins or loads the shared cast, finds the workout definition and builds the scene. Each Update
 * places the 3D camera, advances the scene under it and refits the shadow camera, and Render and
 * PrePresent then draw one frame between them. Exit frees what InitAsync made; the destructor does
 * not, so Exit has to come first. The cast and its holder count are touched under the cast tree's
 * lock, because loading can run beside another workout state.
 */
#include "game/states/WorkoutState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/core/MessageServer.h"
#include "base/core/VortaneAutoRegister.h"
#include "base/files/FileSystem.h"
#include "base/math/AxisAlignedBox.h"
#include "base/math/ColorRGBA.h"
#include "base/math/Vector4.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/threads/CriticalSection.h"
#include "base/xml/Settings.h"
#include "effects/DirectionalLight.h"
#include "effects/OceanShader.h"
#include "effects/ShadowCaster.h"
#include "effects/WaterShader.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "engine/camera/LookAtCameraController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTargetMgr.h"
#include "engine/elements/GameElement.h"
#include "engine/elements/GameElementBinBase.h"
#include "engine/elements/GameElementContainer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "game/GameApplication.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/console/WiiPointer.h"
#include "profile/PlayerProfile.h"
#include "sound/Main.h"
#include "ui/CMain.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/events/EventMgr.h"
#include "workout/events/Evt_Workout_Finished.h"
#include "workout/level/TestLevel.h"
#include "workout/running/Workout.h"
#include "workout/scene/Kelvaro.h"
#include "workout/trainer/Trainer.h"

namespace {

// The texture map that holds the trainer's shadow while the 3D scene and the 3D panels are drawn.
constexpr unsigned kShadowStage = 7;
// How far the light's eye stands from the centre of the box. With the near and far planes
// InitAsync sets, 1 and 1000, the centre lies about midway, leaving some 499 units of depth on
// either side.
constexpr float kShadowDistance = 500.0f;
constexpr float kShadowMargin = 1.05f;

// Workout states that hold the cast "WorkoutState", under the cast tree's
// lock. A state script may push a second workout state while one runs: the
// two share the cast, and the last to leave destroys it.
int gWorkoutCastHolders = 0;

// Holds the tree's lock for a scope, so an early way out cannot leave it locked. The tree must not
// be null, and copying is barred because a copy would unlock a second time.
struct CastTreeLock {
    explicit CastTreeLock(CastTree* tree) : lock(tree->GetLock()) { lock.Lock(); }
    ~CastTreeLock() { lock.Unlock(); }
    CastTreeLock(const CastTreeLock&) = delete;
    CastTreeLock& operator=(const CastTreeLock&) = delete;
    CriticalSection& lock;
};

const BackBuffer* SetBackBufferTarget() {
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    RenderTargetMgr::Instance()->SetRenderTarget(back);
    return back;
}

}  // namespace

// A copy comes through here as well, so each state listens from its construction, long before it
// has a stack or a workout. OnMessage has to cope with that.
WorkoutState::WorkoutState() { MessageServer::Instance()->RegisterListener(this, 0); }

WorkoutState::~WorkoutState() { MessageServer::Instance()->UnregisterListener(this, 0); }

void WorkoutState::Init(GameStateParameters*) {
    BANANA_IN_WORKOUT_STATE = true;
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[CAM]", "[PFP]/Cameras");
    files->SetShortcut("[ANIM]", "[PFP]/Animations");
    files->SetShortcut("[CASTP]", "[PP]/Common/TestData");
    if (g_pGameApp != nullptr) g_pGameApp->SetGamePaused(false);
}

// Builds everything the state owns. The running state may be updating meanwhile, so only the cast
// work is done under the lock and the slower building stays outside it.
void WorkoutState::InitAsync(GameStateParameters* parameters) {
    CastTree* tree = CastManager::Instance()->GetCastTree();
    bool castShared = false;
    if (tree != nullptr) {
        const CastTreeLock guard(tree);
        // Read before this state counts itself. The first state sees 0, loads the file and makes
        // the count 1; a second sees 1, shares the cast and makes it 2.
        castShared = gWorkoutCastHolders > 0;
        cast = tree->CreateCast(String("WorkoutState"), CastType(0));
        if (cast != nullptr) {
            ++gWorkoutCastHolders;
            cast->SetFilename(String("[CASTP]/WorkoutState"));
        }
        tree->AddObserver(this);
    }
    cameraManager = new CameraManager();
    cameraManager->SetName(String("CameraManager"));
    cameraManager->Scan();
    cameraManager->SetPosition(Vector3(100.0f, 100.0f, -500.0f));
    cameraManager->SetPivotPoint(Vector3(0.0f, 100.0f, 0.0f));
    elements = new GameElementContainer();
    if (cast != nullptr) {
        // The running state may change the cast on the main thread meanwhile.
        const CastTreeLock guard(tree);
        cast->AddMember(cameraManager, CastType(0));
        if (castShared) {
            // The running state read the cast's file: its elements are taken
            // over, not read again (a load would also reach the running
            // state's bins, from this thread).
            for (unsigned i = 0; i < cast->GetNumMembers(); ++i) {
                // These members joined before this state had a container, so OnAddMember could not
                // collect them. Members that are not game elements are passed over.
                if (auto* element = dynamic_cast<GameElement*>(cast->GetMember(i)->object)) elements->Add(element);
            }
        }
    }
    // A missing cast file is no error: the cast stays empty.
    if (tree != nullptr && !castShared) tree->Load(String("WorkoutState"));

    WorkoutManager* manager = WorkoutManager::Instance();
    String id;
    // The script's parameter comes first. The settings key is tried when there is no parameter and
    // also when the parameter's id gives no definition; id keeps the last one tried, for the
    // message below.
    if (parameters != nullptr && parameters->HasParameter("param")) {
        id = parameters->GetValueString("param");
        workoutInfo = manager->LoadWorkoutInfo(id);
    }
    Settings* settings = Settings::Instance();
    if (workoutInfo == nullptr && settings->HasValue("Common/GameState/workoutInfo")) {
        id = settings->GetString("Common/GameState/workoutInfo");
        workoutInfo = manager->LoadWorkoutInfo(id);
    }
    camera3d->nearZ = 10.0f;
    camera3d->farZ = 100000.0f;
    // A window of 384 x 384 that serves until the first successful fit. FitShadowCamera later
    // replaces the sides and the placement, but the near and far planes stay as set here.
    shadowCaster = new ShadowCaster();
    shadowCamera = new OrthogonalCamera();
    shadowCamera->nearZ = 1.0f;
    shadowCamera->farZ = 1000.0f;
    shadowCamera->left = -192.0f;
    shadowCamera->right = 192.0f;
    shadowCamera->top = 192.0f;
    shadowCamera->bottom = -192.0f;
    if (workoutInfo == nullptr) {
        // Nothing to run: the first update reports the workout finished.
        std::fprintf(stderr, "WorkoutState: no workout definition for \"%s\"\n", id.c_str());
    } else {
        CData::ClassInfo classInfo;
        manager->GetClassById(workoutInfo->classID, classInfo);
        // The sound side is set up first because its tempo is what the scene element is
        // initialised with.
        const float tempo = CSound::Main::WorkoutInit(*workoutInfo, classInfo, false);
        kelvaro = new Kelvaro();
        kelvaro->Init(workoutInfo, tempo);
    }
    if (EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance()) profile->ResetGeilometer();
    CSound::Main::ResetMute();
}

// The state observes the whole tree and ignores which cast is meant, so elements of other casts
// are collected too.
void WorkoutState::OnAddMember(Cast*, Object* object, CastType) {
    if (auto* element = dynamic_cast<GameElement*>(object)) {
        // The state becomes an observer before its container exists, so a member can be reported
        // while this is still null.
        if (elements != nullptr) elements->Add(element);
    }
}

// Keeps the bins from updating or queueing an element after it has left its cast.
void WorkoutState::OnRemoveMember(Cast*, Object* object) {
    if (auto* element = dynamic_cast<GameElement*>(object)) {
        if (elements != nullptr) elements->Remove(element);
    }
}

// Restarts sound and workout in place, without reloading the definition or the scene. The base
// class sees each message first, but its answer is not used; true means the restart message was
// taken by a state on its stack.
bool WorkoutState::OnMessage(unsigned int message, const Variant& value) {
    GameState::OnMessage(message, value);
    if (message != MessageServer::Instance()->GetMessageId("WorkoutState/restart workout")) return false;
    // The state listens from its creation, but its definition, workout and
    // sound are the Loader's until the stack has taken the state in.
    if (stack == nullptr) return false;
    // A stack pointer alone is not enough: the state must also be in the stack's list.
    const std::vector<GameState*>& onStack = stack->GetStates();
    if (std::find(onStack.begin(), onStack.end(), this) == onStack.end()) return false;
    // The message was meant for this state, so it counts as handled although there is nothing to
    // restart.
    if (workoutInfo == nullptr) return true;
    CSound::Main::WorkoutStop();
    CData::ClassInfo classInfo;
    WorkoutManager::Instance()->GetClassById(workoutInfo->classID, classInfo);
    // The workout keeps its tempo.
    CSound::Main::WorkoutInit(*workoutInfo, classInfo, true);
    CSound::Main::WorkoutStart();
    // The finishSignalled flag is left alone, so a workout restarted after its finish event went
    // out queues no second one.
    if (kelvaro != nullptr) kelvaro->RestartWorkout();
    return true;
}

// Takes the state apart in order of use: the scene element goes before the definition it was
// initialised with, and the camera manager leaves the cast before it is deleted.
void WorkoutState::Exit() {
    // The surface shaders were handed this state's 3D camera by Render; it
    // goes with the state.
    if (WaterShader::GetPerspectiveCamera() == camera3d) WaterShader::SetPerspectiveCamera(nullptr);
    if (OceanShader::GetPerspectiveCamera() == camera3d) OceanShader::SetPerspectiveCamera(nullptr);
    UsbCamera::Instance()->SetEnabled(false);
    delete shadowCamera;
    shadowCamera = nullptr;
    delete shadowCaster;
    shadowCaster = nullptr;
    CSound::Main::WorkoutStop();
    if (kelvaro != nullptr) {
        kelvaro->Exit();
        delete kelvaro;
        kelvaro = nullptr;
    }
    // Cleared while the state is still an observer. Removing the camera manager below may call
    // OnRemoveMember, which then finds null instead of a deleted container.
    delete elements;
    elements = nullptr;
    delete workoutInfo;
    workoutInfo = nullptr;
    CastTree* tree = CastManager::Instance()->GetCastTree();
    if (tree != nullptr) {
        const CastTreeLock guard(tree);
        // The cast only refers to the manager, so it must let go of it before the delete below; a
        // shared cast lives on and would keep a dead pointer.
        if (cameraManager != nullptr && cast != nullptr) cast->RemoveMember(cameraManager);
        tree->RemoveObserver(this);
        // Another workout state still holding the cast keeps it.
        if (cast != nullptr) --gWorkoutCastHolders;
        // With two holders, the first to leave takes the count from 2 to 1 and the cast stays; the
        // second takes it to 0 and destroys it.
        if (cast == nullptr || gWorkoutCastHolders == 0) {
            String name;
            if (cast != nullptr) cast->GetFullName(name);
            tree->DestroyCast(name);
        }
    }
    delete cameraManager;
    cameraManager = nullptr;
    // Only the pointer is dropped: the cast belongs to the tree and may still serve another state.
    cast = nullptr;
    FileSystem* files = FileSystem::Instance();
    files->RemoveShortcut("[CAM]");
    files->RemoveShortcut("[ANIM]");
}

// Changes the field of view only; Update copies the placement itself. A focal length of exactly 1
// or less keeps the angle the camera already had, while 35 would take the shot's.
void WorkoutState::ApplyShotLens(PerspectiveCamera& camera, float focalLength, float fieldOfView) {
    if (focalLength > 1.0f) camera.fieldOfView = fieldOfView;
}

// Advances one frame in a fixed order: the camera is placed first, then the elements and the
// workout move, and the shadow is fitted to the result.
void WorkoutState::Update(float timeStep) {
    if (!started) {
        if (kelvaro != nullptr) kelvaro->StartWorkout();
        // Set even without a scene element, so the start is tried once only.
        started = true;
    }
    GameState::Update(timeStep);
    // The manager is updated during an animated shot as well, so its placement is current when the
    // shot ends and the camera falls back to it.
    if (cameraManager != nullptr) cameraManager->Update(timeStep);
    const KVNAnimatedCameraController* shot = kelvaro != nullptr ? kelvaro->GetCurrentCameraController() : nullptr;
    if (shot != nullptr) {
        // The placement is written straight through the reference, so the camera has to be told
        // with SetChanged, and both must come before its Update below.
        camera3d->GetTransformation() = shot->GetTransformation();
        camera3d->SetChanged(true);
        ApplyShotLens(*camera3d, shot->GetFocalLength(), shot->GetFieldOfView());
    } else if (cameraManager != nullptr) {
        camera3d->GetTransformation() = cameraManager->GetTransformation();
        camera3d->SetChanged(true);
    }
    camera3d->Update(timeStep);
    camera2d->Update(timeStep);
    if (elements != nullptr) {
        for (GameElementBinBase* bin : elements->GetBins()) bin->Update(timeStep);
    }
    if (kelvaro != nullptr) {
        if (TestLevel* level = kelvaro->GetLevel()) {
            // Handed over each frame because the active controller can change. It is the manager's
            // controller even while an animated shot drives camera3d.
            level->SetCameraController(cameraManager != nullptr ? cameraManager->GetActiveController() : nullptr);
        }
        RenderEngine* engine = RenderEngine::Instance();
        // The scene element updates with this frame's camera as the engine's current one, so code
        // that asks the engine for a camera finds the right one.
        engine->PushCamera(camera3d);
        kelvaro->Update(timeStep);
        engine->PopCamera();
    }
    // Without a scene element the workout counts as finished, so the state reports its end at the
    // first update instead of waiting for good.
    const bool finished = kelvaro == nullptr || kelvaro->IsWorkoutFinished();
    if (finished && !finishSignalled) {
        auto* event = new Evt_Workout_Finished();
        // An event the queue refuses is still this state's to delete. The flag below is set either
        // way, so a refused event is not tried again.
        if (!EventMgr::Instance()->QueueEvent(event)) delete event;
        finishSignalled = true;
    }
    // After the scene element's update, so the fit uses the trainer's box as this frame left it.
    UpdateShadowCaster(timeStep);
    CVesk::CMain::Instance()->Update(timeStep);
}

// Looks at the box centre from the light's side and takes the largest sideways or upward reach of
// the corners. For a box from (-50, 0, -50) to (50, 200, 50) and direction (0.6, -0.8, 0), the
// centre is (0, 100, 0) and the eye (-300, 500, 0); the reach is 50 sideways and 100 upward, so
// the half-size is 1.05 * 100 = 105. The direction is not normalised here, so it should have unit
// length.
bool WorkoutState::FitShadowCamera(OrthogonalCamera& camera, const Vector3& lightDirection,
                                   const AxisAlignedBox& box, float dt) {
    const Vector3 size = box.max - box.min;
    // Written as a negated test so that NaN sizes are refused along with a minimum above its
    // maximum. A size of zero passes here and is judged by h below.
    if (!(size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f)) return false;  // empty
    const float horizontal = std::sqrt(lightDirection.x * lightDirection.x + lightDirection.z * lightDirection.z);
    if (!(horizontal > 1e-6f)) return false;  // along the vertical: no view direction
    const Vector3 centre = box.min + size * 0.5f;
    LookAtCameraController light;
    light.SetEye(centre - lightDirection * kShadowDistance);
    light.SetTarget(centre);
    light.Update(dt);
    // The inverse of the light's placement takes world points into the light's view, where x and y
    // are the window's axes.
    const Matrix4 view = light.GetTransformation().GetMatrix().Inverse();
    const Vector3 c = view * centre;
    float minX = c.x, maxX = c.x, minY = c.y, maxY = c.y;
    // The three bits of corner choose the maximum or minimum on x, y and z: corner 5, binary 101,
    // is (max.x, min.y, max.z).
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 p((corner & 1) != 0 ? box.max.x : box.min.x, (corner & 2) != 0 ? box.max.y : box.min.y,
                        (corner & 4) != 0 ? box.max.z : box.min.z);
        const Vector3 q = view * p;
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // One half-size serves both directions, so the window stays square and centred on the box.
    const float h = kShadowMargin * std::max(std::max(c.x - minX, maxX - c.x), std::max(c.y - minY, maxY - c.y));
    // A box shrunk to a point gives 0, and broken coordinates give NaN or infinity. The camera has
    // not been touched yet, so a refusal keeps the previous fit.
    if (!(h > 0.0f) || !std::isfinite(h)) return false;  // a flat or broken box
    camera.left = -h;
    camera.right = h;
    camera.top = h;
    camera.bottom = -h;
    camera.GetTransformation() = light.GetTransformation();
    camera.SetChanged(true);
    camera.Update(dt);
    return true;
}

// The caster is updated each frame, but the fit needs a light, a trainer's model and the shadow
// camera. If one is missing, or the fit is refused, the shadow camera keeps its last window.
void WorkoutState::UpdateShadowCaster(float dt) {
    if (shadowCaster != nullptr) shadowCaster->Update(dt);
    const DirectionalLight* light = DirectionalLight::Get();
    const Workout* workout = kelvaro != nullptr ? kelvaro->GetWorkout() : nullptr;
    const Trainer* trainer = workout != nullptr ? workout->GetTrainer() : nullptr;
    AnimatedModel* model = trainer != nullptr ? trainer->GetModel() : nullptr;
    if (light == nullptr || model == nullptr || shadowCamera == nullptr) return;
    FitShadowCamera(*shadowCamera, light->GetLightDirection(), model->boundingBox, dt);
}

// Does the preparatory passes first (camera picture, shadow, effects) and only then opens the back
// buffer for the 3D scene. GameState::BeginRender is called here, but its EndRender comes at the
// end of PrePresent, so the two methods belong together in each frame.
void WorkoutState::Render() const {
    RenderEngine* engine = RenderEngine::Instance();
    RenderDevice* device = RenderDevice::Instance();
    UsbCamera::Instance()->Render(camera2d);
    if (shadowCaster != nullptr && shadowCamera != nullptr) {
        engine->PushCamera(shadowCamera);
        shadowCaster->BeginRender();
        // Only the trainer is drawn into the shadow texture, seen from the light. It must be
        // finished before the scene below can use it.
        if (kelvaro != nullptr) kelvaro->RenderTrainer();
        shadowCaster->EndRender();
        engine->PopCamera();
    }
    if (kelvaro != nullptr) {
        engine->PushCamera(camera3d);
        kelvaro->VfxPreRender();
        engine->PopCamera();
    }
    // Set again here because the passes above may have left another target current.
    SetBackBufferTarget();
    IRenderTarget* target = RenderTargetMgr::Instance()->GetRenderTarget();
    target->BeginRender();
    GameState::BeginRender();
    WaterShader::SetPerspectiveCamera(camera3d);
    OceanShader::SetPerspectiveCamera(camera3d);
    device->BeginRender();
    engine->PushCamera(camera3d);
    TextureBase<TextureImpl>* shadow = shadowCaster != nullptr ? shadowCaster->GetShadowTexture() : nullptr;
    TextureImpl* shadowImpl = shadow != nullptr ? shadow->GetImpl() : nullptr;
    if (shadowImpl != nullptr) {
        // Clamping keeps coordinates beyond the shadow texture at its edge; with wrapping, the
        // shadow would repeat across the scene.
        shadowImpl->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
        shadowImpl->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
        TextureUnit::Bind(kShadowStage, shadowImpl->GetTexObj(), shadowImpl);
    }
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(6, 45, 75, 255), 1.0f, 0);
    if (kelvaro != nullptr) kelvaro->Render3d();
    if (elements != nullptr) {
        for (GameElementBinBase* bin : elements->GetBins()) bin->Queue();
    }
    {
        // These states apply to the 3D panels alone. With the depth test off the panels are not
        // hidden by the scene, and Reset ends the states before the pass is closed.
        RenderStatesBuffer panelStates;
        panelStates.Set(RenderState::BlendMode, s32(1));
        panelStates.Set(RenderState::BlendSrc, s32(4));
        panelStates.Set(RenderState::BlendDst, s32(5));
        panelStates.Set(RenderState::CullMode, s32(0));
        panelStates.Set(RenderState::DepthTest, s32(0));
        CVesk::CMain::Instance()->Render3D(target);
        // Unbound only after the panels, so the shadow stays bound for the whole 3D pass.
        if (shadowImpl != nullptr) TextureUnit::Unbind(kShadowStage, shadowImpl->GetTexObj());
        panelStates.Reset();
    }
    engine->PopCamera();
    device->EndRender();
    target->EndRender();
}

// Lays the 2D layers over the finished 3D picture in order: the workout's own, then the menus,
// then the cursor on top. The target is set afresh because Render has already closed its pass.
void WorkoutState::PrePresent() const {
    SetBackBufferTarget();
    IRenderTarget* target = RenderTargetMgr::Instance()->GetRenderTarget();
    target->BeginRender();
    RenderEngine* engine = RenderEngine::Instance();
    RenderDevice* device = RenderDevice::Instance();
    engine->PushCamera(camera2d);
    device->BeginRender();
    if (kelvaro != nullptr) kelvaro->Render2d();
    // The menus' panels are drawn once a frame: under a state pushed over
    // this one (the main menu with the results) that state draws them.
    if (GetStack() == nullptr || GetStack()->GetTop() == this) {
        CVesk::CMain* ui = CVesk::CMain::Instance();
        ui->BeginRender();
        ui->Render2D(target);
        ui->EndRender();
    }
    // One cursor a frame, also while a state change keeps two states on the stack.
    if (GetStack() == nullptr || GetStack()->ClaimPointer()) WiiPointer::Render();
    device->EndRender();
    engine->PopCamera();
    target->EndRender();
    // Closes the GameState::BeginRender made in Render.
    GameState::EndRender();
}

// The factory's clones come from the copy constructor, which takes nothing from its source, so a
// new state starts empty and registers its own listener.
VORTANE_AUTO_REGISTER(GameState, WorkoutState)
