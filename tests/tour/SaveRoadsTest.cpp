// Save messages as the player meets them over more than one start of the
// program, each run headless on the demo disc with a flash folder the test
// sets up: the message read letter by letter in the menus' dialog, and the
// files the runs leave. The main menu is ready at frame 516 (A every half
// second to 510); the dialog's OK lies at stage (427, 300).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"
#include "tests/tour/TourRun.h"
#include "tests/tour/TourSupport.h"

// A namespace of its own: the tour's files build as one unit.
namespace saveroads {

namespace fs = std::filesystem;

// A press held six frames at a point on the pointer's scale.
std::string Press(int frame, double x, double y) {
    char lines[160];
    std::snprintf(lines, sizeof lines, "%d 0 none %.4f %.4f\n%d 0 a %.4f %.4f\n%d 0 none %.4f %.4f\n", frame - 10, x, y,
                  frame, x, y, frame + 6, x, y);
    return lines;
}
std::string ToMenu() {
    std::string lines;
    for (int f = 30; f <= 510; f += 30) lines += std::to_string(f) + " 0 a\n" + std::to_string(f + 1) + " 0 none\n";
    return lines;
}
constexpr double kOkX = 0.0, kOkY = 0.1875;                // the dialog's OK (427, 300)
constexpr double kOptionsX = -0.6253, kOptionsY = 0.375;   // the main menu's options (160, 360)
constexpr double kUnitsX = -0.6721, kUnitsY = 0.06875;     // the options' Units (140, 262)

struct SaveRun {
    int status = -1;
    tour::Trace trace;
    fs::path folder;
    tour::Picture At(int frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        return tour::Picture::Read(folder / "frames" / name);
    }
};

// One run in `folder` on its flash folder "nand".
SaveRun Play(const fs::path& folder, const std::string& input, int frames) {
    SaveRun r;
    r.folder = folder;
    fs::remove_all(folder / "frames");
    fs::create_directories(folder / "frames");
    tooltest::Spit(folder / "input.txt", input);
    const std::string command = "cd '" + folder.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames " + std::to_string(frames) + " --data '" +
                                tour::DemoDisc().string() +
                                "' --input input.txt --trace trace.txt --dump-frames frames --nand nand" +
                                " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.trace = tour::Trace::Read(folder / "trace.txt");
    return r;
}

// The English text of a console message ("nand_07": "Lot_noe" "_nand_07").
std::string MessageText(const std::string& code) {
    const std::string xml = tooltest::Slurp(tour::DemoDisc() / "common/Localization/palvo__global.xml");
    std::smatch found;
    if (!std::regex_search(xml, found, std::regex("name=\"_" + code + "\" text=\"([^\"]*)\""))) return "";
    return std::regex_replace(std::string(found[1]), std::regex("&apos;"), "'");
}

// Whether the menus' dialog at `frame` reads the message of `code`, at most
// one letter in eight misread (the menus' small, smoothed glyphs).
testing::AssertionResult ReadsMessage(const SaveRun& run, int frame, const std::string& code) {
    const std::string want = tour::TextReader::Squeeze(MessageText(code));
    if (want.empty()) return testing::AssertionFailure() << "the texts have no line " << code;
    const tour::Picture picture = run.At(frame);
    if (picture.Empty()) return testing::AssertionFailure() << "no frame " << frame;
    const tour::GlyphFont font = tour::MenuFontGlyphs(tour::DemoDisc() / "wii/UI/menus/ui_font.png");
    const tour::TextReader reader(font, tour::kStageX, tour::kStageY);
    const std::string seen = reader.Text(picture, tour::StageBox(235, 140, 385, 132));
    if (tour::MisreadLetters(want, seen) * 8 > want.size()) {
        return testing::AssertionFailure() << "frame " << frame << " reads \"" << seen << "\", not \"" << want << "\"";
    }
    return testing::AssertionSuccess() << "frame " << frame << " reads \"" << seen << "\"";
}

void WriteBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    tooltest::Spit(file, std::string(bytes.begin(), bytes.end()));
}
std::vector<unsigned char> Noise(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(65536);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}
// Three slots and a banner the start-up's check writes anew (the language's own).
void SavedFlash(const fs::path& nand) {
    fs::create_directories(nand);
    for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2"}) WriteBytes(nand / name, std::vector<unsigned char>(65536));
    WriteBytes(nand / "banner.bin", std::vector<unsigned char>(32));
}

// Slot 0 is 65,536 random bytes and slot 2, which the game never plays, too:
// "nand_07" over the main menu. Its OK starts new save data in both, and the
// next start shows no message.
TEST(SaveRoadsTest, TheOkToDamagedSaveDataStartsNewSaveDataAndTheNextStartIsQuiet) {
    const fs::path folder = tooltest::WorkFolder("save_roads_damaged");
    SavedFlash(folder / "nand");
    WriteBytes(folder / "nand" / "PROFILE0", Noise(102));
    WriteBytes(folder / "nand" / "PROFILE2", Noise(7));
    const SaveRun first = Play(folder, ToMenu() + Press(630, kOkX, kOkY), 660);
    ASSERT_EQ(0, first.status);
    EXPECT_TRUE(first.trace.Has("profile 0 damaged"));
    EXPECT_TRUE(ReadsMessage(first, 600, "nand_07"));
    EXPECT_GE(first.trace.First("onDialogClosed", 630), 630);
    const std::string zeros(65536, '\0');
    for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2"}) {
        EXPECT_TRUE(tooltest::Slurp(folder / "nand" / name) == zeros) << name << " holds other bytes than an unused slot";
    }

    const SaveRun next = Play(folder, ToMenu(), 620);
    ASSERT_EQ(0, next.status);
    EXPECT_TRUE(next.trace.Has("profile 0 empty 0"));
    EXPECT_FALSE(next.trace.Has("Lot_noe")) << next.trace.Excerpt(500, 620);
    EXPECT_FALSE(ReadsMessage(next, 600, "nand_07"));
    fs::remove_all(folder);
}

// A flash that refuses every save (a folder stands where each profile's copy
// is written): Units saves and fails, "nand_12" is told; after its OK, Units
// again saves and fails, and that is told too.
TEST(SaveRoadsTest, EveryFailedSaveIsTold) {
    const fs::path folder = tooltest::WorkFolder("save_roads_unwritable");
    SavedFlash(folder / "nand");
    for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2"}) {
        fs::create_directories(folder / "nand" / (std::string(name) + ".nandcopy~") / "taken");
    }
    const std::string input = ToMenu() + Press(570, kOptionsX, kOptionsY) + Press(630, kUnitsX, kUnitsY) +
                              Press(720, kOkX, kOkY) + Press(780, kUnitsX, kUnitsY) + Press(870, kOkX, kOkY);
    const SaveRun run = Play(folder, input, 880);
    ASSERT_EQ(0, run.status);
    EXPECT_TRUE(ReadsMessage(run, 700, "nand_12"));
    EXPECT_FALSE(ReadsMessage(run, 760, "nand_12"));  // answered
    EXPECT_TRUE(ReadsMessage(run, 850, "nand_12"));
    EXPECT_EQ(2u, run.trace.Frames("\"message\" \"Lot_noe_nand_12\"").size()) << run.trace.Excerpt(620, 880);
    EXPECT_GE(run.trace.First("onDialogClosed", 870), 870);
    fs::remove_all(folder);
}

// A first start on a flash with 100 KB free (a small file system of its own;
// the save data takes about 225 KB): "nand_02", the flash is full, and no
// file is made.
TEST(SaveRoadsTest, TooLittleFlashOnFirstUseIsToldAsFullAndMakesNothing) {
    const fs::path folder = tooltest::WorkFolder("save_roads_full");
    fs::create_directories(folder / "nand");
    fs::create_directories(folder / "frames");
    tooltest::Spit(folder / "input.txt", ToMenu());
    // A mount namespace of the run's own: the file system goes with it, and
    // what the run left in it is listed before.
    const std::string mount = "cd '" + folder.string() + "' && unshare -m sh -c \"mount -t tmpfs -o size=100k none nand";
    const int probe = std::system((mount + " && test -z \\\"\\$(ls -A nand)\\\"\" >/dev/null 2>&1").c_str());
    if (!WIFEXITED(probe) || WEXITSTATUS(probe) != 0) {
        fs::remove_all(folder);
        GTEST_SKIP() << "no file system of 100 KB can be mounted here";
    }
    const std::string command = mount + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + tooltest::OwnDataHome() +
                                " " + std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames 620 --data '" +
                                tour::DemoDisc().string() +
                                "' --input input.txt --trace trace.txt --dump-frames frames --nand nand" +
                                " >stdout.txt 2>stderr.txt; status=\\$?; ls -A nand >left.txt; exit \\$status\"";
    const int ran = std::system(command.c_str());
    SaveRun run;
    run.folder = folder;
    run.status = WIFEXITED(ran) ? WEXITSTATUS(ran) : -1;
    run.trace = tour::Trace::Read(folder / "trace.txt");
    ASSERT_EQ(0, run.status) << tooltest::Slurp(folder / "stderr.txt");
    EXPECT_TRUE(ReadsMessage(run, 600, "nand_02"));
    EXPECT_FALSE(run.trace.Has("Lot_noe_nand_12")) << run.trace.Excerpt(500, 620);
    EXPECT_EQ("", tooltest::Slurp(folder / "left.txt"));
    fs::remove_all(folder);
}

}  // namespace saveroads
