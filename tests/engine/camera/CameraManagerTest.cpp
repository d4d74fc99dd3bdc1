/*
 * Checks which controller CameraManager answers with after a mode switch, a scan or a load, and
 * how updates and positions reach the free-fly and orbiting controllers. The fixture installs
 * scripted inputs before a test creates its manager, so movement comes from a table and not from a
 * device. Tests that scan first build a small disc in a temporary folder, which the fixture
 * deletes afterwards. Controllers are compared by address.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/camera/OrbitingCameraController.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/camera/CameraTestSupport.h"

namespace {

class CameraManagerTest : public ::testing::Test {
protected:
    void SetUp() override { inputs = ScriptedCameraInputs::Install(); }
    void TearDown() override {
        ScriptedCameraInputs::Uninstall();
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
    // A disc in a fresh temporary folder with the given (empty) files;
    // "[CAM]" is "[PP]/common/cameras", the platform folder "[PFP]" is "/wii".
    void MakeDisc(const std::vector<std::string>& files) {
        static std::atomic<int> counter{0};
        if (!root.empty()) std::filesystem::remove_all(root);  // a test that makes a second disc
        // The process id keeps test processes running side by side apart, and the static counter
        // does the same for the discs of one process.
        root = std::filesystem::temp_directory_path() /
               ("hinput-cameras-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        for (const std::string& file : files) {
            std::filesystem::create_directories((root / file).parent_path());
            std::ofstream(root / file) << "x";
        }
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        FileSystem::Instance()->SetShortcut("[PFP]", "/wii");
        FileSystem::Instance()->SetShortcut("[CAM]", "[PP]/common/cameras");
    }
    static std::vector<std::string> Sorted(const std::vector<String>& names) {
        std::vector<std::string> out;
        for (const String& name : names) out.push_back(name.c_str());
        // The order in which a scan finds files is not tested. Sorting goes by byte value, so
        // capitals come first: "Shot01.MRW" stands before "shot02.mrw" because of its S.
        std::sort(out.begin(), out.end());
        return out;
    }

    ScriptedCameraInputs* inputs = nullptr;
    std::filesystem::path root;
};

TEST_F(CameraManagerTest, StartsInDefaultModeFlyingFree) {
    CameraManager manager;
    EXPECT_EQ(0u, manager.GetMode());
    EXPECT_EQ(manager.GetFreeFlyController(), manager.GetActiveController());
    EXPECT_EQ(&manager.GetFreeFlyController()->GetTransformation(), &manager.GetTransformation());
    EXPECT_EQ(nullptr, manager.GetAnimatedController());
    EXPECT_TRUE(manager.GetCameraFiles().empty());
}

TEST_F(CameraManagerTest, SwitchModeTable) {
    struct Case {
        u32 from;
        u32 mode;
        const char* active;  // "free", "orbit"
    };
    const Case cases[] = {
        {1, 0, "free"},   // the default controller is null: free flight answers
        {2, 0, "free"},  {0, 1, "free"}, {0, 2, "orbit"}, {1, 2, "orbit"},
        {2, 3, "orbit"},  // no camera files: the current controller stays
        {1, 3, "free"},  {2, 4, "orbit"}, {2, 0xFFFFFFFF, "orbit"},
    };
    for (const Case& c : cases) {
        // A fresh manager for each row matters for modes 3, 4 and 0xFFFFFFFF, where the earlier
        // controller stays: only the row's own first switch may decide it.
        CameraManager manager;
        manager.SwitchMode(c.from);
        manager.SwitchMode(c.mode);
        // The number is stored even when no controller changes: after 2 and then 4 the mode reads
        // 4 while the orbiting controller still answers.
        EXPECT_EQ(c.mode, manager.GetMode()) << c.from << " -> " << c.mode;
        CameraController* expected = std::string(c.active) == "orbit"
                                         ? static_cast<CameraController*>(manager.GetOrbitingController())
                                         : manager.GetFreeFlyController();
        EXPECT_EQ(expected, manager.GetActiveController()) << c.from << " -> " << c.mode;
        EXPECT_EQ(&expected->GetTransformation(), &manager.GetTransformation());
    }
}

// The free-fly controller advances in every update, twice when it is current.
TEST_F(CameraManagerTest, UpdateAdvancesTheCurrentThenFreeFlight) {
    inputs->Set(ScriptedCameraInputs::MOVE_Y, -1.0f);  // 200 per second towards +z
    struct Case {
        u32 mode;
        float freeFlyZ;
        float orbitZ;
    };
    // One step is 200 * 0.1 = 20. In mode 0 only free flight moves, from 0 to 20; in mode 1 it is
    // also the current controller and steps twice, to 40; in mode 2 the orbiting controller goes
    // from -100 to -80 and free flight makes its single step.
    const Case cases[] = {{0, 20.0f, -100.0f}, {1, 40.0f, -100.0f}, {2, 20.0f, -80.0f}};
    for (const Case& c : cases) {
        CameraManager manager;
        manager.SetPosition(Vector3(0, 0, -100));
        // Must follow the manager's SetPosition, which moves both controllers; the other way round
        // free flight would start at -100 as well.
        manager.GetFreeFlyController()->SetPosition(Vector3(0, 0, 0));
        manager.SwitchMode(c.mode);
        manager.Update(0.1f);
        EXPECT_NEAR(c.freeFlyZ, manager.GetFreeFlyController()->GetPosition().z, 1e-3f) << "mode " << c.mode;
        EXPECT_NEAR(c.orbitZ, manager.GetOrbitingController()->GetPosition().z, 1e-3f) << "mode " << c.mode;
    }
}

TEST_F(CameraManagerTest, PositionAndPivotReachTheirControllers) {
    CameraManager manager;
    manager.SetPosition(Vector3(1, 2, 3));
    manager.SetPivotPoint(Vector3(4, 5, 6));
    EXPECT_EQ(Vector3(1, 2, 3), manager.GetFreeFlyController()->GetPosition());
    EXPECT_EQ(Vector3(1, 2, 3), manager.GetOrbitingController()->GetPosition());
    EXPECT_EQ(Vector3(4, 5, 6), manager.GetOrbitingController()->GetPivotPoint());
}

TEST_F(CameraManagerTest, ScanListsCameraFilesWithoutMarkerAndSkeletonInAnyCase) {
    // Two names survive. Subfolders are searched, the extension must end the name, so packed.mrwz
    // is out, and the marker text excludes a file even from the middle of its name. source.mrw is
    // missing because the platform folder already gave results.
    MakeDisc({"wii/cameras/Shot01.MRW", "wii/cameras/close/shot02.mrw", "wii/cameras/GEOCAMERAMARKER.mrw",
              "wii/cameras/CameraSkeleton.MRW", "wii/cameras/rig/cameraskeleton.mrw",
              "wii/cameras/my_geoCameraMarker.mrw.mrw", "wii/cameras/notes.txt", "wii/cameras/packed.mrwz",
              "common/cameras/source.mrw"});
    CameraManager manager;
    manager.SwitchMode(2);
    manager.Scan();
    EXPECT_EQ((std::vector<std::string>{"Shot01.MRW", "shot02.mrw"}), Sorted(manager.GetCameraFiles()));
    EXPECT_EQ(manager.GetFreeFlyController(), manager.GetActiveController())
        << "the current controller became the default (none)";
    EXPECT_EQ(2u, manager.GetMode()) << "the mode is not touched";
}

TEST_F(CameraManagerTest, ScanFallsBackToTheCameraFolderItself) {
    // The platform folder exists but holds no .mrw file, so it is the lack of matches that sends
    // the scan to [CAM].
    MakeDisc({"common/cameras/a.mrw", "common/cameras/cameraSkeleton.mrw", "wii/cameras/readme.txt"});
    CameraManager manager;
    manager.Scan();
    EXPECT_EQ((std::vector<std::string>{"a.mrw"}), Sorted(manager.GetCameraFiles()));

    MakeDisc({});
    manager.Scan();
    EXPECT_TRUE(manager.GetCameraFiles().empty()) << "a new scan replaces the list";
}

TEST_F(CameraManagerTest, SerializeReadsTheModeByName) {
    std::string text = R"(<Root><Section id="Camera"><V id="CameraMode" val="2"/></Section></Root>)";
    MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    CameraManager manager;
    // Serialize reads CameraMode from the open section, so the caller opens and closes Camera
    // around it. The check on the active controller shows that loading switches it too, not just
    // the number.
    reader.SectionBegin("Camera");
    manager.Serialize(&reader);
    reader.SectionEnd();
    EXPECT_EQ(2u, manager.GetMode());
    EXPECT_EQ(manager.GetOrbitingController(), manager.GetActiveController());
}

}  // namespace
