// bin/bringup --dump-frames writes one PNG per presented frame (--frames N
// ends after N of them): the black start-up frame, then one per frame of the
// loop (the first of them shows what
// was drawn before any frame ran: nothing), then the bring-up scene on the
// demo disc the build writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/demopicgen/DemoPictures.h"

namespace {

// Width and height from the PNG header.
std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& p) {
    FILE* f = std::fopen(p.string().c_str(), "rb");
    unsigned char h[24] = {};
    const size_t n = f ? std::fread(h, 1, sizeof h, f) : 0;
    if (f) std::fclose(f);
    if (n != sizeof h) return {0, 0};
    auto be = [&](int o) { return (unsigned(h[o]) << 24) | (unsigned(h[o + 1]) << 16) | (unsigned(h[o + 2]) << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

struct Rgb {
    int r, g, b;
};

using tooltest::ReadRgb;

// Pixels of the box [x0, x1) x [y0, y1) within a few steps of the colour:
// the video output's YUV round trip moves colours a little.
int CountNearIn(const std::vector<unsigned char>& rgb, unsigned width, unsigned x0, unsigned y0, unsigned x1,
                unsigned y1, Rgb c) {
    int n = 0;
    for (unsigned y = y0; y < y1; ++y) {
        for (unsigned x = x0; x < x1; ++x) {
            const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            if (std::abs(p[0] - c.r) <= 24 && std::abs(p[1] - c.g) <= 24 && std::abs(p[2] - c.b) <= 24) ++n;
        }
    }
    return n;
}

// The bottom rows: only the floor is there.
int CountNear(const std::vector<unsigned char>& rgb, unsigned width, unsigned height, unsigned rows, Rgb c) {
    return CountNearIn(rgb, width, 0, height - rows, width, height, c);
}

Rgb Of(demopictures::Rgb c) { return Rgb{c.r, c.g, c.b}; }

// What a texel stored as RGB565 reads back as: each channel cut to 5 or 6
// bits, then widened by repeating its top bits.
Rgb Rgb565(demopictures::Rgb c) {
    auto widen = [](int v, int bits) {
        const int q = v >> (8 - bits);
        return (q << (8 - bits)) | (q >> (2 * bits - 8));
    };
    return Rgb{widen(c.r, 5), widen(c.g, 6), widen(c.b, 5)};
}

// The floor's checker as the platform folder's RGB565 file holds it, the
// crate's two copies, and the missing texture's colour.
const Rgb kCoral = Rgb565(demopictures::kCheckerA), kTeal = Rgb565(demopictures::kCheckerB);
const Rgb kArchiveCrate = Of(demopictures::kCrateArchive), kLooseCrate = Of(demopictures::kCrateLoose);
constexpr Rgb kMagenta{255, 0, 255};

std::string Fitness(const std::string& arguments) {
    return "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) + "/bin/bringup " +
           arguments;
}

int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

}  // namespace

TEST(DumpFramesTest, PicturesHaveTheTvFormatsSize) {
    struct Case {
        const char* tv;
        unsigned height;
    };
    for (const Case& c : {Case{"pal", 542}, Case{"ntsc", 456}, Case{"eurgb60", 456}}) {
        const std::filesystem::path dir = tooltest::WorkFolder(std::string("fitness_dump_size_") + c.tv);
        std::filesystem::remove_all(dir);
        const std::string cmd = "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) +
                                "/bin/bringup --headless --frames 6 --tv " + c.tv + " --dump-frames " + dir.string() +
                                " >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(cmd.c_str())) << c.tv;
        for (int i = 0; i <= 5; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%05d.png", i);
            EXPECT_EQ(std::make_pair(640u, c.height), PngSize(dir / name)) << c.tv << " " << name;
        }
        // Black at start-up, the scene afterwards.
        EXPECT_LT(std::filesystem::file_size(dir / "frame_00000.png"), 4000u);
        EXPECT_GT(std::filesystem::file_size(dir / "frame_00005.png"), 4000u);
        std::filesystem::remove_all(dir);
    }
}

TEST(DumpFramesTest, HeadlessRunWritesOnePicturePerPresent) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_dump_frames_test");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string cmd = "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) +
                            "/bin/bringup --headless --frames 4 --dump-frames " + dir.string() + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    for (const char* name : {"frame_00002.png", "frame_00003.png"}) {
        const std::filesystem::path p = dir / name;
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        // A picture of the scene, not an empty frame: PNG signature and real content.
        EXPECT_GT(std::filesystem::file_size(p), 4000u) << p;
        FILE* f = std::fopen(p.string().c_str(), "rb");
        ASSERT_NE(nullptr, f);
        unsigned char sig[4] = {};
        EXPECT_EQ(4u, std::fread(sig, 1, 4, f));
        std::fclose(f);
        EXPECT_EQ(0x89, sig[0]);
        EXPECT_EQ('P', sig[1]);
        EXPECT_EQ('N', sig[2]);
        EXPECT_EQ('G', sig[3]);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_00000.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_00001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_00004.png"));
    std::filesystem::remove_all(dir);
}

// The floor shows the checker read from the platform folder's RGB565 file,
// the crate the archive's copy (amber), never the loose disc copy (blue).
TEST(DumpFramesTest, FloorShowsTheCheckerAndTheCrateTheArchivesPicture) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_dump_floor");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(0, std::system(Fitness("--headless --frames 41 --dump-frames " + dir.string() + " >/dev/null 2>&1").c_str()));
    for (const char* name : {"frame_00003.png", "frame_00040.png"}) {
        unsigned width = 0, height = 0;
        const std::vector<unsigned char> rgb = ReadRgb(dir / name, width, height);
        ASSERT_FALSE(rgb.empty()) << name;
        ASSERT_EQ(640u, width);
        ASSERT_GE(height, 400u);
        const int area = int(width) * 60;
        EXPECT_GT(CountNear(rgb, width, height, 60, kCoral), area / 4) << name;
        EXPECT_GT(CountNear(rgb, width, height, 60, kTeal), area / 4) << name;
        EXPECT_EQ(0, CountNear(rgb, width, height, 60, kMagenta)) << name;
        // The crate stands still right of the middle; its side faces the camera.
        EXPECT_GT(CountNearIn(rgb, width, 440, 180, 560, 320, kArchiveCrate), 1500) << name;
        EXPECT_EQ(0, CountNearIn(rgb, width, 440, 180, 560, 320, kLooseCrate)) << name;
    }
    std::filesystem::remove_all(dir);
}

// The arm plays its animation: its pixels move between two frames while the
// floor's, in front of it, stay as they were.
TEST(DumpFramesTest, ArmMovesWhileTheFloorStaysStill) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_dump_arm");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(0, std::system(Fitness("--headless --frames 41 --dump-frames " + dir.string() + " >/dev/null 2>&1").c_str()));
    unsigned width = 0, height = 0;
    const std::vector<unsigned char> early = ReadRgb(dir / "frame_00010.png", width, height);
    const std::vector<unsigned char> late = ReadRgb(dir / "frame_00040.png", width, height);
    ASSERT_FALSE(early.empty());
    ASSERT_EQ(early.size(), late.size());
    auto changed = [&](unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
        int n = 0;
        for (unsigned y = y0; y < y1; ++y) {
            for (unsigned x = x0; x < x1; ++x) {
                const size_t i = (size_t(y) * width + x) * 3;
                n += early[i] != late[i] || early[i + 1] != late[i + 1] || early[i + 2] != late[i + 2];
            }
        }
        return n;
    };
    // The arm stands left of the middle; the bottom rows hold only floor.
    EXPECT_GT(changed(60, 160, 220, 340), 400);
    EXPECT_EQ(0, changed(0, height - 60, width, height));
    // Its skin is there in both frames: it bends, it does not vanish.
    const Rgb skin = Of(demopictures::kArmSkin);
    EXPECT_GT(CountNearIn(early, width, 60, 160, 220, 340, skin), 300);
    EXPECT_GT(CountNearIn(late, width, 60, 160, 220, 340, skin), 300);
    std::filesystem::remove_all(dir);
}

// Headless runs take the fixed step and nothing from the clock.
TEST(DumpFramesTest, TwoHeadlessRunsGiveTheSamePictures) {
    std::vector<std::filesystem::path> dirs;
    for (const char* run : {"a", "b"}) {
        dirs.push_back(tooltest::WorkFolder(std::string("fitness_dump_same_") + run));
        std::filesystem::remove_all(dirs.back());
        ASSERT_EQ(0, std::system(Fitness("--headless --frames 9 --dump-frames " + dirs.back().string() +
                                         " >/dev/null 2>&1").c_str()));
    }
    for (int i = 0; i <= 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", i);
        const std::string a = tooltest::Slurp(dirs[0] / name), b = tooltest::Slurp(dirs[1] / name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name;
    }
    for (const auto& d : dirs) std::filesystem::remove_all(d);
}

// A disc that lacks a file, or holds a broken one, stops start-up: status
// 226 and the file named on stderr, never a scene drawn without it.
TEST(DumpFramesTest, MissingOrBrokenDiscFileIsAFatalErrorNamingIt) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(HALC_BINARY_DIR) / "disc";
    struct Case {
        const char* name;
        std::vector<const char*> remove;  // disc files taken away
        const char* truncate;             // a disc file cut to 20 bytes, or null
        const char* named;                // what stderr names
    };
    const Case cases[] = {
        {"no-checker", {"wii/textures/checker.q5"}, nullptr, "wii/textures/checker.q5"},
        {"broken-checker", {}, "wii/textures/checker.q5", "wii/textures/checker.q5"},
        {"no-archive", {"datafiles/demo.dat"}, nullptr, "datafiles/demo.dat"},
        {"broken-archive", {}, "datafiles/demo.dat", "datafiles/demo.dat"},
        {"no-arm-picture", {"common/textures/arm.png"}, nullptr, "common/textures/arm.png"},
        {"broken-arm-picture", {}, "common/textures/arm.png", "common/textures/arm.png"},
        {"no-arm", {"wii/characters/arm.mrrz", "wii/characters/arm.mrw"}, nullptr, "characters/arm.mrw"},
        {"broken-arm", {}, "wii/characters/arm.mrrz", "wii/characters/arm.mrrz"},
        {"no-models", {"wii/models/demo.gimg"}, nullptr, "wii/models/demo.gimg"},
        {"broken-models", {}, "wii/models/demo.gimg", "wii/models/demo.gimg"},
        {"empty-disc", {"common", "datafiles", "wii"}, nullptr, "datafiles/demo.dat"},
    };
    for (const Case& c : cases) {
        const fs::path disc = tooltest::WorkFolder(std::string("fitness_disc_") + c.name);
        fs::remove_all(disc);
        fs::copy(built, disc, fs::copy_options::recursive);
        for (const char* r : c.remove) fs::remove_all(disc / r);
        if (c.truncate != nullptr) fs::resize_file(disc / c.truncate, 20);
        const fs::path err = disc.string() + ".err";
        // A fatal error ends the program with its services still up: what
        // they hold at that moment is not a leak worth reporting.
        const int raw = std::system(("ASAN_OPTIONS=detect_leaks=0 " +
                                     Fitness("--headless --frames 3 --data " + disc.string() + " >/dev/null 2>" +
                                             err.string()))
                                        .c_str());
        const std::string message = tooltest::Slurp(err);
        EXPECT_EQ(226, ExitStatus(raw)) << c.name << "\n" << message;
        EXPECT_NE(std::string::npos, message.find(c.named)) << c.name << "\n" << message;
        fs::remove_all(disc);
        fs::remove(err);
    }
}
