// The workout state on a test stack and the virtual clock: the light
// camera's fit worked out by hand, the shot's lens, a state without a
// definition (finished at once, one "WorkoutFinished" even after a restart,
// the clear colour, the shortcuts after Exit, game elements joining and
// leaving through casts), and the demo disc's workout restarted by the
// script's message on the running sound clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>
#include <string>

#include "base/core/MessageServer.h"
#include "base/core/Variant.h"
#include "base/files/FileSystem.h"
#include "base/math/AxisAlignedBox.h"
#include "base/scripting/ScriptManager.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/threads/CriticalSection.h"
#include "effects/OceanShader.h"
#include "effects/ShadowCaster.h"
#include "effects/WaterShader.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderDevice.h"
#include "engine/elements/GameElement.h"
#include "engine/elements/GameElementBin.h"
#include "engine/elements/GameElementBinBase.h"
#include "engine/elements/GameElementContainer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/Render2D.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderView.h"
#include "engine/textures/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/events/EventMgr.h"
#include "game/events/IEventListener.h"
#include "game/states/MainMenuState.h"
#include "game/script/ScriptFunctions.h"
#include "game/states/WorkoutState.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderTime.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/Main.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/events/Evt_Workout_Finished.h"
#include "workout/running/Workout.h"
#include "workout/running/WorkoutCamera.h"
#include "workout/scene/Kelvaro.h"

// An element that counts its updates; its bin is made by name, so the class
// lives outside the anonymous namespace.
struct WorkoutStateCountingElement : GameElement {
    void Render(RendererInterface*) const override {}
    void Queue() override {}
    void Update(float) override { ++updates; }
    int updates = 0;
};

// Counts what the bins queue for drawing.
struct WorkoutStateSpyRenderer : ImmediateRenderer {
    void Queue(RenderObject* object) override { queued.push_back(object); }
    std::vector<RenderObject*> queued;
};
GAME_ELEMENT_BIN_REGISTER(WorkoutStateCountingElement)

namespace {

TEST(WorkoutStateLensTest, OnlyARealLensChangesTheFieldOfView) {
    struct Row {
        float Focal, ShotFov, Expected;
    };
    const float film = 24.0f;
    const Row rows[] = {
        {1.0f, 1.0f, 0.7853982f},  // exactly 1: the camera keeps its own
        {0.5f, 2.0f, 0.7853982f},
        {35.0f, 2.0f * std::atan(film / 70.0f), 0.6606f},
        {1.0001f, 1.2f, 1.2f},
    };
    for (const Row& row : rows) {
        PerspectiveCamera camera;
        WorkoutState::ApplyShotLens(camera, row.Focal, row.ShotFov);
        EXPECT_NEAR(row.Expected, camera.fieldOfView, 1e-4f) << row.Focal;
    }
}

AxisAlignedBox Box(Vector3 min, Vector3 max) {
    AxisAlignedBox box;
    box.min = min;
    box.max = max;
    return box;
}

// Cameras need the render device.
class WorkoutStateShadowTest : public devicetest::DeviceTest {};

TEST_F(WorkoutStateShadowTest, LightCameraFitsTheBoxWithAFivePercentMargin) {
    const float s = std::sqrt(0.5f);
    struct Row {
        Vector3 Light;
        Vector3 Min, Max;
        float Half;
        Vector3 Eye;
    };
    const Row rows[] = {
        // From the side: 20 deep, 100 tall; the larger half is 50.
        {Vector3(1, 0, 0), Vector3(-10, 0, -10), Vector3(10, 100, 10), 52.5f, Vector3(-500, 50, 0)},
        // Down at 45 degrees onto a cube of 20: the diagonal's half, 10 * sqrt 2.
        {Vector3(s, -s, 0), Vector3(-10, -10, -10), Vector3(10, 10, 10), 1.05f * 10.0f * std::sqrt(2.0f),
         Vector3(-500 * s, 500 * s, 0)},
    };
    for (const Row& row : rows) {
        OrthogonalCamera camera;
        ASSERT_TRUE(WorkoutState::FitShadowCamera(camera, row.Light, Box(row.Min, row.Max), 0.0f));
        EXPECT_NEAR(row.Half, camera.right, 1e-3f);
        EXPECT_NEAR(-row.Half, camera.left, 1e-3f);
        EXPECT_NEAR(row.Half, camera.top, 1e-3f);
        EXPECT_NEAR(-row.Half, camera.bottom, 1e-3f);
        const Vector3 eye = camera.GetTransformation().GetTranslation();
        EXPECT_NEAR(row.Eye.x, eye.x, 1e-2f);
        EXPECT_NEAR(row.Eye.y, eye.y, 1e-2f);
        EXPECT_NEAR(row.Eye.z, eye.z, 1e-2f);
    }
}

TEST_F(WorkoutStateShadowTest, NoViewOrNoBoxLeavesTheCameraAlone) {
    struct Row {
        const char* Why;
        Vector3 Light;
        AxisAlignedBox Box;
    };
    const Row rows[] = {
        {"straight down", Vector3(0, -1, 0), Box(Vector3(-1, 0, -1), Vector3(1, 2, 1))},
        {"straight up", Vector3(0, 1, 0), Box(Vector3(-1, 0, -1), Vector3(1, 2, 1))},
        {"empty box", Vector3(1, 0, 0), AxisAlignedBox()},
        {"zero box", Vector3(1, 0, 0), Box(Vector3(1, 2, 3), Vector3(1, 2, 3))},
    };
    for (const Row& row : rows) {
        OrthogonalCamera camera;
        camera.left = -192.0f;
        camera.right = 192.0f;
        EXPECT_FALSE(WorkoutState::FitShadowCamera(camera, row.Light, row.Box, 0.0f)) << row.Why;
        EXPECT_EQ(-192.0f, camera.left) << row.Why;
        EXPECT_EQ(192.0f, camera.right) << row.Why;
    }
}

struct FinishedCounter : IEventListener {
    bool HandleEvent(const IEvent&) override {
        ++heard;
        return false;
    }
    int heard = 0;
};

class WorkoutStateTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // No disc, whatever root earlier tests left: a disc's WorkoutState cast
        // would make textures on the Loader, under the device lock this
        // fixture holds while PushWorkout waits for it.
        outerRoot = DVDGetRoot();
        std::filesystem::create_directories(noDisc);
        DVDSetRoot(noDisc.c_str());
        ShaderManager::Instance()->Init();
        Render2D::Init();
        Render3D::Init();
        ShadowCaster::InitRenderTargets();
        RenderEngine::Instance()->renderViews.push_back(&view);
        RenderEngine::Instance()->currentViewIndex = 0;
        FileSystem* files = FileSystem::Instance();
        files->Init();
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
        ScriptManager::Instance()->Init();
        CastManager::Instance()->Init();
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
        EventMgr::Instance()->RegisterListener(&finished, Evt_Workout_Finished::ms_Type);
        BANANA_IN_WORKOUT_STATE = false;
    }
    void TearDown() override {
        stack.Clear();
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        EventMgr::Instance()->UnRegisterListener(&finished, Evt_Workout_Finished::ms_Type);
        CastManager::Instance()->Exit();
        ScriptManager::Instance()->Exit();
        WorkoutManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        BANANA_IN_WORKOUT_STATE = false;
        RenderEngine::Instance()->renderViews.clear();
        ShadowCaster::ExitRenderTargets();
        Render3D::Exit();
        Render2D::Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DVDSetRoot(outerRoot.c_str());
        std::filesystem::remove_all(noDisc);
        DeviceTest::TearDown();
    }
    // Frames until the workout state is on the stack.
    WorkoutState* PushWorkout(const char* param) {
        auto* parameters = new GameStateParameters("WorkoutState");
        if (param != nullptr) parameters->AddParameter("param", param);
        const GameState* before = stack.GetTop();
        stack.Push(parameters);
        for (int i = 0; i < 50 && stack.GetTop() == before; ++i) {
            stack.Update(1.0f / 60.0f);
            stack.WaitForLoader();
        }
        return dynamic_cast<WorkoutState*>(stack.GetTop());
    }
    void Frame() {
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        stack.Update(1.0f / 60.0f);
        stack.UpdateStates(1.0f / 60.0f);
    }

    RenderView view;
    GameStateStack stack;
    FinishedCounter finished;
    const std::string noDisc = testing::TempDir() + "workout_state_no_disc";
    std::string outerRoot;
};

TEST_F(WorkoutStateTest, WithoutDefinitionItFinishesAtOnceAndSignalsOnlyOnce) {
    WorkoutState* state = PushWorkout(nullptr);
    ASSERT_NE(nullptr, state);
    EXPECT_TRUE(BANANA_IN_WORKOUT_STATE);
    EXPECT_EQ(nullptr, state->GetKelvaro());
    EXPECT_EQ(nullptr, state->GetWorkoutInfo());
    EXPECT_FALSE(state->IsStarted());
    EXPECT_FLOAT_EQ(10.0f, state->GetCamera3d()->nearZ);
    EXPECT_FLOAT_EQ(100000.0f, state->GetCamera3d()->farZ);
    EXPECT_FLOAT_EQ(-192.0f, state->GetShadowCamera()->left);

    Frame();
    EXPECT_TRUE(state->IsStarted());
    EXPECT_TRUE(state->IsFinishSignalled());
    Frame();
    EXPECT_EQ(1, finished.heard);
    // A restart after the end queues nothing more.
    MessageServer* server = MessageServer::Instance();
    server->SendMessage(nullptr, server->GetMessageId("WorkoutState/restart workout"), Variant());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(1, finished.heard);
}

TEST_F(WorkoutStateTest, ClearsToItsBlueAndDrawsTheEmptyScene) {
    WorkoutState* state = PushWorkout(nullptr);
    ASSERT_NE(nullptr, state);
    Frame();
    stack.Render();
    const GXColor pixel = GXHostReadEfbColor(320, 240);
    EXPECT_EQ(6, pixel.r);
    EXPECT_EQ(45, pixel.g);
    EXPECT_EQ(75, pixel.b);
    stack.PrePresent();
}

// The water and ocean shaders place their reflection by the camera the state
// hands them; the camera is deleted with the state.
TEST_F(WorkoutStateTest, TheSurfaceShadersForgetTheCameraWhenTheStateGoes) {
    WorkoutState* state = PushWorkout(nullptr);
    ASSERT_NE(nullptr, state);
    Frame();
    stack.Render();
    EXPECT_EQ(state->GetCamera3d(), WaterShader::GetPerspectiveCamera());
    EXPECT_EQ(state->GetCamera3d(), OceanShader::GetPerspectiveCamera());
    stack.Clear();
    EXPECT_EQ(nullptr, WaterShader::GetPerspectiveCamera());
    EXPECT_EQ(nullptr, OceanShader::GetPerspectiveCamera());
}

TEST_F(WorkoutStateTest, ElementsJoinAndLeaveThroughAnyCast) {
    WorkoutState* state = PushWorkout(nullptr);
    ASSERT_NE(nullptr, state);
    CastTree* tree = CastManager::Instance()->GetCastTree();
    Cast* other = tree->CreateCast(String("Elsewhere"), CastType(0));
    ASSERT_NE(nullptr, other);
    WorkoutStateCountingElement element;
    WorkoutStateSpyRenderer spy;
    RendererInterface* before = Renderer::activeRenderer;
    Renderer::activeRenderer = &spy;
    other->AddMember(&element, CastType(0));
    ASSERT_EQ(1u, state->GetElementContainer()->GetBins().size());
    Frame();
    Frame();
    EXPECT_EQ(2, element.updates);
    stack.Render();
    EXPECT_EQ(1, std::count(spy.queued.begin(), spy.queued.end(), &element));
    other->RemoveMember(&element);
    Frame();
    stack.Render();
    Renderer::activeRenderer = before;
    EXPECT_EQ(2, element.updates);
    EXPECT_EQ(1, std::count(spy.queued.begin(), spy.queued.end(), &element));
    // The camera manager is no game element and never joins.
    for (GameElementBinBase* bin : state->GetElementContainer()->GetBins()) {
        EXPECT_FALSE(bin->Contains(&element));
    }
    tree->DestroyCast(String("Elsewhere"));
}

// A state script may push a second workout state while one runs, then pop
// the first: the two share the cast "WorkoutState", the second takes over the
// elements in it, and the cast lives until the last of them leaves.
TEST_F(WorkoutStateTest, TwoWorkoutStatesShareTheCastUntilTheLastLeaves) {
    WorkoutState* first = PushWorkout(nullptr);
    ASSERT_NE(nullptr, first);
    Cast* cast = first->GetCast();
    ASSERT_NE(nullptr, cast);
    WorkoutStateCountingElement element;
    cast->AddMember(&element, CastType(0));
    WorkoutState* second = PushWorkout(nullptr);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(first, second);
    EXPECT_EQ(cast, second->GetCast());
    stack.Pop(first);
    Frame();  // the first leaves; the second's bins update the element
    ASSERT_EQ(1u, stack.GetStates().size());
    CastTree* tree = CastManager::Instance()->GetCastTree();
    EXPECT_EQ(cast, tree->GetCast(String("WorkoutState")));
    const int updates = element.updates;
    Frame();
    EXPECT_EQ(updates + 1, element.updates);
    cast->RemoveMember(&element);
    stack.Clear();
    EXPECT_EQ(nullptr, tree->GetCast(String("WorkoutState")));
}

TEST_F(WorkoutStateTest, ExitDropsCameraAndAnimationShortcutsButKeepsTheCastPath) {
    FileSystem* files = FileSystem::Instance();
    WorkoutState* state = PushWorkout(nullptr);
    ASSERT_NE(nullptr, state);
    EXPECT_STREQ("wii/Cameras", files->DecodePath(String("[CAM]")).c_str());
    EXPECT_STREQ("wii/Animations", files->DecodePath(String("[ANIM]")).c_str());
    ASSERT_NE(nullptr, state->GetCast());
    EXPECT_STREQ("[CASTP]/WorkoutState", state->GetCast()->GetFilename().c_str());
    Frame();
    stack.Clear();
    EXPECT_STREQ("[CAM]", files->DecodePath(String("[CAM]")).c_str());
    EXPECT_STREQ("[ANIM]", files->DecodePath(String("[ANIM]")).c_str());
    EXPECT_STREQ("/Common/TestData", files->DecodePath(String("[CASTP]")).c_str());
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("WorkoutState")));
}

// The demo disc's workout on a running sound system whose clock follows the
// Sonder counter the test moves.
class WorkoutStateRestartTest : public WorkoutStateTest {
protected:
    void SetUp() override {
        WorkoutStateTest::SetUp();
        previousRoot = DVDGetRoot();
        const std::string disc = std::string(HALC_BINARY_DIR) + "/disc";
        DVDSetRoot(disc.c_str());
        At(0);
        workouttest::StartSound(disc);
        WorkoutManager::Instance()->Init();
        TextureManager::Instance()->Init();  // the level's textures: missing ones take its stand-in
    }
    void TearDown() override {
        stack.Clear();  // Exit stops the workout's sound: before the sound system goes
        TextureManager::Instance()->Exit();
        workouttest::StopSound();
        DVDSetRoot(previousRoot.c_str());
        WorkoutStateTest::TearDown();
    }
    static void At(unsigned ms) { SDR_set_ms_count(kCounterAtStart + ms); }
    static constexpr unsigned kCounterAtStart = 5000;
    std::string previousRoot;
};

// Mid-workout, the script's restart sends the state's message: the sound is
// prepared again as a restart and its clock starts over at once, and the
// same workout goes back to its first step and shot and runs on from 0.
TEST_F(WorkoutStateRestartTest, TheScriptsRestartStartsSoundAndWorkoutOverMidRun) {
    // The Loader makes the cast's textures under the device's lock, which
    // the fixture holds as the frame would.
    CriticalSection& device = RenderDevice::Instance()->GetCriticalSection();
    device.Unlock();
    WorkoutState* state = PushWorkout("demo_workout");
    device.Lock();
    ASSERT_NE(nullptr, state);
    ASSERT_NE(nullptr, state->GetKelvaro());
    Workout* workout = state->GetKelvaro()->GetWorkout();
    ASSERT_NE(nullptr, workout);
    ASSERT_FALSE(workout->GetCameras().empty());
    const CSound::SWorkout& sound = CSound::Main::s_pMI.load()->GetWorkout();
    EXPECT_FALSE(sound.restarted);
    const float tempo = workout->GetTempo();
    At(0);
    Frame();  // starts the workout: the clock's 0 is here
    At(12000);
    Frame();
    ASSERT_NEAR(12.0f, workout->GetTime(), 1e-3f);
    ASSERT_GT(workout->GetExerciseIndex(), 0u);
    ASSERT_EQ(12000u, CSound::Main::WorkoutGetCurrentMs());

    LuaRestartWorkout();
    EXPECT_TRUE(sound.restarted);
    EXPECT_TRUE(CSound::Main::IsWorkoutRunning());
    EXPECT_EQ(0u, CSound::Main::WorkoutGetCurrentMs());
    EXPECT_EQ(workout, state->GetKelvaro()->GetWorkout());
    EXPECT_FLOAT_EQ(0.0f, workout->GetTime());
    EXPECT_EQ(0u, workout->GetExerciseIndex());
    EXPECT_EQ(0, workout->GetCameraIndex());
    EXPECT_FLOAT_EQ(tempo, workout->GetTempo());

    At(12500);
    Frame();
    EXPECT_NEAR(0.5f, workout->GetTime(), 1e-3f);
    EXPECT_EQ(0u, workout->GetExerciseIndex());
    EXPECT_FALSE(state->IsFinishSignalled());
    EXPECT_EQ(0, finished.heard);
}

// The state listens from its creation, while the Loader still makes its
// definition, workout and sound: the script's restart heard before the
// state is on the stack does nothing; once it is there, it restarts.
TEST_F(WorkoutStateRestartTest, ARestartHeardBeforeTheStateJoinsTheStackDoesNothing) {
    CriticalSection& device = RenderDevice::Instance()->GetCriticalSection();
    device.Unlock();
    auto* parameters = new GameStateParameters("WorkoutState");
    parameters->AddParameter("param", "demo_workout");
    stack.Push(parameters);
    stack.Update(1.0f / 60.0f);  // created; InitAsync handed to the Loader
    stack.WaitForLoader();
    device.Lock();
    auto* pending = dynamic_cast<WorkoutState*>(stack.GetPendingState());
    ASSERT_NE(nullptr, pending);
    ASSERT_NE(nullptr, pending->GetWorkoutInfo());
    const CSound::SWorkout& sound = CSound::Main::s_pMI.load()->GetWorkout();
    ASSERT_FALSE(sound.restarted);

    LuaRestartWorkout();
    EXPECT_FALSE(sound.restarted);
    EXPECT_FALSE(CSound::Main::IsWorkoutRunning());

    stack.Update(1.0f / 60.0f);  // on the stack
    ASSERT_EQ(pending, stack.GetTop());
    LuaRestartWorkout();
    EXPECT_TRUE(sound.restarted);
    EXPECT_TRUE(CSound::Main::IsWorkoutRunning());
}

}  // namespace
