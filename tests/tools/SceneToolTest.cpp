// halctool scene on the demo disc the build writes: the materials and light
// it reports, the frame it draws one second in with the chosen shaders and
// plain (surface by surface, found by their plain colours), and the runs it
// refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngReader.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Disc() { return (fs::path(HALC_BINARY_DIR) / "disc").string(); }

std::unique_ptr<Image> ReadPng(const fs::path& path) {
    std::string bytes = tooltest::Slurp(path);
    if (bytes.empty()) return nullptr;
    MemoryFile file(reinterpret_cast<unsigned char*>(bytes.data()), u32(bytes.size()), false);
    PngReader reader;
    return std::unique_ptr<Image>(reader.Read(&file));
}

struct Rgb {
    int r, g, b;
};

Rgb Pixel(const Image& image, int x, int y) {
    const u32 v = image.GetPixelRGBA(x, y).value;
    return {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF)};
}

// The game's frame buffer (and so the picture): 640 x 456.
constexpr int kWidth = 640;
constexpr int kHeight = 456;

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// The light in the level's file ("Color", "AmbientColor") and the hedge's
// three faces (front, right side, top).
constexpr float kAmbient[3] = {0.35f, 0.38f, 0.45f};
constexpr float kColour[3] = {1.0f, 0.96f, 0.88f};
constexpr float kHedgeNormals[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

// The plain colour of a surface of the demo disc's pictures, and its grid lines
// (three fifths of it): a pixel of the plain frame within 3 of either, where
// the fog does not reach, shows that surface.
struct SurfaceColour {
    const char* name;
    int r, g, b;
};
constexpr SurfaceColour kGround{"ground", 96, 150, 70};
constexpr SurfaceColour kHedge{"hedge", 70, 140, 60};
constexpr SurfaceColour kBasin{"basin", 210, 210, 200};
constexpr SurfaceColour kTrainer[3] = {{"body", 40, 170, 90}, {"head", 235, 190, 150}, {"shoes", 230, 230, 240}};

bool Shows(const Rgb& plain, const SurfaceColour& s) {
    auto near = [&](int r, int g, int b) {
        return std::abs(plain.r - r) <= 3 && std::abs(plain.g - g) <= 3 && std::abs(plain.b - b) <= 3;
    };
    return near(s.r, s.g, s.b) || near(s.r * 3 / 5, s.g * 3 / 5, s.b * 3 / 5);
}

bool Near(float want, int got) { return std::fabs(want - float(got)) <= 2.0f; }

// The rows and columns a surface covers in a plain frame, and its pixels.
struct Extent {
    int left = kWidth, top = kHeight, right = -1, bottom = -1, pixels = 0;
};

Extent ExtentOf(const Image& plain, const SurfaceColour& surface) {
    Extent e;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!Shows(Pixel(plain, x, y), surface)) continue;
            ++e.pixels;
            e.left = std::min(e.left, x);
            e.top = std::min(e.top, y);
            e.right = std::max(e.right, x);
            e.bottom = std::max(e.bottom, y);
        }
    }
    return e;
}

// One pair of runs for the suite: the frame one second in with the shaders
// the materials chose, and plain (every material through the texture shader).
class SceneFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new fs::path(tooltest::WorkFolder("scene_tool"));
        real = new tooltest::run_result(
            tooltest::RunHalctool("scene '" + Disc() + "' --workout demo_workout --time 1 --picture real.png", *work));
        plain = new tooltest::run_result(tooltest::RunHalctool(
            "scene '" + Disc() + "' --workout demo_workout --time 1 --picture plain.png --plain", *work));
        lit = ReadPng(*work / "real.png").release();
        flat = ReadPng(*work / "plain.png").release();
        fs::remove(*work / "real.png");
        fs::remove(*work / "plain.png");
    }
    static void TearDownTestSuite() {
        delete lit;
        delete flat;
        delete real;
        delete plain;
        delete work;
    }
    void SetUp() override {
        ASSERT_EQ(0, real->Status) << real->Err;
        ASSERT_EQ(0, plain->Status) << plain->Err;
        ASSERT_TRUE(lit && flat);
        ASSERT_EQ(kWidth, lit->width);
        ASSERT_EQ(kHeight, lit->height);
        ASSERT_EQ(kWidth, flat->width);
        ASSERT_EQ(kHeight, flat->height);
    }

    static inline fs::path* work = nullptr;
    static inline tooltest::run_result* real = nullptr;
    static inline tooltest::run_result* plain = nullptr;
    static inline Image* lit = nullptr;
    static inline Image* flat = nullptr;
};

TEST_F(SceneFrameTest, MaterialsNameTheGameShadersAndTheLight) {
    // The choice printed is the loader's, plain or not.
    EXPECT_EQ(real->Out, plain->Out);
    for (const char* line : {"material DemoLevel|hedge|Hedge DirectionalLightShader",
                             "material DemoLevel|ground|s2_ground SimpleShader2",
                             "material DemoLevel|water_surface|Wtr_pond WaterShader",
                             "material DemoLevel|glass_pane|Gl_window GlassShader",
                             "material DemoLevel|pool_basin|cs_basin CausticShader",
                             "material demo_trainer|body|Skn_body SkinShader",
                             "material demo_trainer|head|Skn_head SkinShader",
                             "material demo_trainer|Shoe_L|Rml_shoes RimLightShader",
                             "material DemoLevel|sky_0|Sky TextureShader", "frames 60"}) {
        EXPECT_TRUE(Has(real->Out, line)) << line << "\n" << real->Out;
    }
    // The level's user direction (-0.5, -1, -0.6), normalised.
    const float length = std::sqrt(0.25f + 1.0f + 0.36f);
    char light[96];
    std::snprintf(light, sizeof light, "light %.6f %.6f %.6f", double(-0.5f / length), double(-1.0f / length),
                  double(-0.6f / length));
    EXPECT_TRUE(Has(real->Out, light)) << real->Out;
}

// The picture is the frame buffer, row for row (the suite's set-up checks its
// size): its bottom rows show the ground in front of the trainer, where a
// picture taller than the frame had black rows.
TEST_F(SceneFrameTest, ThePictureIsTheWholeFrame) {
    int black = 0;
    for (int y = kHeight - 24; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = Pixel(*lit, x, y);
            if (p.r + p.g + p.b < 30) ++black;
        }
    }
    EXPECT_LT(black, kWidth * 24 / 10);
}

// Each hedge pixel of the plain frame is lit by the formula: ambient +
// max(0, n . -d) x colour per channel, for one of its three faces.
TEST_F(SceneFrameTest, TheHedgeIsLitByTheLevelsLight) {
    const float length = std::sqrt(0.25f + 1.0f + 0.36f);
    const float toLight[3] = {0.5f / length, 1.0f / length, 0.6f / length};
    float factor[3][3];
    for (int f = 0; f < 3; ++f) {
        const float* n = kHedgeNormals[f];
        const float facing = std::max(0.0f, n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2]);
        for (int c = 0; c < 3; ++c) factor[f][c] = kAmbient[c] + facing * kColour[c];
    }
    int hedge = 0, changed = 0, unexplained = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb a = Pixel(*lit, x, y), b = Pixel(*flat, x, y);
            if (!Shows(b, kHedge)) continue;
            ++hedge;
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++changed;
            bool explained = false;
            for (int f = 0; f < 3 && !explained; ++f) {
                explained = Near(b.r * std::min(1.0f, factor[f][0]), a.r) &&
                            Near(b.g * std::min(1.0f, factor[f][1]), a.g) &&
                            Near(b.b * std::min(1.0f, factor[f][2]), a.b);
            }
            if (!explained) ++unexplained;
        }
    }
    // The hedge is in view: behind the pool, right of the trainer.
    EXPECT_GT(hedge, 1000);
    EXPECT_GT(changed, 500);
    EXPECT_EQ(0, unexplained) << "of " << hedge << " hedge pixels";
}

// The sky and the clouds draw with the texture shader either way: the rows
// above the trainer's raised hand are the same in both frames.
TEST_F(SceneFrameTest, SkyAndCloudsAreTheSame) {
    int different = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb a = Pixel(*lit, x, y), b = Pixel(*flat, x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++different;
        }
    }
    EXPECT_EQ(0, different);
}

// The sparkles beside the trainer are not the same in the two runs: the
// water and caustic shaders draw their wave directions from the engine's
// random generator on first use, which the plain run never does, so the
// particle emitter (the same generator) places its dots elsewhere. Their cores
// are the only pale yellow in either frame away from the trainer (whose lit
// head and its filtered rim come close): (r, g) at least 200, blue 30 below
// both, more than 4 pixels from where the plain frame shows the trainer. The box
// around the cores of both frames, with room for the dots' faded rims, is
// left out of the surface checks.
struct SparkleBox {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    bool Holds(int x, int y) const {
        constexpr int kRim = 12;
        return x >= x0 - kRim && x <= x1 + kRim && y >= y0 - kRim && y <= y1 + kRim;
    }
};

// a is the frame with the chosen shaders, b the plain one.
SparkleBox FindSparkles(const Image& a, const Image& b) {
    constexpr int kReach = 4;
    std::vector<bool> nearTrainer(kWidth * kHeight, false);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb plain = Pixel(b, x, y);
            if (!Shows(plain, kTrainer[0]) && !Shows(plain, kTrainer[1]) && !Shows(plain, kTrainer[2])) continue;
            for (int v = std::max(0, y - kReach); v <= std::min(kHeight - 1, y + kReach); ++v) {
                for (int u = std::max(0, x - kReach); u <= std::min(kWidth - 1, x + kReach); ++u) {
                    nearTrainer[v * kWidth + u] = true;
                }
            }
        }
    }
    SparkleBox box;
    for (const Image* image : {&a, &b}) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb p = Pixel(*image, x, y);
                if (p.r < 200 || p.g < 200 || p.b > std::min(p.r, p.g) - 30) continue;
                if (nearTrainer[y * kWidth + x]) continue;
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    }
    return box;
}

// The ground (SimpleShader2 over the default light map, grey 128, doubled)
// is plain x 2 x 128/255 outside the trainer's shadow and 0.2 of that inside
// (the shadow colour 51 through the 4-bit target). The shadow map is filtered,
// so along the shadow's edge the factor takes the values between (one factor
// for all three channels). The basin's caustics and the trainer's character
// shaders change them.
TEST_F(SceneFrameTest, GroundShadowBasinAndTrainerFollowTheirShaders) {
    const float lit2 = 2.0f * 128.0f / 255.0f;
    const SparkleBox sparkles = FindSparkles(*lit, *flat);
    // The dots are in view beside the trainer: the box is found, and small.
    ASSERT_LE(sparkles.x0, sparkles.x1);
    EXPECT_LT((sparkles.x1 - sparkles.x0) * (sparkles.y1 - sparkles.y0), kWidth * kHeight / 20);
    int sunny = 0, shaded = 0, edge = 0, other = 0;
    int basin = 0, basinChanged = 0, trainer = 0, trainerChanged = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb a = Pixel(*lit, x, y), b = Pixel(*flat, x, y);
            const bool changed = a.r != b.r || a.g != b.g || a.b != b.b;
            if (Shows(b, kGround)) {
                if (sparkles.Holds(x, y)) continue;
                auto matches = [&](float k) {
                    return Near(std::min(255.0f, b.r * k), a.r) && Near(std::min(255.0f, b.g * k), a.g) &&
                           Near(std::min(255.0f, b.b * k), a.b);
                };
                if (matches(lit2)) {
                    ++sunny;
                } else if (matches(lit2 * 0.2f)) {
                    ++shaded;
                } else {
                    // A filtered shadow texel between the shadow colour and white.
                    bool between = false;
                    for (int texel = 52; texel < 255 && !between; ++texel) between = matches(lit2 * texel / 255.0f);
                    ++(between ? edge : other);
                }
            } else if (Shows(b, kBasin)) {
                ++basin;
                basinChanged += changed;
            } else if (Shows(b, kTrainer[0]) || Shows(b, kTrainer[1]) || Shows(b, kTrainer[2])) {
                ++trainer;
                trainerChanged += changed;
            }
        }
    }
    EXPECT_GT(sunny, 10000);
    EXPECT_GT(shaded, 200);
    // The edge is a thin line around the shadow.
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, shaded);
    // One second in, the shot shows the tips of two grass blades at the
    // frame's right edge whose plain colour is the ground's (two pixels).
    EXPECT_LE(other, 4) << sunny << " sunny, " << shaded << " shaded, " << edge << " on the shadow's edge";
    EXPECT_GT(basin, 300);
    EXPECT_GT(basinChanged * 2, basin);
    EXPECT_GT(trainer, 5000);
    EXPECT_GT(trainerChanged * 2, trainer);
}

// The trainer's lightmaps are its grey light ramps lit by the level's
// near-white light over a pale blue ambient, so the skin and rim-light
// shaders (diffuse x lightmap + rim + specular) keep the order of a surface's
// colour channels: the body stays greenest, the head reddest, the shoes
// bluest (up to the two levels of rounding). A lightmap drawn through the
// missing-texture picture (magenta) turns the body purple.
TEST_F(SceneFrameTest, TheTrainerKeepsItsColoursUnderItsLightmaps) {
    int trainer = 0, reordered = 0;
    for (const SurfaceColour& surface : kTrainer) {
        const int want[3] = {surface.r, surface.g, surface.b};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!Shows(Pixel(*flat, x, y), surface)) continue;
                const Rgb a = Pixel(*lit, x, y);
                const int got[3] = {a.r, a.g, a.b};
                ++trainer;
                bool kept = true;
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        if (want[i] > want[j] + 5 && got[i] + 2 < got[j]) kept = false;
                    }
                }
                if (!kept) ++reordered;
            }
        }
    }
    EXPECT_GT(trainer, 5000);
    EXPECT_EQ(0, reordered) << "of " << trainer << " trainer pixels";
}

// A face of the trainer turned towards the camera is lit as its diffuse
// colour: its lightmap is white there (the level's light over its ambient),
// and the rim ramps add nothing to a face that is not edge-on. What the
// frame adds is grey and small (the specular). With rim ramps that rise like
// the diffuse ramp, every such face gained about 108 on each channel and the
// head turned white.
TEST_F(SceneFrameTest, AFrontFacingTrainerPixelIsItsLitDiffuse) {
    struct front {
        SurfaceColour surface;
        int x, y;  // the middle of the torso's front, the middle of the face
    };
    for (const front& f : {front{kTrainer[0], 313, 260}, front{kTrainer[1], 310, 150}}) {
        ASSERT_TRUE(Shows(Pixel(*flat, f.x, f.y), f.surface)) << f.surface.name;
        const Rgb a = Pixel(*lit, f.x, f.y);
        const int got[3] = {a.r, a.g, a.b}, diffuse[3] = {f.surface.r, f.surface.g, f.surface.b};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], diffuse[i]) << f.surface.name << " channel " << i;
            EXPECT_LE(got[i], diffuse[i] + 24) << f.surface.name << " channel " << i;
        }
    }
}

// The pond lies over the basin, behind the trainer. Drawn plain it is a
// pale grey veil over the basin (r = g, blue a little lower); with the water
// shader it shows the reflection picture, the sky's blue, blended over the
// basin by the fresnel alpha: blue rises against red wherever the pond is.
TEST_F(SceneFrameTest, ThePondReflectsTheSky) {
    const SparkleBox sparkles = FindSparkles(*lit, *flat);
    int pond = 0, reflecting = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb b = Pixel(*flat, x, y);
            const bool veil = std::abs(b.r - b.g) <= 3 && b.r - b.b >= 0 && b.r - b.b <= 8 && b.r >= 150 && b.r <= 205;
            if (!veil || sparkles.Holds(x, y)) continue;
            const Rgb a = Pixel(*lit, x, y);
            ++pond;
            if ((a.b - a.r) - (b.b - b.r) > 20) ++reflecting;
        }
    }
    // One second in the camera has drawn back: some 850 pixels of pond.
    EXPECT_GT(pond, 600);
    // All but the rim, where the plain veil and the basin's edge mix.
    EXPECT_GT(reflecting * 10, pond * 9) << reflecting << " of " << pond << " pond pixels";
}

// The demo's shot shows the trainer whole: the shoes are in the picture with
// room below them, the head with room above it (a shot too close cut the
// feet off at the picture's bottom edge through the whole workout).
TEST_F(SceneFrameTest, TheTrainerStandsWholeInThePicture) {
    const Extent head = ExtentOf(*flat, kTrainer[1]);
    const Extent shoes = ExtentOf(*flat, kTrainer[2]);
    ASSERT_GT(head.pixels, 100);
    ASSERT_GT(shoes.pixels, 100);
    EXPECT_LT(shoes.bottom, kHeight - 12) << "the feet reach row " << shoes.bottom;
    EXPECT_GT(head.top, kHeight / 20) << "the head reaches row " << head.top;
}

// The shot looks at the trainer's chest from the first frame on: the first
// two frames frame the trainer as the third does (the shot itself moves less
// than a pixel a frame). Aimed only once the workout's clock had moved, the
// first two showed the trainer some ten rows higher.
TEST(SceneToolTest, TheFirstFramesAreFramedAsTheNext) {
    const fs::path work = tooltest::WorkFolder("scene_tool_first_frames");
    Extent head[3], shoes[3];
    for (int frames = 1; frames <= 3; ++frames) {
        char time[16];
        std::snprintf(time, sizeof time, "%.4f", frames / 60.0);
        const tooltest::run_result r = tooltest::RunHalctool(
            "scene '" + Disc() + "' --workout demo_workout --time " + time + " --picture p.png --plain", work);
        ASSERT_EQ(0, r.Status) << r.Err;
        ASSERT_TRUE(Has(r.Out, "frames " + std::to_string(frames))) << r.Out;
        std::unique_ptr<Image> picture = ReadPng(work / "p.png");
        ASSERT_TRUE(picture);
        head[frames - 1] = ExtentOf(*picture, kTrainer[1]);
        shoes[frames - 1] = ExtentOf(*picture, kTrainer[2]);
        ASSERT_GT(head[frames - 1].pixels, 100) << "frame " << frames;
        ASSERT_GT(shoes[frames - 1].pixels, 100) << "frame " << frames;
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(head[2].top, head[i].top, 1) << "frame " << i + 1;
        EXPECT_NEAR(head[2].left, head[i].left, 1) << "frame " << i + 1;
        EXPECT_NEAR(head[2].right, head[i].right, 1) << "frame " << i + 1;
        EXPECT_NEAR(shoes[2].bottom, shoes[i].bottom, 1) << "frame " << i + 1;
    }
    fs::remove_all(work);
}

// T is the workout's time: the demo workout fades to white from 7.5 s and
// stays white through its transition (8 s to 10 s), so the frame 9 s in is
// white from edge to edge, at the frame's size.
TEST(SceneToolTest, NineSecondsInIsTheWhiteFade) {
    const fs::path work = tooltest::WorkFolder("scene_tool_fade");
    const tooltest::run_result r =
        tooltest::RunHalctool("scene '" + Disc() + "' --workout demo_workout --time 9 --picture fade.png", work);
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_TRUE(Has(r.Out, "frames 540")) << r.Out;
    std::unique_ptr<Image> picture = ReadPng(work / "fade.png");
    ASSERT_TRUE(picture);
    ASSERT_EQ(kWidth, picture->width);
    ASSERT_EQ(kHeight, picture->height);
    int white = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = Pixel(*picture, x, y);
            if (std::min({p.r, p.g, p.b}) >= 250) ++white;
        }
    }
    EXPECT_EQ(kWidth * kHeight, white);
    fs::remove_all(work);
}

TEST(SceneToolTest, RunsWithoutAScenePrintAReason) {
    const fs::path work = tooltest::WorkFolder("scene_tool_refused");
    // The disc without the level's archive.
    const fs::path noLevel = work / "no_level_disc";
    fs::copy(Disc(), noLevel, fs::copy_options::recursive);
    fs::remove(noLevel / "datafiles" / "demo_level.dat");
    struct Row {
        std::string arguments;
        const char* message;
    };
    const Row rows[] = {
        {"scene '" + (work / "absent").string() + "' --workout demo_workout --time 1 --picture s.png", "no folder"},
        {"scene '" + Disc() + "' --workout no_such_workout --time 1 --picture s.png", "no workout 'no_such_workout'"},
        {"scene '" + noLevel.string() + "' --workout demo_workout --time 1 --picture s.png", "has no level"},
        {"scene '" + Disc() + "' --workout demo_workout --time soon --picture s.png", "not a time"},
    };
    for (const Row& row : rows) {
        const tooltest::run_result r = tooltest::RunHalctool(row.arguments, work);
        EXPECT_EQ(1, r.Status) << row.arguments << "\n" << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(row.message)) << r.Err;
        EXPECT_FALSE(fs::exists(work / "s.png")) << row.arguments;
    }
    EXPECT_EQ(2, tooltest::RunHalctool("scene '" + Disc() + "' --time 1 --picture s.png", work).Status);
    fs::remove_all(noLevel);
}

}  // namespace
