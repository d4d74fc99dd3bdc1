// System messages as the player sees them, from one headless run's dumped
// frames: a first run's save files, PROFILE0 then cut to 32 KB (the flash's
// "nand_07" from the first frame of the main menu), OK pressed at 630; both
// remotes lost at 700 ("cont_10") and remote 0 back at 760. The dialog box
// lies at (227, 130) to (627, 340) of the menu, its text from y 146, OK at
// (367, 280) to (487, 320).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/ui_menu_frames/MenuRoad.h"

namespace {

using menuroad::Frame;
using menuroad::PictureX;
using menuroad::PictureY;
using menuroad::Rgb;

constexpr int kCutFirstFrame = 518;  // the storage's message's first frame
constexpr int kCutFrame = 600;      // the storage's message over the main menu
constexpr int kAnsweredFrame = 680;  // after OK
constexpr int kNoRemoteFirstFrame = 701;  // the request for a remote's first frame
constexpr int kNoRemoteFrame = 740;  // no remote
constexpr int kRemoteBackFrame = 800;

struct MessagesRun {
    int status = -1;
    std::string trace;
    std::uintmax_t profileSize = 0;  // PROFILE0 after the run
    std::map<int, Frame> frames;
};

int RunFitness(const std::filesystem::path& dir, const std::string& args) {
    return menuroad::RunFitness(dir, "--nand '" + (dir / "nand").string() + "' " + args);
}

const MessagesRun& TheRun() {
    static const MessagesRun run = [] {
        // The run's pictures and sound are kept for the whole program: the
        // second bank holds them, leaving the default heap to the tests.
        const MemoryHint secondBank(1, 0);
        MessagesRun r;
        const std::filesystem::path dir = tooltest::WorkFolder("system_messages");
        const std::string skip = std::string(HALC_SOURCE_DIR) + "/tests/data/game/skip-startup.txt";
        // The first run makes the save files.
        if (RunFitness(dir, "--frames 520 --input '" + skip + "'") != 0) return r;
        const std::filesystem::path profile = dir / "nand" / "PROFILE0";
        std::filesystem::resize_file(profile, 32768);
        std::string input = tooltest::Slurp(skip);
        // OK at (427, 300); both remotes gone, then remote 0 back, its
        // pointer away from the box.
        input += "620 0 none 0 0.1875\n630 0 a 0 0.1875\n636 0 none 0 0.1875\n";
        input += "700 0 none 0.9 0.7 dev=253\n700 1 none 0.9 0.7 dev=253\n760 0 none 0.9 0.7\n";
        tooltest::Spit(dir / "input.txt", input);
        const std::filesystem::path frames = dir / "frames";
        std::filesystem::create_directories(frames);
        r.status = RunFitness(dir, "--frames 810 --input input.txt --trace t.txt --dump-frames '" + frames.string() + "'");
        r.trace = tooltest::Slurp(dir / "t.txt");
        std::error_code error;
        r.profileSize = std::filesystem::file_size(profile, error);
        for (int frame : {kCutFirstFrame, kCutFrame, kAnsweredFrame, kNoRemoteFirstFrame, kNoRemoteFrame, kRemoteBackFrame}) {
            r.frames[frame] = menuroad::ReadFrame(menuroad::FramePath(frames, frame));
        }
        std::filesystem::remove_all(dir);
        return r;
    }();
    return run;
}

class SystemMessagesFramesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, TheRun().status);
        for (const auto& [frame, picture] : TheRun().frames) {
            ASSERT_EQ(640u, picture.width) << frame;
            ASSERT_EQ(456u, picture.height) << frame;
        }
    }
    static const Frame& At(int frame) { return TheRun().frames.at(frame); }
    // The message's text lines inside the box.
    static int MessageGlyphs(int frame) { return At(frame).GlyphsIn(239, 146, 615, 266); }
    static bool OkShown(int frame) {
        const Rgb c = At(frame).At(PictureX(400), PictureY(290));
        return c[1] > 120 && c[0] < 90 && c[2] < 100;  // the button's green
    }
};

// The cut save's message shows over the main menu, inside the box, with OK;
// OK takes it away and repairs the file.
TEST_F(SystemMessagesFramesTest, ACutSaveIsToldAndOkLetsThePlayerGoOn) {
    EXPECT_GT(MessageGlyphs(kCutFrame), 150);
    EXPECT_TRUE(OkShown(kCutFrame));
    // "The save data is damaged or" and two more lines: the text keeps to the box.
    EXPECT_LE(At(kCutFrame).GlyphSpan(227, 146, 627, 266), PictureX(400) - PictureX(0));
    EXPECT_EQ(0, At(kCutFrame).GlyphsIn(180, 146, 227, 266));
    EXPECT_EQ(0, MessageGlyphs(kAnsweredFrame));
    EXPECT_FALSE(OkShown(kAnsweredFrame));
    EXPECT_EQ(65536u, TheRun().profileSize);
    EXPECT_NE(std::string::npos, TheRun().trace.find("send onDialogClose \"ok\""));
}

// A message's first frame shows it as every later one does: its text (the
// save's three lines, the remote's 28 characters; the dialog's own "Not in
// this version yet" is one line of 23) and only the buttons it has.
TEST_F(SystemMessagesFramesTest, EachMessagesFirstFrameShowsTheMessage) {
    auto characters = [](unsigned span) { return span / (8.0 * 640.0 / 854.0); };
    // The save's message: a second and a third line under the first.
    EXPECT_GT(At(kCutFirstFrame).GlyphsIn(239, 168, 615, 206), 100);
    EXPECT_NEAR(double(MessageGlyphs(kCutFrame)), double(MessageGlyphs(kCutFirstFrame)), 10.0);
    EXPECT_TRUE(OkShown(kCutFirstFrame));
    // "Please connect a Wii Remote." (its last cell's dot half blank), as
    // later, without OK.
    const double first = characters(At(kNoRemoteFirstFrame).GlyphSpan(239, 146, 615, 166));
    EXPECT_NEAR(27, first, 0.8);
    EXPECT_NEAR(characters(At(kNoRemoteFrame).GlyphSpan(239, 146, 615, 166)), first, 0.2);
    EXPECT_FALSE(OkShown(kNoRemoteFirstFrame));
}

// With no remote the request for one shows, without OK (no remote to press
// it with), and goes when a remote is back.
TEST_F(SystemMessagesFramesTest, ALostRemoteIsAskedForUntilOneIsBack) {
    EXPECT_GT(MessageGlyphs(kNoRemoteFrame), 40);
    EXPECT_FALSE(OkShown(kNoRemoteFrame));
    EXPECT_EQ(0, MessageGlyphs(kRemoteBackFrame));
}

}  // namespace
