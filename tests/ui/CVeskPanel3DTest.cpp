// A 3D panel's camera follows the "panel_joint" bone of its model through
// its animation, brought from the file's axes to the game's.
#include "ui/CVeskPanel3D.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animation_format/MarrowExports.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "base/files/FileSystem.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/camera/AnimatedCameraController.h"
#include "platform/dvd/DVD.h"
#include "ui/CBackBufferBlur.h"
#include "ui/CMain.h"
#include "ui/CVeskPanel2DModal.h"
#include "ui/ScriptInterface.h"
#include "workout/data/LocaInfo.h"

namespace {

const char* const kRig = R"(<marrow>
  <skeleton name="PanelRig"><bone name="root"/><bone name="panel_joint" parent="root"/></skeleton>
  <model name="PanelRig" skeleton="PanelRig"/>
</marrow>)";

const char* const kNoJoint = R"(<marrow>
  <skeleton name="PanelRig"><bone name="root"/><bone name="other" parent="root"/></skeleton>
  <model name="PanelRig" skeleton="PanelRig"/>
</marrow>)";

// In metres: the joint travels (0, 0, 0) -> (1, 0.5, -2) over 2 s.
const char* const kSwing = R"(<marrow>
  <animation name="swing" duration="2">
    <group name="PanelRig"><track bone="panel_joint">
      <key time="0" position="0 0 0"/><key time="2" position="1 0.5 -2"/>
    </track></group>
  </animation>
</marrow>)";

// The file's axes are the game's but its unit is the metre: the game's
// centimetres are 100 of them.
std::vector<u8> Written(const char* description, bool metres) {
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(description, &error);
    EXPECT_TRUE(tree) << error;
    std::vector<u8> bytes;
    if (!tree) return bytes;
    if (metres) {
        auto* art = static_cast<marrow::art_tool_info*>(tree->Builder.New(marrow::ArtToolInfoType));
        art->UnitsPerMeter = 1.0f;
        art->RightVector[0] = 1.0f;
        art->UpVector[1] = 1.0f;
        art->BackVector[2] = -1.0f;
        static_cast<marrow_file_info*>(tree->Root.Object)->ArtToolInfo = art;
    }
    EXPECT_TRUE(marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) << error;
    return bytes;
}

class Panel3DCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarrowUtil::Init();
        MarrowSetDefaultFileReaderOpenCallback(&Marrow::ReaderOpen);
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("panel3d-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "ui");
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        Write("ui/rig.mrw", Written(kRig, false));
        Write("ui/nojoint.mrw", Written(kNoJoint, false));
        Write("ui/swing.mrw", Written(kSwing, true));
    }
    void TearDown() override {
        EXPECT_EQ(0u, MarrowResourceManager::Instance()->GetFileCount()) << "a file was left registered";
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& name, const std::vector<u8>& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::filesystem::path root;
};

void ExpectNear(const Vector3& expected, const Vector3& actual, const char* what) {
    EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-3f) << what;
}

TEST_F(Panel3DCameraTest, TheCameraFollowsThePanelJointInCentimetres) {
    CVesk::CVeskPanel3D panel(1, nullptr, nullptr);
    EXPECT_EQ(panel.GetCameraController(), nullptr);
    panel.SetAnimation(String("/ui/rig.mrw"), String("/ui/swing.mrw"));
    ASSERT_NE(panel.GetCameraController(), nullptr);
    EXPECT_EQ(2u, MarrowResourceManager::Instance()->GetFileCount()) << "the controller holds both files";
    // Each update shows the clock as it stood, then advances it.
    panel.Update(1.0f);
    panel.Update(1.0f);
    ExpectNear(Vector3(50.0f, 25.0f, -100.0f), panel.GetCameraController()->GetTransformation().GetTranslation(),
               "1 s: halfway, metres to centimetres");
    panel.Update(0.0f);
    ExpectNear(Vector3(100.0f, 50.0f, -200.0f), panel.GetCameraController()->GetTransformation().GetTranslation(),
               "2 s: the last key");
}

TEST_F(Panel3DCameraTest, NoCameraWithoutFilesOrTheJoint) {
    struct Case {
        const char* model;
        const char* animation;
        const char* why;
    };
    const Case cases[] = {
        {"/ui/missing.mrw", "/ui/swing.mrw", "no model file"},
        {"/ui/nojoint.mrw", "/ui/swing.mrw", "no panel_joint bone"},
        {"/ui/rig.mrw", "/ui/missing.mrw", "no animation file"},
        {"/ui/swing.mrw", "/ui/swing.mrw", "no model in the model file"},
        {"/ui/rig.mrw", "/ui/rig.mrw", "no animation in the animation file"},
    };
    for (const Case& c : cases) {
        CVesk::CVeskPanel3D panel(1, nullptr, nullptr);
        panel.SetAnimation(String(c.model), String(c.animation));
        EXPECT_EQ(panel.GetCameraController(), nullptr) << c.why;
        panel.Update(0.5f);  // no controller: the base update alone
        EXPECT_EQ(0u, MarrowResourceManager::Instance()->GetFileCount()) << c.why << ": references dropped";
    }
}

// Real panels made by the host through the natives, as the storage dialog
// and the 3D menus make them: a modal panel over the host's shared blur and
// a 3D panel with its model and animation.
class RealPanelsTest : public Panel3DCameraTest {
protected:
    void SetUp() override {
        Panel3DCameraTest::SetUp();
        CVesk::CMain::Instance()->Init(loca);
    }
    void TearDown() override {
        CVesk::CMain::Instance()->Exit();
        Panel3DCameraTest::TearDown();
    }
    CData::LocaInfo loca;
};

TEST_F(RealPanelsTest, AModalPanelFadesTheHostsBlurWhileListeningAndA3DPanelIsPlacedAndAnimated) {
    using SI = CVesk::ScriptInterface;
    CVesk::CMain* host = CVesk::CMain::Instance();
    const int modal = SI::Create2DFlashPanelModal("/ui/", "dialog.zwk");
    const int placed = SI::Create3DFlashPanel("/ui/", "board.zwk", "/ui/rig.mrw", "/ui/swing.mrw");
    auto* dialog = dynamic_cast<CVesk::CVeskPanel2DModal*>(host->GetPanelByID(std::uint32_t(modal)));
    auto* board = dynamic_cast<CVesk::CVeskPanel3D*>(host->GetPanelByID(std::uint32_t(placed)));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->GetCameraController(), nullptr) << "the model and animation reach the panel";
    SI::InitFlashPanelSync(modal);
    SI::InitFlashPanelSync(placed);
    ASSERT_TRUE(SI::PanelReady(modal));
    ASSERT_TRUE(SI::PanelReady(placed));

    // The modal panel darkens the host's blur and fades it in and out, but
    // the fade only runs while the panel listens.
    CVesk::CBackBufferBlur* blur = host->GetBlur();
    ASSERT_NE(blur, nullptr);
    EXPECT_FLOAT_EQ(Color(0, 0, 0, 180).a, blur->tint.a);
    SI::StartFadeInEffect(modal);
    EXPECT_TRUE(blur->fadingIn);
    host->Update(0.1f);
    EXPECT_FLOAT_EQ(0.0f, blur->fadeTime) << "not listening: the blur stands";
    SI::ListenToEvents(modal, true);
    host->Update(0.1f);
    EXPECT_FLOAT_EQ(0.1f, blur->fadeTime);
    host->Update(0.2f);
    EXPECT_FLOAT_EQ(1.0f, blur->GetAlpha());
    SI::StartFadeOutEffect(modal);
    EXPECT_FALSE(blur->fadingIn);
    host->Update(0.05f);
    EXPECT_FLOAT_EQ(0.2f, blur->fadeTime);
    SI::ListenToEvents(modal, false);
    host->Update(0.05f);
    EXPECT_FLOAT_EQ(0.2f, blur->fadeTime);
    SI::StartFadeInEffect(modal);  // again: from nothing
    EXPECT_TRUE(blur->fadingIn);
    EXPECT_FLOAT_EQ(0.0f, blur->fadeTime);
    EXPECT_FLOAT_EQ(0.0f, blur->GetAlpha());

    // The 3D panel: placed and turned by the natives; the host's update runs
    // its camera along the joint (0.5 s above, then 1.5 s: the last key).
    SI::SetFlashPanelOffset(placed, 10.0f, -20.0f, 30.0f);
    SI::SetFlashPanelRotation(placed, 45.0f);
    EXPECT_EQ(Vector3(10.0f, -20.0f, 30.0f), board->offset);
    EXPECT_FLOAT_EQ(45.0f, board->rotation);
    host->Update(1.5f);
    host->Update(0.0f);
    ExpectNear(Vector3(100.0f, 50.0f, -200.0f), board->GetCameraController()->GetTransformation().GetTranslation(),
               "2 s: the last key");
    // Offset and rotation on the modal panel touch nothing.
    SI::SetFlashPanelOffset(modal, 1.0f, 2.0f, 3.0f);
    SI::SetFlashPanelRotation(modal, 90.0f);
    EXPECT_EQ(Vector3(10.0f, -20.0f, 30.0f), board->offset);
}

}  // namespace
