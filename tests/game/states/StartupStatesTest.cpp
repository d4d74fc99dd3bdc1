// The start-up screens at 1/60 s: the strap reminder's fades, page changes and
// dismissal (which buttons, from when), its pictures per region and language;
// the logo screen's splash pictures and skip; the logo video per TV format;
// the main menu's HOME delay after a workout; the start-up screen finishing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/Filename.h"
#include "base/input/InputController.h"
#include "base/input/InputMapper.h"
#include "base/threads/ThreadArgument.h"
#include "engine/textures/TextureManager.h"
#include "game/GameApplication.h"
#include "game/GameEnvironment.h"
#include "game/services/Global.h"
#include "game/screen/StrapReminder.h"
#include "game/states/LogoAndStartupState.h"
#include "game/states/LogoState.h"
#include "game/states/MainMenuState.h"
#include "game/states/StartupState.h"
#include "game/video/VornVideo.h"
#include "platform/host/HostOptions.h"
#include "platform/sc/SC.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/TestFolder.h"
#include "workout/loca/LocaDB.h"

namespace {

constexpr float kStartupDt = 1.0f / 60.0f;

// Answers 1.0 for the (id, player) pairs pressed this frame, else 0.0 for the
// ids it was told about; a player of -1 is any.
class StartupTestMapper : public InputMapper {
public:
    float ReadInput(unsigned id, int player, int) override {
        if (known.count(id) == 0) return NOT_HANDLED;
        for (const auto& [pressedId, pressedPlayer] : pressed) {
            if (pressedId == id && (player == -1 || pressedPlayer == player)) return 1.0f;
        }
        return 0.0f;
    }
    std::set<unsigned> known;
    std::vector<std::pair<unsigned, int>> pressed;
};

// Button names at the default mapper's ids; the skip at the game mapper's.
const char* const kStartupButtonNames[] = {"a", "b", "up", "down", "left", "right", "1", "2",
                                           "plus", "minus", "c", "z", "home"};
constexpr unsigned kStartupSkipId = 0x40614000;

class StartupStatesTest : public testing::Test {
protected:
    void SetUp() override {
        InputController::AtExit();
        mapper = new StartupTestMapper();
        unsigned id = 0x40034120;
        for (const char* name : kStartupButtonNames) {
            const std::string full = std::string("gamepad/event down ") + name;
            InputController::Instance()->SetInputId(full.c_str(), id);
            ids[name] = id;
            mapper->known.insert(id++);
        }
        mapper->known.insert(kStartupSkipId);
        InputController::Instance()->RegisterInputMapper("startup_test", mapper);
    }
    void TearDown() override {
        InputController::Instance()->UnregisterInputMapper("startup_test");  // deletes it
        InputController::AtExit();
        HostGetOptions().language = -1;
        BANANA_IN_WORKOUT_STATE = BANANA_HBM_FIX = false;
        BANANA_TIME = 0.0f;
    }
    void Press(const char* name, int channel) { mapper->pressed = {{ids[name], channel}}; }
    void PressSkip() { mapper->pressed = {{kStartupSkipId, -1}}; }
    void Release() { mapper->pressed.clear(); }

    StartupTestMapper* mapper = nullptr;
    std::map<std::string, unsigned> ids;
};

struct StrapRun {
    int fadeOutFrame = -1;  // first frame after which the state is 2
    int doneFrame = -1;
    std::vector<int> crossFadeStarts;
    std::vector<int> pageFlips;
};

// Runs a reminder to its end; press(frame) sets the input of that frame.
template <class PressAt>
StrapRun RunStrap(StrapReminder& strap, PressAt press) {
    StrapRun run;
    float lastTimer = 0.0f;
    int lastPage = strap.GetShownPage();
    for (int frame = 1; frame <= 3000 && strap.GetState() != StrapReminder::DONE; ++frame) {
        press(frame);
        strap.Update(kStartupDt);
        if (strap.GetState() == StrapReminder::FADING_OUT && run.fadeOutFrame < 0) run.fadeOutFrame = frame;
        if (strap.GetState() == StrapReminder::DONE) run.doneFrame = frame;
        if (strap.GetCrossFadeTimer() > lastTimer) run.crossFadeStarts.push_back(frame);
        if (strap.GetShownPage() != lastPage) run.pageFlips.push_back(frame);
        lastTimer = strap.GetCrossFadeTimer();
        lastPage = strap.GetShownPage();
    }
    return run;
}

// Frames are counted from 1: the update of frame n ends at n / 60 s. A time
// met exactly may fall one frame later through float sums.
void ExpectAtSecond(float seconds, int frame, const char* what) {
    EXPECT_NEAR(seconds * 60.0f, float(frame), 1.01f) << what;
}

TEST_F(StartupStatesTest, StrapAloneChangesPagesThenFadesOutAt20_5AndIsDoneAt21) {
    StrapReminder strap(nullptr, nullptr);
    const StrapRun run = RunStrap(strap, [&](int) { Release(); });
    ExpectAtSecond(20.5f, run.fadeOutFrame, "fade-out");
    ExpectAtSecond(21.0f, run.doneFrame, "done");
    ASSERT_EQ(3u, run.crossFadeStarts.size()) << "none after 18.5 s";
    ExpectAtSecond(5.5f, run.crossFadeStarts[0], "first cross-fade");
    ExpectAtSecond(10.5f, run.crossFadeStarts[1], "second cross-fade");
    ExpectAtSecond(15.5f, run.crossFadeStarts[2], "third cross-fade");
    ASSERT_EQ(3u, run.pageFlips.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(15.0f, float(run.pageFlips[i] - run.crossFadeStarts[i]), 1.01f);
    EXPECT_EQ(1, strap.GetShownPage());
    EXPECT_FLOAT_EQ(0.0f, strap.GetAlpha());
}

TEST_F(StartupStatesTest, StrapTakesAButtonOnlyAfterOneAndAHalfSeconds) {
    struct Row {
        const char* button;
        int channel;
        int pressFrame;
        bool dismisses;
    };
    const Row rows[] = {
        {"a", 0, 60, false},     // 1.0 s: too early
        {"a", 0, 96, true},      // 1.6 s
        {"minus", 3, 96, true},  // any of the four channels
        {"2", 1, 300, true},
        {"home", 0, 96, false},  // never HOME
        {"c", 0, 96, false},     // the Nunchuk is off
        {"z", 2, 96, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + " at frame " + std::to_string(row.pressFrame));
        StrapReminder strap(nullptr, nullptr);
        strap.SetNunchuckEnabled(false);
        const StrapRun run = RunStrap(strap, [&](int frame) {
            if (frame == row.pressFrame) Press(row.button, row.channel); else Release();
        });
        if (row.dismisses) {
            EXPECT_EQ(row.pressFrame, run.fadeOutFrame);
            EXPECT_NEAR(30.0f, float(run.doneFrame - run.fadeOutFrame), 1.01f) << "0.5 s of fading out";
        } else {
            ExpectAtSecond(20.5f, run.fadeOutFrame, "by itself");
        }
    }
    // With the Nunchuk on, its buttons count.
    StrapReminder strap(nullptr, nullptr);
    const StrapRun run = RunStrap(strap, [&](int frame) {
        if (frame == 120) Press("z", 0); else Release();
    });
    EXPECT_EQ(120, run.fadeOutFrame);
}

TEST_F(StartupStatesTest, StrapCrossFadeRunningAtTheFadeOutKeepsItsPhase) {
    StrapReminder strap(nullptr, nullptr);
    // 5.5 s starts a cross-fade of 0.25 s; 5.6 s dismisses during it.
    const int press = 336;
    float timerAtPress = -1.0f;
    int pageAtPress = -1;
    const StrapRun run = RunStrap(strap, [&](int frame) {
        if (frame == press) Press("b", 0); else Release();
        if (frame == press + 1) {
            timerAtPress = strap.GetCrossFadeTimer();
            pageAtPress = strap.GetShownPage();
        }
    });
    EXPECT_EQ(press, run.fadeOutFrame);
    EXPECT_GT(timerAtPress, 0.0f);
    EXPECT_FLOAT_EQ(timerAtPress, strap.GetCrossFadeTimer()) << "frozen until done";
    EXPECT_EQ(pageAtPress, strap.GetShownPage());
}

TEST_F(StartupStatesTest, StrapPicturesPerRegionAndLanguage) {
    struct Row {
        int region;
        int language;
        const char* a;
        const char* b;
    };
    const Row rows[] = {
        {0, SC_LANG_GERMAN, "wii/S/EU/strapA_German.tga", "wii/S/EU/strapB_German.tga"},
        {0, SC_LANG_FRENCH, "wii/S/EU/strapA_French.tga", "wii/S/EU/strapB_French.tga"},
        {0, SC_LANG_SPANISH, "wii/S/EU/strapA_Spanish.tga", "wii/S/EU/strapB_Spanish.tga"},
        {0, SC_LANG_ITALIAN, "wii/S/EU/strapA_Italian.tga", "wii/S/EU/strapB_Italian.tga"},
        {0, SC_LANG_DUTCH, "wii/S/EU/strapA_Dutch.tga", "wii/S/EU/strapB_Dutch.tga"},
        {0, SC_LANG_JAPANESE, "wii/S/EU/strapA_English.tga", "wii/S/EU/strapB_English.tga"},
        {0, SC_LANG_ENGLISH, "wii/S/EU/strapA_English.tga", "wii/S/EU/strapB_English.tga"},
        {1, SC_LANG_FRENCH, "wii/S/US/strapA_French.tga", "wii/S/US/strapB_French.tga"},
        {1, SC_LANG_SPANISH, "wii/S/US/strapA_Spanish.tga", "wii/S/US/strapB_Spanish.tga"},
        {1, SC_LANG_ITALIAN, "wii/S/US/strapA_English.tga", "wii/S/US/strapB_English.tga"},
        {2, SC_LANG_GERMAN, "wii/S/JP/strapA_jp.tga", "wii/S/JP/strapB_jp.tga"},
        {3, SC_LANG_KOREAN, "wii/S/KR/strapA_Korean_20081008.tga", "wii/S/KR/strapB_Korean_20081008.tga"},
        {4, SC_LANG_ENGLISH, "wii/S/TW/strapA_Taiwanese.tga", "wii/S/TW/strapB_Taiwanese.tga"},
        {5, SC_LANG_ENGLISH, "wii/S/CN/strapA_Chinese.tga", "wii/S/CN/strapB_Chinese.tga"},
        {6, SC_LANG_ENGLISH, "old a", "old b"},  // unknown region: both unchanged
        {-1, SC_LANG_ENGLISH, "old a", "old b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.region) + "/" + std::to_string(row.language));
        HostGetOptions().language = row.language;
        SCHostSetBusyCalls(2);  // waits while the settings are busy
        Filename a;
        Filename b;
        a.Set(String("old a"));
        b.Set(String("old b"));
        StrapReminder::GetTexturePaths(StrapReminder::Region(row.region), String("wii/S"), a, b);
        EXPECT_STREQ(row.a, a.GetString().c_str());
        EXPECT_STREQ(row.b, b.GetString().c_str());
        SCHostSetBusyCalls(0);
    }
    const std::pair<int, int> regions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& [game, strap] : regions) EXPECT_EQ(strap, StartupState::RegionForGame(game)) << game;
}

TEST_F(StartupStatesTest, AlphaBytesTruncateAndClamp) {
    const std::pair<float, unsigned> rows[] = {{0.0f, 0},   {1.0f, 255},  {0.999f, 254}, {0.5f, 127},
                                               {-0.2f, 0},  {1.7f, 255},  {NAN, 0}};
    for (const auto& [alpha, byte] : rows) EXPECT_EQ(byte, StrapReminder::AlphaByte(alpha)) << alpha;
}

TEST_F(StartupStatesTest, StartupStateWithoutAReminderFinishesAtItsFirstUpdate) {
    StartupState state;
    EXPECT_FALSE(state.IsFinished());
    state.Update(kStartupDt);
    EXPECT_TRUE(state.IsFinished());
}

struct LogoRun {
    std::vector<int> fadeOutStarts;  // frames where phase turns 2
    std::vector<int> pictureChanges;
    int finishedFrame = -1;
};

template <class PressAt>
LogoRun RunLogo(LogoState& state, PressAt press) {
    LogoRun run;
    int lastPhase = state.GetPhase();
    int lastSplash = state.GetSplashIndex();
    for (int frame = 1; frame <= 3000 && !state.IsFinished(); ++frame) {
        press(frame);
        state.Update(kStartupDt);
        if (state.GetPhase() == 2 && lastPhase != 2) run.fadeOutStarts.push_back(frame);
        if (state.GetSplashIndex() != lastSplash) run.pictureChanges.push_back(frame);
        if (state.IsFinished()) run.finishedFrame = frame;
        lastPhase = state.GetPhase();
        lastSplash = state.GetSplashIndex();
    }
    return run;
}

TEST_F(StartupStatesTest, LogosWithoutVideoTakeElevenSeconds) {
    LogoState state;
    const LogoRun run = RunLogo(state, [&](int) { Release(); });
    ASSERT_EQ(2u, run.fadeOutStarts.size());
    ExpectAtSecond(5.0f, run.fadeOutStarts[0], "first picture fades out after its hold");
    ExpectAtSecond(5.5f, run.pictureChanges.at(0), "second picture");
    ExpectAtSecond(10.5f, run.fadeOutStarts[1], "second fade-out");
    ExpectAtSecond(11.0f, run.finishedFrame, "finished");
    EXPECT_EQ(1, state.GetSplashIndex()) << "the index goes back to the last picture";
    EXPECT_EQ(1, state.GetVideoIndex());
}

TEST_F(StartupStatesTest, LogoSkipCountsOnlyAfterThePicturesFirstSecond) {
    struct Row {
        int pressFrame;
        int fadeOutFrame;  // of the first picture
    };
    const Row rows[] = {
        {48, 300},  // 0.8 s: ignored, the hold runs out at 5 s
        {72, 72},   // 1.2 s: fades out at once
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pressFrame);
        LogoState state;
        const LogoRun run = RunLogo(state, [&](int frame) {
            if (frame == row.pressFrame) PressSkip(); else Release();
        });
        ASSERT_FALSE(run.fadeOutStarts.empty());
        EXPECT_NEAR(float(row.fadeOutFrame), float(run.fadeOutStarts[0]), 1.01f);
        EXPECT_NEAR(30.0f, float(run.pictureChanges.at(0) - run.fadeOutStarts[0]), 1.01f) << "0.5 s fade";
    }
}

TEST_F(StartupStatesTest, LogoVideoPerTvFormat) {
    const std::pair<u32, const char*> rows[] = {
        {VI_NTSC, "[PFP]/Videos/Logo_Mendrel_NTSC_SD.vrn"},  {VI_EURGB60, "[PFP]/Videos/Logo_Mendrel_NTSC_SD.vrn"},
        {VI_PAL, "[PFP]/Videos/Logo_Mendrel_PAL_SD.vrn"},    {VI_MPAL, "[PFP]/Videos/Logo_Mendrel_PAL_SD.vrn"},
        {VI_DEBUG_PAL, "[PFP]/Videos/Logo_Mendrel_PAL_SD.vrn"},
    };
    for (const auto& [format, path] : rows) EXPECT_STREQ(path, LogoState::GetLogoVideoPath(format)) << format;
    EXPECT_EQ("[PFP]/Startup/Disclaimer_RAVO_EN.tga", std::string(LogoAndStartupState::GetDisclaimerPath(1).c_str()));
    EXPECT_EQ("[PFP]/Startup/Disclaimer_DAZO_EN.tga", std::string(LogoAndStartupState::GetDisclaimerPath(0).c_str()));
    EXPECT_EQ("[PFP]/Startup/Disclaimer_DAZO_EN.tga", std::string(LogoAndStartupState::GetDisclaimerPath(2).c_str()));
}

// The worker's body run in place, its loading replaced.
struct StartupTestLogoAndStartup : LogoAndStartupState {
    void LoadStartupData() override { ++loads; }
    void FinishLoading() { ThreadProc(ThreadArgument{nullptr, nullptr}); }
    int loads = 0;
};

TEST_F(StartupStatesTest, LogoAndStartupFinishesOnlyWithItsPicturesAndTheLoadingDone) {
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "loading done during the disclaimer" : "loading slower than the pictures");
        StartupTestLogoAndStartup state;
        if (early) state.FinishLoading();
        int picturesDone = -1;
        for (int frame = 1; frame <= 600 && picturesDone < 0; ++frame) {
            Release();
            state.Update(kStartupDt);
            if (state.GetPhase() == LogoAndStartupState::DONE) picturesDone = frame;
        }
        ASSERT_GT(picturesDone, 0);
        EXPECT_EQ(1, state.GetSplashIndex());
        EXPECT_EQ(early, state.IsFinished());
        for (int frame = 0; frame < 30; ++frame) state.Update(kStartupDt);
        EXPECT_EQ(early, state.IsFinished()) << "black until the loading is done";
        EXPECT_EQ(LogoAndStartupState::DONE, state.GetPhase());
        if (!early) {
            state.FinishLoading();
            EXPECT_TRUE(state.IsFinished());
        }
        EXPECT_EQ(1, state.loads);
        // Skip presses once done change nothing.
        PressSkip();
        state.Update(kStartupDt);
        EXPECT_EQ(LogoAndStartupState::DONE, state.GetPhase());
    }
}

TEST_F(StartupStatesTest, MainMenuReenablesHomeTwoSecondsAfterAWorkoutOnly) {
    MainMenuState menu;
    BANANA_IN_WORKOUT_STATE = true;
    BANANA_TIME = 50.0f;
    menu.Init(nullptr);
    EXPECT_TRUE(BANANA_HBM_FIX);
    EXPECT_FLOAT_EQ(0.0f, BANANA_TIME);
    int cleared = -1;
    for (int frame = 1; frame <= 240 && cleared < 0; ++frame) {
        menu.Update(kStartupDt);
        if (!BANANA_HBM_FIX) cleared = frame;
    }
    EXPECT_NEAR(121.0f, float(cleared), 1.01f) << "the first update past 2.0 s";
    EXPECT_FALSE(BANANA_IN_WORKOUT_STATE);

    // A second visit without a workout in between arms nothing.
    MainMenuState again;
    again.Init(nullptr);
    EXPECT_FALSE(BANANA_HBM_FIX);
    EXPECT_FALSE(again.IsFinished());
}

// The worker's body as started by InitAsync, its loading replaced by a wait
// for the test and a pause that a missing join would cut short (sleeps on
// the virtual clock: the thread is idle while it waits).
struct StartupTestSlowLoad : LogoAndStartupState {
    void LoadStartupData() override {
        threadName = OSGetThreadName(OSGetCurrentThread());
        started = true;
        while (!go.load()) OSSleepTicks(OSMillisecondsToTicks(1));
        OSSleepTicks(OSMillisecondsToTicks(50));
        loaded = true;
    }
    std::string threadName;
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    std::atomic<bool> loaded{false};
};

// A TGA of w x h grey pixels (24 bits, top row first), written by hand.
void StartupWriteTga(const std::filesystem::path& path, u16 w, u16 h) {
    std::filesystem::create_directories(path.parent_path());
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(w & 0xFF), char(w >> 8), char(h & 0xFF),
                         char(h >> 8), 24, 0x20};
    bytes.append(size_t(w) * h * 3, char(0x80));
    std::ofstream(path, std::ios::binary) << bytes;
}

// A disc of the test's own with the two pictures (no logo video), the game's
// shortcuts and a game application whose loading indicator the state uses.
class LogoAndStartupInitTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        previousRoot = DVDGetRoot();
        StartupWriteTga(disc.Root() / "wii" / "Startup" / "Disclaimer_DAZO_EN.tga", 8, 4);
        StartupWriteTga(disc.Root() / "wii" / "Startup" / "ondravel_logo.tga", 4, 8);
        DVDSetRoot(disc.Root().c_str());
        region = Global::GAME_REGION;
        Global::GAME_REGION = 0;
        FileSystem::Instance()->Init();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
        environment.Init();
        previousApp = g_pGameApp;
        g_pGameApp = &app;
    }
    void TearDown() override {
        g_pGameApp = previousApp;
        UncacheShaders();
        LocaDB::Instance()->Exit();
        environment.Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        TextureManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        Global::GAME_REGION = region;
        DVDSetRoot(previousRoot.c_str());
        DeviceTest::TearDown();
    }

    const TestFolder disc{"logo_and_startup_disc"};
    std::string previousRoot;
    int region = 0;
    GameEnvironment environment;
    GameApplication app;
    GameApplication* previousApp = nullptr;
};

TEST_F(LogoAndStartupInitTest, InitAsyncLoadsThePicturesStartsTheWorkerAndExitJoinsIt) {
    StartupTestSlowLoad state;
    state.InitAsync(nullptr);
    TextureManager* textures = TextureManager::Instance();
    const auto loaded = [&](const char* path) {
        return textures->GetTextureInfo(textures->NormalizeFilename(String(path)), false).texture;
    };
    ASSERT_NE(nullptr, state.GetSplash(0));
    EXPECT_NE(textures->GetMissingTexture(), state.GetSplash(0));
    EXPECT_EQ(loaded("[PFP]/Startup/Disclaimer_DAZO_EN.tga"), state.GetSplash(0));
    EXPECT_EQ(loaded("[PFP]/Startup/ondravel_logo.tga"), state.GetSplash(1));
    EXPECT_FLOAT_EQ(6.0f, state.GetHoldTime(0));
    EXPECT_FLOAT_EQ(4.0f, state.GetHoldTime(1));
    EXPECT_EQ(-1, state.GetVideoIndex());
    for (int polls = 0; polls < 20000 && !state.started.load(); ++polls) OSSleepTicks(OSMillisecondsToTicks(1));
    ASSERT_TRUE(state.started.load());
    EXPECT_EQ("InitializeStartupData", state.threadName);

    // The pictures end before the loading: black, with the indicator on.
    EXPECT_FALSE(app.GetLoadingScreen().IsEnabled());
    for (int frame = 0; frame < 1200 && state.GetPhase() != LogoAndStartupState::DONE; ++frame) {
        state.Update(kStartupDt);
    }
    ASSERT_EQ(LogoAndStartupState::DONE, state.GetPhase());
    EXPECT_TRUE(app.GetLoadingScreen().IsEnabled());
    EXPECT_FALSE(state.IsFinished());

    state.go = true;
    state.Exit();
    EXPECT_TRUE(state.loaded.load()) << "Exit returned before the worker ended";
    EXPECT_TRUE(state.IsFinished());
    EXPECT_EQ(nullptr, state.GetSplash(0));
}

// The player's memory through the game's hooks, counted.
int gLogoVideoLiveBlocks = 0;
void* LogoVideoAlloc(u32 bytes) {
    void* block = VornAlloc(bytes);
    if (block != nullptr) ++gLogoVideoLiveBlocks;
    return block;
}
void LogoVideoFree(void* block) {
    if (block != nullptr) --gLogoVideoLiveBlocks;
    VornFree(block);
}

// A video of frames flat 16 x 16 pictures at 25 fps, a key every 5, no sound.
std::vector<u8> LogoWriteVideo(u32 frames) {
    std::vector<std::vector<u8>> pictures;
    std::vector<u8> rgb(16 * 16 * 3, u8(0xC0));
    for (u32 f = 0; f < frames; ++f) {
        pictures.emplace_back();
        EXPECT_TRUE(VornJpegEncode(rgb.data(), 16, 16, 85, pictures.back()));
    }
    std::vector<u8> out;
    std::string why;
    EXPECT_TRUE(VornWrite(16, 16, 25, 1, 5, pictures, {}, out, why)) << why;
    return out;
}

// The publisher's video between the disclaimer and the studio's picture:
// whatever it did before, it starts over from its first frame when the
// disclaimer has gone; while it plays, the pictures stand still and the skip
// input does nothing; once it is done the studio's picture fades in. Exit
// closes it and the player's memory goes back.
TEST_F(LogoAndStartupInitTest, ThePublishersVideoPlaysFromItsStartBetweenThePictures) {
    // The skip input pressed by the test, the player's memory counted and
    // the quad renderer, all put back however the test ends.
    struct Setting {
        Setting() {
            InputController::AtExit();
            skip = new StartupTestMapper();
            skip->known.insert(kStartupSkipId);
            InputController::Instance()->RegisterInputMapper("startup_test", skip);
            VornSetMemory(&LogoVideoAlloc, &LogoVideoFree);
            gLogoVideoLiveBlocks = 0;
            Render3D::Init();
        }
        ~Setting() {
            Render3D::Exit();
            VornSetMemory(previousAlloc, previousFree);
            InputController::Instance()->UnregisterInputMapper("startup_test");  // deletes it
            InputController::AtExit();
        }
        StartupTestMapper* skip = nullptr;
        const VornMemAlloc previousAlloc = VornGetAlloc();
        const VornMemFree previousFree = VornGetFree();
    } setting;
    StartupTestMapper* skip = setting.skip;
    constexpr u32 kFrames = 10;  // 0.4 s: 24 updates of 1/60 s
    const std::vector<u8> bytes = LogoWriteVideo(kFrames);
    for (const char* name : {"Logo_Mendrel_NTSC_SD.vrn", "Logo_Mendrel_PAL_SD.vrn"}) {
        const std::filesystem::path path = disc.Root() / "wii" / "Videos" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    // One game frame: the update, the reads it queued landed, then 1/60 s.
    const auto step = [](const std::function<void()>& update) {
        update();
        DVDWaitIdle();
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
    };
    // The middle row of the back buffer drawn by the state: left edge, centre,
    // right edge (red only: both pictures are grey).
    const auto drawnRow = [](const LogoAndStartupState& drawn) {
        drawn.Render();
        const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
        const u32 y = back->GetHeight() / 2;
        return std::vector<int>{GXHostReadEfbColor(1, y).r, GXHostReadEfbColor(back->GetWidth() / 2, y).r,
                                GXHostReadEfbColor(back->GetWidth() - 2, y).r};
    };
    {
        StartupTestLogoAndStartup state;
        state.PreInit(nullptr);
        state.SetLetterboxing(false);
        state.InitAsync(nullptr);
        VornVideo* video = state.GetVideo();
        ASSERT_NE(nullptr, video);
        ASSERT_NE(nullptr, video->GetHandle());
        EXPECT_EQ(u32(kFrames), video->GetHandle()->Frames);
        // Played part of the way beforehand: only a restart takes it back
        // to its first frame (a freshly opened video starts there anyway).
        for (int i = 0; i < 12; ++i) step([&] { video->Update(kStartupDt); });
        const u32 playedBefore = video->GetHandle()->LastFrameNum;
        ASSERT_GT(playedBefore, 2u);

        // The disclaimer: the video stands by untouched.
        int frame = 0;
        while (state.GetSplashIndex() == 0 && frame < 600) {
            ++frame;
            step([&] { state.Update(kStartupDt); });
            if (state.GetSplashIndex() == 0) {
                EXPECT_EQ(-1, state.GetVideoIndex());
                EXPECT_EQ(playedBefore, video->GetHandle()->LastFrameNum) << frame;
            }
            if (frame == 200) {
                for (const int red : drawnRow(state)) EXPECT_NEAR(0x80, red, 3) << "the disclaimer, held";
            }
        }
        ASSERT_EQ(1, state.GetSplashIndex());
        EXPECT_NEAR(390.0f, float(frame), 1.01f) << "6 s hold after 0.5 s fade-in, 0.5 s fade-out";
        EXPECT_EQ(0, state.GetVideoIndex());
        EXPECT_EQ(0u, video->GetHandle()->LastFrameNum) << "the video was not started over";

        // The video, skip pressed all along: one picture after another from
        // the first, the studio's picture waiting at alpha 0.
        std::vector<u32> shown;
        int videoUpdates = 0;
        while (state.GetVideoIndex() == 0 && videoUpdates < 200) {
            skip->pressed = {{kStartupSkipId, -1}};
            step([&] { state.Update(kStartupDt); });
            ++videoUpdates;
            if (state.GetVideoIndex() != 0) break;
            if (shown.empty() || shown.back() != video->GetHandle()->LastFrameNum) {
                shown.push_back(video->GetHandle()->LastFrameNum);
            }
            EXPECT_EQ(1, state.GetSplashIndex());
            EXPECT_EQ(LogoAndStartupState::FADING_IN, state.GetPhase());
            EXPECT_EQ(0.0f, state.GetAlpha());
            if (videoUpdates == 5) {
                for (const int red : drawnRow(state)) EXPECT_NEAR(0xC0, red, 4) << "the video over the whole width";
            }
        }
        skip->pressed.clear();
        std::vector<u32> expected;
        for (u32 n = 1; n <= kFrames; ++n) expected.push_back(n);
        EXPECT_EQ(expected, shown);
        EXPECT_TRUE(video->IsFinished());
        EXPECT_EQ(1, state.GetVideoIndex());
        EXPECT_NEAR(24.0f, float(videoUpdates), 2.01f) << "ten frames at 25 fps";
        // The update that found the video done went on with the picture.
        EXPECT_GT(state.GetAlpha(), 0.0f);

        // The studio's picture: 4 s from its start (the fade-in within), then
        // out; then done, the worker's loading having ended long before.
        int pictureUpdates = 0;
        while (state.GetPhase() != LogoAndStartupState::DONE && pictureUpdates < 600) {
            step([&] { state.Update(kStartupDt); });
            ++pictureUpdates;
        }
        EXPECT_NEAR(270.0f, float(pictureUpdates + 1), 1.01f) << "4 s shown, 0.5 s fade-out";
        EXPECT_TRUE(state.IsFinished());
        EXPECT_EQ(1, state.GetVideoIndex());

        ASSERT_GT(gLogoVideoLiveBlocks, 0);
        state.Exit();
        EXPECT_EQ(nullptr, state.GetVideo());
        EXPECT_EQ(0, gLogoVideoLiveBlocks) << "the video's memory outlived Exit";
        EXPECT_EQ(1, state.loads);
        state.PostExit();
    }
}

}  // namespace
