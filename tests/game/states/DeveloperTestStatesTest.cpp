// The five developer screens on a test stack: made by name, never finishing,
// the shortcuts they leave behind, their clears; the shader screen without
// its files and, on the demo disc, its three passes on the GX recording; the
// content index loaded from the disc's test folder; the camera screen's
// frame quad at (50, 10).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/input/InputMapperDefault.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/DirectionalLight.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/ViewPort.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/Render2D.h"
#include "engine/render/Render3D.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "game/GameEnvironment.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/states/DlcTestState.h"
#include "game/states/GuiTestState.h"
#include "game/states/ShaderTestState.h"
#include "game/states/TestState.h"
#include "game/states/UsbCameraTestState.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/nand/NAND.h"
#include "platform/usbcam/CAM.h"
#include "platform/wpad/WPADHost.h"
#include "profile/DlcManager.h"
#include "profile/ProfileStorage.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/TestFolder.h"
#include "workout/camera/UsbCamera.h"
#include "workout/scene/Kelvaro.h"

namespace {

// Each name serves twice: it is what the stack is asked to make, and what the state made must
// answer from GetName.
const char* const kDeveloperStates[] = {"DlcTestState", "GuiTestState", "ShaderTestState", "TestState",
                                        "UsbCameraTestState"};

// A disc of the test's own (empty unless a test writes to it) or the demo
// disc, a flash folder of the test's own, and the engine services the
// screens draw with.
class DeveloperStatesTest : public devicetest::DeviceTest {
protected:
    // The disc and flash roots are set before the file system and the managers start, so that
    // these find the test's own folders. The profile storage and the content manager are dropped
    // first, so that nothing from an earlier test carries over.
    void SetUp() override {
        DeviceTest::SetUp();
        previousRoot = DVDGetRoot();
        std::filesystem::create_directories(folder.Root() / "disc");
        DVDSetRoot(DiscRoot().c_str());
        NANDHostReset();
        NANDHostSetRoot(folder.Path("nand").c_str());
        ProfileStorage::AtExit();
        DlcManager::AtExit();
        FileSystem::Instance()->Init();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
        MaterialShaderAssembly::Init();
        Marrow::Init();
        MarrowUtil::Init();
        Render2D::Init();
        Render3D::Init();
        // The engine keeps the address of a member of this fixture, so TearDown has to empty the
        // list before the fixture is destroyed.
        RenderEngine::Instance()->renderViews.push_back(&view);
        RenderEngine::Instance()->currentViewIndex = 0;
        environment.Init();
        CastManager::Instance()->Init();
        // No camera unless a test attaches one; none found, none enabled.
        ResetCamera();
    }
    // Undoes SetUp from the end backwards. The stack goes first, because the states' Exit still
    // needs the services: it takes shortcuts out of the file system and casts out of the cast
    // tree.
    void TearDown() override {
        stack.Clear();
        ResetCamera();
        CastManager::Instance()->Exit();
        environment.Exit();
        RenderEngine::Instance()->renderViews.clear();
        Render3D::Exit();
        Render2D::Exit();
        MarrowUtil::Exit();
        Marrow::Exit();
        MaterialShaderAssembly::Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        TextureManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        DlcManager::AtExit();
        ProfileStorage::AtExit();
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        DVDSetRoot(previousRoot.c_str());
        DeviceTest::TearDown();
    }
    // Called from SetUp and not from a constructor, so a derived fixture's override is the one
    // that counts.
    virtual std::string DiscRoot() const { return folder.Path("disc"); }
    // Looks at the instance pointer itself, so that Exit runs only on a camera that exists. It is
    // static so that the local guard struct in the button test can call it from its destructor
    // without a fixture object.
    static void ResetCamera() {
        if (UsbCamera::instance.load() != nullptr) UsbCamera::Instance()->Exit();
        UsbCamera::AtExit();
        CAMHostReset();
    }

    // Makes a state by name and returns it once it is on top, or null if 50 rounds of updating and
    // waiting for the loader were not enough. The stack must be empty beforehand: with a state
    // already on top the loop ends at once and that old state is returned. Hence the Clear between
    // two pushes.
    GameState* Push(const char* name) {
        stack.Push(new GameStateParameters(name));
        for (int i = 0; i < 50 && stack.GetTop() == nullptr; ++i) {
            stack.Update(1.0f / 60.0f);
            stack.WaitForLoader();
        }
        return stack.GetTop();
    }
    // One game frame of 1/60 s: the stack's own changes first, then the states on it, then the
    // drawing.
    void Frame() {
        stack.Update(1.0f / 60.0f);
        stack.UpdateStates(1.0f / 60.0f);
        stack.Render();
    }
    // A shortcut that is not registered comes back as it was, "[GTP]" as "[GTP]"; the exit test
    // tells dropped shortcuts by this. The result is copied into a std::string before the
    // temporary String goes away.
    static std::string Decoded(const char* shortcut) {
        return FileSystem::Instance()->DecodePath(String(shortcut)).c_str();
    }
    static GXColor Pixel(u32 x, u32 y) { return GXHostReadEfbColor(x, y); }

    TestFolder folder{"developer_states"};
    std::string previousRoot;
    GameEnvironment environment;
    RenderView view;
    GameStateStack stack;
};

TEST_F(DeveloperStatesTest, EachIsMadeByItsNameAndNeverFinishes) {
    for (const char* name : kDeveloperStates) {
        GameState* state = Push(name);
        ASSERT_NE(nullptr, state) << name;
        EXPECT_STREQ(name, state->GetName());
        // Five frames give a state that would finish or leave by itself the chance to do so; it
        // must still be the same object on top.
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(state, stack.GetTop()) << name;
        EXPECT_FALSE(state->IsFinished()) << name;
        stack.Clear();
        EXPECT_EQ(nullptr, stack.GetTop());
    }
}

TEST_F(DeveloperStatesTest, ExitDropsTheirShortcutsButStpAndAp) {
    struct Row {
        const char* name;
        // Shortcuts that must stand for a path while the state is on the stack and for nothing
        // after it has left.
        std::vector<const char*> gone;
        // Shortcuts that outlive the state, each with the path it must still decode to.
        std::vector<std::pair<const char*, const char*>> kept;
    };
    const Row rows[] = {
        {"GuiTestState", {"[GTP]"}, {{"[STP]", "/common/TestData/Scripts"}}},
        {"TestState",
         {"[CASTP]", "[SMP]", "[SMTP]", "[AMP]", "[AMTP]"},
         {{"[AP]", "/Common/TestData/AnimatedModels"}}},
        {"ShaderTestState", {"[CASTP]", "[SMP]"}, {}},
    };
    for (const Row& row : rows) {
        ASSERT_NE(nullptr, Push(row.name)) << row.name;
        // Checked while the state is alive too: a shortcut that was never registered would pass
        // the check after Clear without proving anything. A char pointer against a std::string
        // compares the text.
        for (const char* shortcut : row.gone) EXPECT_NE(shortcut, Decoded(shortcut)) << row.name << " " << shortcut;
        Frame();
        stack.Clear();
        for (const char* shortcut : row.gone) EXPECT_EQ(shortcut, Decoded(shortcut)) << row.name << " " << shortcut;
        for (const auto& [shortcut, path] : row.kept) EXPECT_EQ(path, Decoded(shortcut)) << row.name;
    }
    // The casts named after the two states must have left the tree with them.
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("TestState")));
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("ShaderTestState")));
}

// The whole screen, the rows a letterbox would blacken included.
TEST_F(DeveloperStatesTest, TheIndexAndSceneScreensClearToGreyEdgeToEdge) {
    for (const char* name : {"DlcTestState", "TestState"}) {
        ASSERT_NE(nullptr, Push(name));
        Frame();
        // The centre, and three points near the top and bottom edges, where bars would show 0
        // instead of 128. Only the first pair spells out its type; the braces after it take theirs
        // from it.
        for (const auto& [x, y] : {std::pair<u32, u32>{320, 240}, {320, 4}, {4, 4}, {320, 420}}) {
            const GXColor pixel = Pixel(x, y);
            EXPECT_EQ(128, pixel.r) << name << " " << x << "," << y;
            EXPECT_EQ(128, pixel.g) << name << " " << x << "," << y;
            EXPECT_EQ(128, pixel.b) << name << " " << x << "," << y;
        }
        stack.Clear();
    }
}

// Runs on the fixture's empty disc, so no definitions can be found. The element must still be
// usable through several frames.
TEST_F(DeveloperStatesTest, TheSceneElementStaysEmptyWithoutDefinitions) {
    auto* state = dynamic_cast<TestState*>(Push("TestState"));
    ASSERT_NE(nullptr, state);
    ASSERT_NE(nullptr, state->GetSceneElement());
    // Initialised without definitions: no workout, but its (empty) level.
    EXPECT_EQ(nullptr, state->GetSceneElement()->GetWorkout());
    EXPECT_NE(nullptr, state->GetSceneElement()->GetLevel());
    EXPECT_FLOAT_EQ(-500.0f, state->GetSceneElement()->transformation.GetTranslation().z);
    // The element stands at z -500 and the camera ends up at z 250, so they are 750 apart along z,
    // well within this far plane.
    EXPECT_FLOAT_EQ(10000.0f, state->GetCamera3d()->farZ);
    // The camera gets its place from the controller during updates, so its position is read only
    // after some frames.
    for (int i = 0; i < 3; ++i) Frame();
    // The 3D camera follows the controller: at (0, 100, 250).
    const Vector3 eye = state->GetCamera3d()->GetTransformation().GetTranslation();
    EXPECT_FLOAT_EQ(100.0f, eye.y);
    EXPECT_FLOAT_EQ(250.0f, eye.z);
}

// On the empty disc nothing loads, so models, light, targets and normal map all stay unset, and a
// frame must get by without them.
TEST_F(DeveloperStatesTest, ShaderScreenWithoutItsFilesDrawsOnlyTheMainView) {
    auto* state = dynamic_cast<ShaderTestState*>(Push("ShaderTestState"));
    ASSERT_NE(nullptr, state);
    EXPECT_TRUE(state->GetModels().empty());
    EXPECT_TRUE(state->GetGroundModels().empty());
    EXPECT_EQ(nullptr, state->GetLight());
    EXPECT_EQ(nullptr, state->GetReflectionTarget());
    EXPECT_EQ(nullptr, state->GetRefractionTarget());
    EXPECT_EQ(nullptr, state->GetNormalTexture());
    EXPECT_FLOAT_EQ(0.02f, state->GetCamera3d()->nearZ);
    // Recording starts after the push, so the list holds the calls of this one frame and none from
    // the loading.
    GXHostStartRecording();
    Frame();
    GXHostStopRecording();
    const std::vector<std::string> calls = GXHostTakeRecording();
    // Depth compare 4 is GX_GREATER, which the water passes use. No such call means that neither
    // pass was drawn.
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "GXSetZMode(1, 4, 1)"));
    // Red and green at 128 without blue is the main view's own clear colour, seen here because
    // there is nothing to draw over it.
    const GXColor pixel = Pixel(320, 240);
    EXPECT_EQ(128, pixel.r);
    EXPECT_EQ(128, pixel.g);
    EXPECT_EQ(0, pixel.b);
    stack.Clear();  // Exit frees what exists (ASan)
}

TEST_F(DeveloperStatesTest, IndexScreenLoadsTheDiscTestFolderAndWritesTheIndex) {
    std::filesystem::create_directories(folder.Root() / "disc" / "common" / "TestData" / "DLC");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the push starts reading the folder. It describes one package, hence the count of 1
    // below.
    std::ofstream(folder.Path("disc/common/TestData/DLC/DLC.t.xml"))
        << "<Dlc ID=\"t\" name=\"T\" version=\"1\" content=\"data/\"/>";
    ASSERT_NE(nullptr, Push("DlcTestState"));
    EXPECT_EQ(1u, DlcManager::Instance()->GetNumDlcPackages());
    EXPECT_TRUE(DlcManager::Instance()->IsLoadingDone());
    // The index goes to the flash folder, not to the disc it was built from.
    EXPECT_TRUE(std::filesystem::exists(folder.Root() / "nand" / "DLCINDEX"));
}

TEST_F(DeveloperStatesTest, CameraScreenDrawsTheFrameQuadAtFiftyTenUnmirrored) {
    auto* state = dynamic_cast<UsbCameraTestState*>(Push("UsbCameraTestState"));
    ASSERT_NE(nullptr, state);
    Frame();
    // The quad alone on a 640 x 480 view of black, its stage replacing
    // each pixel by the frame texture (here the empty texture: no camera).
    RenderDevice* device = RenderDevice::Instance();
    ViewPort(0, 0, 640, 480, 0.0f, 1.0f).Bind();
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    OrthogonalCamera* camera = state->GetCamera2d();
    // These edges make one unit one pixel, with y growing downwards, so the quad's coordinates can
    // be compared directly with the pixels read back. Update follows so that the new edges are in
    // use for the draw.
    camera->left = 0.0f;
    camera->right = 640.0f;
    camera->top = 0.0f;
    camera->bottom = 480.0f;
    camera->Update(0.0f);
    // No lighting channel and one texture coordinate, passed through unchanged, so that nothing
    // but the texture decides the colour.
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    // Called directly and not through Frame, which would draw the rest of the screen and set up
    // its own view.
    state->DrawFrame(nullptr, nullptr);
    struct Row {
        u32 x, y;
        bool inside;
    };
    // The points lie in pairs just inside and just outside each edge: left between 48 and 51,
    // right between 368 and 371, top between 8 and 11, bottom between 248 and 251. That fits a 320
    // x 240 quad at (50, 10), which ends at (370, 250).
    const Row rows[] = {{51, 11, true},  {368, 11, true},  {51, 248, true}, {368, 248, true}, {200, 120, true},
                        {48, 120, false}, {371, 120, false}, {200, 8, false}, {200, 251, false}};
    for (const Row& row : rows) {
        const GXColor c = Pixel(row.x, row.y);
        // Inside, any colour but black will do; the test is about where the quad lies, not what it
        // shows.
        const bool black = c.r == 0 && c.g == 0 && c.b == 0;
        EXPECT_EQ(row.inside, !black) << row.x << "," << row.y;
    }
    // Without a camera the picture cannot be turned on; leaving the screen
    // keeps the camera as it was.
    EXPECT_FALSE(UsbCamera::Instance()->IsEnabled());
    stack.Clear();
    EXPECT_FALSE(UsbCamera::Instance()->IsEnabled());
}

// A camera on port 0 and the remote's buttons from a script: each press of
// 1 flips the picture, holding it does not, and leaving keeps it as it is.
TEST_F(DeveloperStatesTest, CameraScreenButtonOneTogglesThePictureAndLeavingKeepsIt) {
    // Sets up the camera and the input and puts both back in its destructor, so a failed ASSERT
    // that leaves the test early cleans up as well. In that case it runs before TearDown clears
    // the stack.
    struct CameraAndInput {
        CameraAndInput() {
            // The camera is attached before Init, so that the search has something to find on its
            // first pass.
            CAMHostAttach(0);
            UsbCamera::Instance()->Init();
            OSAdvanceVirtualTime(0);  // the search's first pass finds it
            InputController::AtExit();
            InputController::Instance()->RegisterInputMapper("default", new InputMapperDefault());
        }
        ~CameraAndInput() {
            ResetCamera();
            // The mapper made above is not deleted here: unregistering it does that, so it has to
            // happen while the controller still exists.
            InputController::Instance()->UnregisterInputMapper("default");
            InputController::AtExit();
            GamepadInputWii::AtExit();
            WPADHostReset();
        }
    } scope;
    ASSERT_TRUE(UsbCamera::Instance()->IsFound());
    ASSERT_NE(nullptr, Push("UsbCameraTestState"));
    EXPECT_TRUE(UsbCamera::Instance()->IsEnabled()) << "turned on by Init";
    std::string error;
    // The first number of each line is the update it applies to, the last column the buttons held.
    // Button 1 is down in 1 to 3, in 5 and in 7: three presses, the first of them held for three
    // updates.
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 none\n1 0 1\n2 0 1\n3 0 1\n4 0 none\n5 0 1\n6 0 none\n7 0 1\n8 0 none\n",
                                       &error))
        << error;
    GamepadInputWii::Instance()->Init();
    // Starts on, and the presses at 1, 5 and 7 turn it off, on and off. Frames 2 and 3 stay off
    // although the button is still down.
    const bool enabled[] = {true, false, false, false, false, true, true, false, false};
    for (size_t frame = 0; frame < std::size(enabled); ++frame) {
        // The remote is read before the frame, so a press shows its effect in the same round.
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        Frame();
        EXPECT_EQ(enabled[frame], UsbCamera::Instance()->IsEnabled()) << "frame " << frame;
    }
    // One more round with no button down, so that the press in the next script counts as a new
    // one.
    GamepadInputWii::Instance()->Update(1.0f / 60.0f);
    Frame();
    // The loop ended with the picture off. One more press turns it on, so that leaving is tried
    // with it on.
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 1\n1 0 none\n", &error)) << error;
    GamepadInputWii::Instance()->Init();
    GamepadInputWii::Instance()->Update(1.0f / 60.0f);
    Frame();
    ASSERT_TRUE(UsbCamera::Instance()->IsEnabled());
    stack.Clear();
    EXPECT_TRUE(UsbCamera::Instance()->IsEnabled()) << "leaving turned the picture off";
}

// The demo disc: the screens' files where their shortcuts put them.
class DeveloperStatesDemoDiscTest : public DeveloperStatesTest {
protected:
    // The active renderer is a global that now points to a member of this fixture. TearDown puts
    // the former one back before the fixture goes away.
    void SetUp() override {
        DeveloperStatesTest::SetUp();
        previousRenderer = Renderer::activeRenderer;
        Renderer::activeRenderer = &renderer;
    }
    void TearDown() override {
        Renderer::activeRenderer = previousRenderer;
        DeveloperStatesTest::TearDown();
    }
    std::string DiscRoot() const override { return std::string(HALC_BINARY_DIR) + "/disc"; }

    ImmediateRenderer renderer;
    RendererInterface* previousRenderer = nullptr;
};

// Checks first that everything came from the disc, then reads the order of the passes from one
// recorded frame, then that leaving takes it all away again.
TEST_F(DeveloperStatesDemoDiscTest, ShaderScreenDrawsItsThreePasses) {
    auto* state = dynamic_cast<ShaderTestState*>(Push("ShaderTestState"));
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(2u, state->GetModels().size());
    EXPECT_EQ(2u, state->GetGroundModels().size());
    ASSERT_NE(nullptr, state->GetReflectionTarget());
    ASSERT_NE(nullptr, state->GetRefractionTarget());
    ASSERT_NE(nullptr, state->GetNormalTexture());
    // A texture that is not null proves little, since a file that cannot be found may yield the
    // missing texture; the normal map must be another one.
    EXPECT_NE(TextureManager::Instance()->GetMissingTexture(), state->GetNormalTexture());
    ASSERT_NE(nullptr, state->GetLight());
    EXPECT_EQ(state->GetLight(), DirectionalLight::Get());
    EXPECT_NE(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("Level")));
    GXHostStartRecording();
    Frame();
    GXHostStopRecording();
    const std::vector<std::string> calls = GXHostTakeRecording();
    // The state's clears in order (the targets' own copies clear to zero):
    // grey at depth 0 for the reflection and the refraction, olive at the far
    // plane for the screen; no letterbox follows.
    std::vector<std::string> clears;
    // Starts at the end of the list, so that a missing screen clear still leaves a valid position
    // for the searches below.
    size_t screenClear = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        // rfind with position 0 tests whether the call begins with this text. The all-zero clears
        // belong to the targets' copies and are passed over.
        if (call.rfind("GXSetCopyClear(", 0) != 0 || call == "GXSetCopyClear({0 0 0 0}, 16777215)") continue;
        if (call == "GXSetCopyClear({128 128 0 255}, 16777215)") screenClear = i;
        clears.push_back(call);
    }
    // Depth 16777215 is 0xFFFFFF, the far end of the 24-bit range. The water passes clear to 0
    // instead because they keep the greater depth: against a far-plane clear no pixel could pass.
    const std::vector<std::string> expected = {
        "GXSetCopyClear({128 128 128 255}, 0)", "GXSetCopyClear({128 128 128 255}, 0)",
        "GXSetCopyClear({128 128 0 255}, 16777215)"};
    EXPECT_EQ(expected, clears);
    // Greater-than depth and front-face culling in the water passes only.
    const auto greater = std::find(calls.begin(), calls.end(), "GXSetZMode(1, 4, 1)");
    ASSERT_NE(calls.end(), greater);
    EXPECT_LT(size_t(greater - calls.begin()), screenClear);
    // Searches from the screen's clear onwards: the reversed compare must not leak into the main
    // view, where it would reject everything against the far plane.
    EXPECT_EQ(calls.end(), std::find(calls.begin() + std::ptrdiff_t(std::min(screenClear, calls.size())), calls.end(),
                                     "GXSetZMode(1, 4, 1)"));
    // Cull mode 1 is GX_CULL_FRONT; its first use must come before the screen's clear.
    const auto front = std::find(calls.begin(), calls.end(), "GXSetCullMode(1)");
    ASSERT_NE(calls.end(), front);
    EXPECT_LT(size_t(front - calls.begin()), screenClear);
    const GXColor pixel = Pixel(2, 2);
    EXPECT_EQ(128, pixel.r);
    EXPECT_EQ(128, pixel.g);
    EXPECT_EQ(0, pixel.b);
    state->Exit();  // as the stack's Clear does, before it deletes the state
    EXPECT_EQ(nullptr, state->GetReflectionTarget());
    // Clear deletes the state, so the pointer must not be used after this and only globals are
    // checked. It also calls Exit a second time, which the state has to bear.
    stack.Clear();
    EXPECT_EQ(nullptr, DirectionalLight::Get());
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("Level")));
}

// A second shader screen made before the first one left (a push before
// the pop): each keeps its own targets and normal map, and the first one's
// Exit frees only its own.
TEST_F(DeveloperStatesDemoDiscTest, ShaderScreenMadeBeforeTheLastOneLeftKeepsItsOwnTargets) {
    // Both live outside the stack, so the test calls Init and Exit itself and decides that their
    // lifetimes overlap.
    ShaderTestState first;
    ShaderTestState second;
    first.Init(nullptr);
    second.Init(nullptr);
    ASSERT_NE(nullptr, first.GetReflectionTarget());
    ASSERT_NE(nullptr, second.GetReflectionTarget());
    EXPECT_NE(first.GetReflectionTarget(), second.GetReflectionTarget());
    EXPECT_NE(first.GetRefractionTarget(), second.GetRefractionTarget());
    // Kept from before the first one's Exit, to show that the second still holds the very same
    // objects.
    RenderTarget* const reflection = second.GetReflectionTarget();
    RenderTarget* const refraction = second.GetRefractionTarget();
    TextureBase<TextureImpl>* const normal = second.GetNormalTexture();
    first.Exit();
    EXPECT_EQ(reflection, second.GetReflectionTarget());
    EXPECT_EQ(refraction, second.GetRefractionTarget());
    EXPECT_EQ(normal, second.GetNormalTexture());
    // Still its own to draw into and to free.
    reflection->BeginRender(0);
    reflection->EndRender();
    second.Exit();
    EXPECT_EQ(nullptr, second.GetReflectionTarget());
}

TEST_F(DeveloperStatesDemoDiscTest, GuiScreenFindsTheMockupPicture) {
    auto* state = dynamic_cast<GuiTestState*>(Push("GuiTestState"));
    ASSERT_NE(nullptr, state);
    ASSERT_NE(nullptr, state->GetMockupTexture());
    EXPECT_NE(TextureManager::Instance()->GetMissingTexture(), state->GetMockupTexture());
    EXPECT_TRUE(std::filesystem::is_directory(DiscRoot() + "/common/TestData/DLC"));
}

}  // namespace
