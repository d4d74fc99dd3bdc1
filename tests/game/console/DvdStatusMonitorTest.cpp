// The disc-error monitor over the drive stand-in: the message for each region,
// language and disc status (bytes as literals), the modal loop's ends (probe
// done, reset, nothing ahead in the schedule), the spin-up screen, the probe
// for suspected trouble, the stream error and the error screen's pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/core/FatalError.h"
#include "base/files/FileSystem.h"
#include "engine/device/DeviceTestSupport.h"
#include "game/GameTrace.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/console/ResetHandling.h"
#include "game/console/WiiPointer.h"
#include "game/services/Global.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXHost.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSFont.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "sound/Main.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "platform/sc/SC.h"

#include "tests/game/console/RomFontReader.h"

#include "tests/support/TestFolder.h"

namespace {

struct DvdFrameSeen {
    unsigned entry;
    unsigned frame;
    std::string message;  // what the previous frame chose
    bool indicator;
};
std::vector<DvdFrameSeen> gDvdFrames;
void (*gDvdScript)(unsigned entry, unsigned frame) = nullptr;
std::vector<std::string> gDvdFatal;

void DvdRecordFrame(unsigned entry, unsigned frame) {
    gDvdFrames.push_back({entry, frame, DvdStatusMonitor::message, DvdStatusMonitor::showLoadingAnimation});
    if (gDvdScript != nullptr) gDvdScript(entry, frame);
}
void DvdKeepFatal(const char* message) { gDvdFatal.emplace_back(message); }
// The file layer clears its error only when the drive's next disc check (set
// off every 10 ms by an alarm) finds the disc: wait for that, not for frames.
bool DvdWaitForStatusOk() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileSystem::Instance()->GetStatus() != FileSystem::FILESYSTEM_STATUS_OK) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        // The re-check is an alarm on the test's virtual clock: the sleep moves it.
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    return true;
}
bool DvdNothingAhead() { return false; }

class DvdStatusMonitorTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        devicetest::OrthoScreenTest::SetUp();
        previousRoot = DVDGetRoot();
        const std::string probe = disc.Path("wii/Startup/Homebutton/HomeButton2");
        std::filesystem::create_directories(probe);
        std::ofstream(probe + "/home.csv") << "id,x,y,w,h\nhome,0,0,640,480\nclose,0,0,64,32\n";
        DVDSetRoot(disc.Root().c_str());
        gDvdFrames.clear();
        gDvdFatal.clear();
        gDvdScript = nullptr;
        DvdStatusMonitor::HostSetFrameHook(&DvdRecordFrame);
        previousHandler = FatalError::SetFatalErrorHandler(&DvdKeepFatal);
        ResetHandling::HostReset();
        ResetHandling::Init();
        OSHostClearExit();
        // A loop that ended without a probe (reset, fatal) leaves the flag set.
        DvdStatusMonitor::hasStreamError = false;
    }
    void TearDown() override {
        if (initialised) DvdStatusMonitor::Exit();
        DVDInjectError(DVD_STATE_END);
        DVDInjectSpinUp(0);
        DVDWaitIdle();
        FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
        DvdStatusMonitor::HostSetFrameHook(nullptr);
        DvdStatusMonitor::HostSetScheduleAhead(nullptr);
        DvdStatusMonitor::hasStreamError = false;
        FatalError::SetFatalErrorHandler(previousHandler);
        ResetHandling::HostReset();
        OSHostClearExit();
        OSHostSetFontEncode(-1);
        HostGetOptions().language = -1;
        HostGetOptions().headless = false;
        Global::GAME_REGION = region;
        GameTrace::Close();
        DVDSetRoot(previousRoot.c_str());
        devicetest::OrthoScreenTest::TearDown();
    }
    void Init(int gameRegion, int consoleLanguage) {
        Global::GAME_REGION = gameRegion;
        HostGetOptions().language = consoleLanguage;
        DvdStatusMonitor::Init();
        initialised = true;
    }
    // The trace lines written while run runs.
    template <class F>
    std::vector<std::string> Traced(F run) {
        const std::string path = traceFolder.Path("trace.txt");
        EXPECT_TRUE(GameTrace::Open(path.c_str()));
        run();
        GameTrace::Close();
        std::vector<std::string> texts;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const size_t first = line.find(' ');
            const size_t second = line.find(' ', first + 1);
            if (line.find("dvd-") != std::string::npos) texts.push_back(line.substr(second + 1));
        }
        return texts;
    }
    static int LitPixels() {
        int lit = 0;
        for (u32 y = 0; y < 480; y += 2) {
            for (u32 x = 0; x < 640; x += 2) lit += GXHostReadEfbColor(x, y).r > 128 ? 1 : 0;
        }
        return lit;
    }

    const TestFolder disc{"dvd_monitor_disc"};
    const TestFolder traceFolder{"dvd_monitor_trace"};
    std::string previousRoot;
    FatalError::Handler previousHandler = nullptr;
    const int region = Global::GAME_REGION;
    bool initialised = false;
};

// One row per region. Console languages: 0 Japanese, 1 English, 2 German,
// 3 French, 4 Spanish. The Latin bytes are Windows-1252, the Japanese ones
// Shift-JIS, written out by hand.
TEST_F(DvdStatusMonitorTest, TheMessageFollowsRegionLanguageAndDiscStatus) {
    struct Row {
        int region, console, column;
        s32 drive;
        const char* expected;
    };
    const Row rows[] = {
        {0, 2, 3, DVD_STATE_WRONG_DISK,  // wrong disc: the no-disc text
         "Bitte schiebe die Dervilan \x96 Brantel-Disc ein."},
        {0, 3, 1, DVD_STATE_RETRY,
         "Impossible de lire le disque.\x0A\x0AVeuillez vous r\xE9"
         "f\xE9rer au mode d'emploi Wii pour plus de d\xE9tails."},
        {1, 2, 0, DVD_STATE_NO_DISK, "Please insert the Quorvath disc."},  // German in America: English
        {2, 1, 6, DVD_STATE_NO_DISK,  // Japan, whatever the console's language
         "\x51\x75\x6F\x72\x76\x61\x74\x68\x20\x82\xCC\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xF0\x83\x5A\x83\x62"
         "\x83\x67\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
    };
    for (const Row& row : rows) {
        Init(row.region, row.console);
        EXPECT_EQ(row.column, DvdStatusMonitor::language) << row.region;
        EXPECT_FALSE(DvdStatusMonitor::CheckDvdError());
        EXPECT_STREQ("", DvdStatusMonitor::message);
        DVDInjectError(row.drive);
        EXPECT_TRUE(DvdStatusMonitor::CheckDvdError());
        EXPECT_STREQ(row.expected, DvdStatusMonitor::message) << row.region;
        EXPECT_FALSE(DvdStatusMonitor::showLoadingAnimation);
        DVDInjectError(DVD_STATE_END);
        FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
        DvdStatusMonitor::Exit();
        initialised = false;
    }
}

TEST_F(DvdStatusMonitorTest, TheTableHoldsTenRowsAndTheFatalTextsEndAsWritten) {
    int rowsWithText = 0;
    for (const auto& region : DvdStatusMonitor::ERROR_MESSAGE) {
        for (const auto& row : region) {
            const bool used = row[0][0] != '\0';
            rowsWithText += used ? 1 : 0;
            for (const char* text : row) EXPECT_EQ(used, text[0] != '\0');
            EXPECT_STREQ(row[0], row[1]);
        }
    }
    EXPECT_EQ(10, rowsWithText);
    // German fatal: "Dr\xFC" "cke" (the u umlaut before a hex letter).
    EXPECT_EQ(0, std::strncmp(DvdStatusMonitor::ERROR_MESSAGE[0][3][3] + 29, "Dr\xFC" "cke den", 10));
    EXPECT_STREQ(DvdStatusMonitor::ERROR_MESSAGE[1][2][2], DvdStatusMonitor::ERROR_MESSAGE[0][2][2]);
    const char* jpFatal = DvdStatusMonitor::ERROR_MESSAGE[2][6][3];
    EXPECT_EQ(137u, std::strlen(jpFatal));
    EXPECT_EQ(0, std::strncmp(jpFatal, "\x83\x47\x83\x89\x81\x5B", 6));  // "エラー"
    EXPECT_STREQ("", DvdStatusMonitor::ERROR_MESSAGE[1][3][0]);        // America, German
}

// A disc taken out, put back at frame 5 and spinning up until frame 9: the
// message until the drive answers, then black with the indicator and no
// text until the probe read is done; the loop ends there.
TEST_F(DvdStatusMonitorTest, AnErrorLoopsUntilTheProbeReadsAndShowsTheIndicatorWhileSpinningUp) {
    Init(1, 1);
    WiiPointer::isEnabled = true;
    gDvdScript = [](unsigned, unsigned frame) {
        if (frame == 5) {
            DVDInjectSpinUp(1);  // first: the drive must not take the read in between
            DVDInjectError(DVD_STATE_END);
            EXPECT_TRUE(DvdWaitForStatusOk()) << "the disc check finds the disc";
        }
        if (frame == 9) DVDInjectSpinUp(0);
    };
    DVDInjectError(DVD_STATE_NO_DISK);
    bool resolved = false;
    const auto lines = Traced([&] { resolved = DvdStatusMonitor::Update(); });
    EXPECT_TRUE(resolved);
    EXPECT_EQ((std::vector<std::string>{"dvd-error 1", "dvd-resolved"}), lines);
    ASSERT_GE(gDvdFrames.size(), 10u);
    EXPECT_EQ("Please insert the Quorvath disc.", gDvdFrames[1].message);
    EXPECT_FALSE(gDvdFrames[1].indicator);
    EXPECT_EQ(9u, gDvdFrames.back().frame) << "the read completes once the disc spins";
    // Spinning up (frames 5 to 8 chose what 6 to 9 saw): no text, the indicator.
    for (size_t i = 6; i < gDvdFrames.size(); ++i) {
        EXPECT_EQ("", gDvdFrames[i].message) << "frame " << gDvdFrames[i].frame;
        EXPECT_TRUE(gDvdFrames[i].indicator) << "frame " << gDvdFrames[i].frame;
    }
    EXPECT_TRUE(WiiPointer::isEnabled);
    EXPECT_FLOAT_EQ(1.0f, CSound::Main::GetMasterVolume());
    EXPECT_FALSE(DvdStatusMonitor::Update());
}

TEST_F(DvdStatusMonitorTest, TheScreenShowsTheTextCentredOrNothingWhileSpinningUp) {
    Init(0, 1);
    DVDInjectError(DVD_STATE_FATAL_ERROR);
    ASSERT_TRUE(DvdStatusMonitor::CheckDvdError());
    EXPECT_STREQ(DvdStatusMonitor::ERROR_MESSAGE[0][0][3], DvdStatusMonitor::message);
    DvdStatusMonitor::Render();
    GXDrawDone();
    EXPECT_GT(LitPixels(), 200);
    EXPECT_EQ(0, GXHostReadEfbColor(20, 20).r);
    DVDInjectError(DVD_STATE_END);
    DVDInjectSpinUp(1);
    FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
    EXPECT_FALSE(DvdStatusMonitor::CheckDvdError());
    EXPECT_TRUE(DvdStatusMonitor::showLoadingAnimation);
    DvdStatusMonitor::Render();
    GXDrawDone();
    EXPECT_EQ(0, LitPixels());
}

TEST_F(DvdStatusMonitorTest, TheJapaneseScreenIsAPrePreparedPicture) {
    Init(2, 1);
    DVDInjectError(DVD_STATE_RETRY);
    ASSERT_TRUE(DvdStatusMonitor::CheckDvdError());
    EXPECT_EQ(nullptr, DvdStatusMonitor::romFont);  // deleted once the pictures were drawn
    DvdStatusMonitor::Render();
    GXDrawDone();
    EXPECT_GT(LitPixels(), 200);
}

// Each kind of drive error the screen shows, in every language of the two
// Latin regions, read back from the frame letter by letter against the ROM
// font's own glyphs. The glyph textures are written again for every letter:
// a screen drawn from the texture cache's stale copies reads "ThThTh...".
TEST_F(DvdStatusMonitorTest, EveryKindOfMessageReadsBackLetterByLetterInEveryLatinLanguage) {
    struct Row {
        int region;
        u8 console;
    };
    const Row rows[] = {{0, SC_LANG_ENGLISH}, {0, SC_LANG_GERMAN},  {0, SC_LANG_FRENCH}, {0, SC_LANG_SPANISH},
                        {0, SC_LANG_ITALIAN}, {0, SC_LANG_DUTCH},   {1, SC_LANG_ENGLISH}, {1, SC_LANG_FRENCH},
                        {1, SC_LANG_SPANISH}};
    const s32 kinds[] = {DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY, DVD_STATE_FATAL_ERROR};
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    for (const Row& row : rows) {
        Init(row.region, row.console);
        for (const s32 kind : kinds) {
            DVDInjectError(kind);
            ASSERT_TRUE(DvdStatusMonitor::CheckDvdError());
            const std::string message = DvdStatusMonitor::message;
            ASSERT_FALSE(message.empty()) << row.region << " " << int(row.console) << " " << kind;
            DvdStatusMonitor::Render();
            GXDrawDone();
            const romfontread::Reader reader(back->GetWidth(), back->GetHeight());
            EXPECT_EQ(romfontread::Spoken(message, false), romfontread::Spoken(reader.Read(), false))
                << "region " << row.region << ", console language " << int(row.console) << ", drive " << kind;
        }
        DVDInjectError(DVD_STATE_END);
        FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
        DvdStatusMonitor::Exit();
        initialised = false;
    }
}

// In Japan the screen shows the pictures drawn at start-up with the
// Shift-JIS font (the "no disc" picture also for the wrong disc); each
// reads back as its text, the double-byte characters as the font's boxes.
TEST_F(DvdStatusMonitorTest, TheJapanesePicturesReadBackAsTheirTexts) {
    OSHostSetFontEncode(OS_FONT_ENCODE_SJIS);
    Init(2, SC_LANG_JAPANESE);
    struct Kind {
        s32 drive;
        int shown;  // the message the picture holds
    };
    const Kind kinds[] = {{DVD_STATE_NO_DISK, 0}, {DVD_STATE_WRONG_DISK, 0}, {DVD_STATE_RETRY, 2},
                          {DVD_STATE_FATAL_ERROR, 3}};
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    for (const Kind& kind : kinds) {
        DVDInjectError(kind.drive);
        ASSERT_TRUE(DvdStatusMonitor::CheckDvdError());
        DvdStatusMonitor::Render();
        GXDrawDone();
        const romfontread::Reader reader(back->GetWidth(), back->GetHeight());
        const std::string read = reader.Read();
        EXPECT_EQ(romfontread::Spoken(DvdStatusMonitor::ERROR_MESSAGE[2][6][kind.shown], true),
                  romfontread::Spoken(read, true))
            << "drive " << kind.drive;
    }
}

TEST_F(DvdStatusMonitorTest, AResetEndsTheLoopOfAFatalError) {
    Init(1, 1);
    gDvdScript = [](unsigned, unsigned frame) {
        if (frame == 3) OSHostPressReset();
    };
    DVDInjectError(DVD_STATE_FATAL_ERROR);
    const auto lines = Traced([] { DvdStatusMonitor::Update(); });
    EXPECT_EQ((std::vector<std::string>{"dvd-error 4"}), lines);
    EXPECT_EQ(4u, gDvdFrames.size());
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
    EXPECT_TRUE(ResetHandling::HasExited());
}

TEST_F(DvdStatusMonitorTest, HeadlessALoopWithNothingAheadInTheScheduleIsFatal) {
    Init(1, 1);
    HostGetOptions().headless = true;
    DvdStatusMonitor::HostSetScheduleAhead(&DvdNothingAhead);
    gDvdScript = [](unsigned, unsigned frame) {
        if (frame == 1) DVDInjectError(DVD_STATE_END);  // only a fatal handler that returns gets here
    };
    DVDInjectError(DVD_STATE_NO_DISK);
    DvdStatusMonitor::Update();
    ASSERT_FALSE(gDvdFatal.empty());
    EXPECT_EQ("Disc error loop (disc status 1) still running with no input line ahead", gDvdFatal[0]);
}

TEST_F(DvdStatusMonitorTest, AProbeFileThatDoesNotOpenWithoutADriveErrorIsFatalAndNamesIt) {
    Init(1, 1);
    std::filesystem::remove(disc.Path("wii/Startup/Homebutton/HomeButton2/home.csv"));
    DvdStatusMonitor::OnSoundStreamError();
    DvdStatusMonitor::Update();
    ASSERT_EQ(1u, gDvdFatal.size());
    EXPECT_EQ("Disc probe file \"wii/Startup/Homebutton/HomeButton2/home.csv\" does not open", gDvdFatal[0]);
    gDvdFatal.clear();
    DvdStatusMonitor::CheckErrorWithDummyIO();
    ASSERT_EQ(1u, gDvdFatal.size());
}

// The disc answers: the probe completes at once, no error frame runs, only
// the silencing and restoring happen.
TEST_F(DvdStatusMonitorTest, AStreamErrorIsResolvedAtTheNextUpdateWithoutAFrame) {
    Init(1, 1);
    DvdStatusMonitor::OnSoundStreamError();
    EXPECT_TRUE(DvdStatusMonitor::HasStreamError());
    std::vector<std::string> lines = Traced([] { EXPECT_TRUE(DvdStatusMonitor::Update()); });
    EXPECT_EQ((std::vector<std::string>{"dvd-error 0", "dvd-resolved"}), lines);
    EXPECT_TRUE(gDvdFrames.empty());
    EXPECT_FALSE(DvdStatusMonitor::HasStreamError());
    EXPECT_FALSE(DvdStatusMonitor::Update());
}

// Healthy: nothing shows. Spinning up for good: after 1.0 s of 10 ms polls
// (virtual time does not move while the main thread only sleeps) the loop.
TEST_F(DvdStatusMonitorTest, TheProbeReturnsOnAHealthyDiscAndEntersTheLoopAfterOneSecond) {
    Init(1, 1);
    std::vector<std::string> lines = Traced([] { DvdStatusMonitor::CheckErrorWithDummyIO(); });
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(gDvdFrames.empty());

    DVDInjectSpinUp(1);
    gDvdScript = [](unsigned, unsigned frame) {
        if (frame == 2) DVDInjectSpinUp(0);
    };
    lines = Traced([] { DvdStatusMonitor::CheckErrorWithDummyIO(); });
    EXPECT_EQ((std::vector<std::string>{"dvd-error 0", "dvd-resolved"}), lines);
    ASSERT_EQ(3u, gDvdFrames.size());
    EXPECT_TRUE(gDvdFrames[1].indicator);
    EXPECT_EQ("", gDvdFrames[1].message);
}

// A video opened on the "Loader" meets an unreadable disc: the loop, its
// screen and what it silences belong to the main thread, whose next update
// runs it once; the Loader waits for it.
TEST_F(DvdStatusMonitorTest, AnErrorMetOnAnotherThreadIsResolvedByTheMainThreadsNextUpdate) {
    Init(1, 1);
    WiiPointer::isEnabled = true;
    std::atomic<bool> returned{false};
    std::thread loader([&] {
        DvdStatusMonitor::ResolveError();
        returned = true;
    });
    bool resolved = false;
    const auto lines = Traced([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!resolved && !returned && std::chrono::steady_clock::now() < give_up) {
            resolved = DvdStatusMonitor::Update();
            if (!resolved) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    loader.join();
    EXPECT_TRUE(resolved) << "the other thread ran the loop itself";
    EXPECT_TRUE(returned);
    EXPECT_EQ((std::vector<std::string>{"dvd-error 0", "dvd-resolved"}), lines);
    EXPECT_TRUE(WiiPointer::isEnabled);
    EXPECT_FALSE(DvdStatusMonitor::Update()) << "one request, one loop";
}

// The program ends while the Loader waits: no update comes any more.
TEST_F(DvdStatusMonitorTest, AThreadWaitingForTheLoopGoesOnWhenTheProgramEnds) {
    Init(1, 1);
    std::thread loader([] { DvdStatusMonitor::ResolveError(); });
    DvdStatusMonitor::ReleaseWaiters();
    loader.join();
    const auto lines = Traced([] { EXPECT_FALSE(DvdStatusMonitor::Update()); });
    EXPECT_TRUE(lines.empty());
}

}  // namespace
