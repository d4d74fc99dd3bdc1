// The credits state on a disc of our own: the video opened on "[PFP]" (the
// folder's letter case aside), looped from its first frame in the update
// after the one that finished it, drawn over the whole target; a disc
// without the video leaves the state running without one.
#include "game/states/CreditsState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "game/GameStateStack.h"
#include "game/video/VornVideo.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

class CreditsStateTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        previousRoot = DVDGetRoot();
        DVDSetRoot(folder.Root().c_str());
        FileSystem::Instance()->SetShortcut("[PFP]", "wii");
        VornVideo::Initialize();
    }
    void TearDown() override {
        DVDSetRoot(previousRoot.c_str());
        OrthoScreenTest::TearDown();
    }
    // Three flat green 8 x 8 frames at 25 fps, where the disc's credits lie.
    void WriteCredits() {
        std::vector<u8> rgb(8 * 8 * 3);
        for (size_t i = 1; i < rgb.size(); i += 3) rgb[i] = 255;
        std::vector<std::vector<u8>> pictures(3);
        for (auto& picture : pictures) ASSERT_TRUE(VornJpegEncode(rgb.data(), 8, 8, 85, picture));
        std::vector<u8> file;
        std::string why;
        ASSERT_TRUE(VornWrite(8, 8, 25, 1, 10, pictures, {}, file, why)) << why;
        std::filesystem::create_directories(folder.Root() / "wii" / "Videos");
        std::ofstream(folder.Path("wii/Videos/CREDITS_NTSC_SD.VRN"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }

    TestFolder folder{"credits"};
    std::string previousRoot;
};

TEST_F(CreditsStateTest, LoopsTheCreditsFromTheirFirstFrame) {
    WriteCredits();
    GameStateStack stack;
    CreditsState state;
    state.PreInit(&stack);
    state.InitAsync(nullptr);
    ASSERT_NE(nullptr, state.GetVideo());
    EXPECT_STREQ("CreditsState", state.GetName());
    // Frames due at 0, 2.4 and 4.8 updates; finished after the sixth update,
    // frame 0 again in the seventh.
    const u32 expected[] = {1, 1, 1, 2, 2, 3, 1, 1, 1, 2, 2, 3, 1};
    for (u32 want : expected) {
        state.Update(1.0f / 60.0f);
        DVDWaitIdle();
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        ASSERT_NE(nullptr, state.GetVideo()->GetHandle());
        EXPECT_EQ(want, state.GetVideo()->GetHandle()->LastFrameNum);
    }
    EXPECT_FALSE(state.IsFinished());
    state.Render();
    RenderDevice::Instance()->GetCriticalSection().Lock();
    // The whole picture the letterbox leaves, edge to edge.
    const IRect box = state.GetLetterboxRect();
    ASSERT_GT(box.width, 4);
    ASSERT_GT(box.height, 4);
    const u32 x0 = u32(box.x) + 1, y0 = u32(box.y) + 1, x1 = u32(box.x + box.width) - 2,
              y1 = u32(box.y + box.height) - 2;
    for (const auto& at : {std::pair<u32, u32>{x0, y0}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}}) {
        const GXColor c = GXHostReadEfbColor(at.first, at.second);
        EXPECT_LT(c.r, 4) << at.first << "," << at.second;
        EXPECT_GT(c.g, 250) << at.first << "," << at.second;
    }
    RenderDevice::Instance()->GetCriticalSection().Unlock();
    state.PostExit();
}

TEST_F(CreditsStateTest, WithoutTheVideoTheStateRunsOn) {
    GameStateStack stack;
    CreditsState state;
    state.PreInit(&stack);
    state.InitAsync(nullptr);
    EXPECT_EQ(nullptr, state.GetVideo());
    state.Update(1.0f / 60.0f);
    state.Render();
    EXPECT_FALSE(state.IsFinished());
    EXPECT_EQ(0, GXHostReadEfbColor(100, 100).g);
    state.PostExit();
}

}  // namespace
