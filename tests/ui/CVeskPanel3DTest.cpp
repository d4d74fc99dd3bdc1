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

}  // namespace
