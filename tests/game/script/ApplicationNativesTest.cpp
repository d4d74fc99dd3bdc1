// The state-machine script's natives as the application registers them: the
// full table and nothing else, ContentType, no script no natives; the natives
// the application implements (workout clock, profile, dates, the console's
// exits with the flash-write delay) and the main thread's queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "base/files/FileSystem.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "game/GameApplication.h"
#include "game/GameTrace.h"
#include "game/Global.h"
#include "game/console/ForceFeedback.h"
#include "game/console/WiiPointer.h"
#include "game/script/ApplicationNatives.h"
#include "game/services/ResetHandling.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSTime.h"
#include "profile/Goal.h"
#include "profile/Options.h"
#include "profile/PlayerProfile.h"
#include "sound/Main.h"
#include "tests/profile/ProfileStorageFixture.h"
#include "tests/support/TestFolder.h"
#include "ui/CMain.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/loca/LocaDB.h"

namespace {

// Every script name of the native table, written out from the table itself.
const char* const kNativeNames[] = {
    "Create2DFlashPanel", "Create2DFlashPanelModal", "Create3DFlashPanel", "InitFlashPanelSync",
    "InitFlashPanelAsync", "DestroyFlashPanel", "SetFlashPanelOffset", "SetFlashPanelRotation",
    "StartFadeInEffect", "StartFadeOutEffect", "RegisterKeyEvent", "PanelReady", "GetPanelID", "ListenToEvents",
    "ListenToEventsAllPanels", "AcquireLock", "ReleaseLock", "ClearRenderQueue", "AddToRenderQueue",
    "BroadcastCommand", "BroadcastCommandMultiParams", "SendCommand", "CloseModalDialog", "SetBackground",
    "EnableBackgroundAnimation", "ResetBackgroundUVs", "FadeInBackground", "FadeOutBackground", "SetLanguage",
    "DisableInput",
    "PrepareState", "PopOldStates", "EndGame",
    "GetWorkoutIDByBaseDir", "GetClassIDByBaseDir", "GetWorkoutBaseDirByID", "GetClassTypeByID",
    "GetWorkoutTypeByID", "IsFitnessTest", "GetNumberOfWorkouts", "GetAllWorkoutIDs", "PauseWorkout",
    "RestartWorkout", "GetGameTimer", "IsWorkoutFinished",
    "PlaySound", "SoundPlayUiSoundEvent", "PlayFitnesstestVoice", "PauseSound", "SoundPlaylistPlayNext",
    "PlaylistAnalyzeStart", "PlaylistAnalyzeStop", "PlaylistSetByIndex", "PlaylistGetSongsToAnalyze",
    "StopWorkout",
    "EnableCamera", "IsCameraAttached", "GetUseCamera", "SetUseCamera", "NotifyCalibrationUIOpen",
    "ForceEnabledMoveNavigation", "SetMoveCalibrationAborted", "GetCalibrationStatusMsg", "IsMoveCtrlReady",
    "IsMoveCtrlCalibrated", "GetMoveCtrlThresholds", "SetMoveCtrlThresholds", "PlayRumble", "EnablePointer",
    "ChangeProfile", "GetCurrentProfileIndex", "UpdateOptionsSettings", "SetProfileData", "SetProfileName",
    "SaveProfile", "DeleteProfile", "SetProfileGoal",
    "IsOnline", "IsHD", "IsUSVersion", "IsLittleEndianDate", "GetLogoPath", "GetLotErrorMessage",
    "LotGotoDataManagement", "GotoCalendar", "LotDeleteSaveFile", "CheckProfileDate", "IgnoreTimeStamp",
    "ShowDateLotMessage", "ClearLotMessage",
    "RegisterEventListener", "UnRegisterEventListener",
};

// The names of the C functions among the state's globals.
std::set<std::string> GlobalCFunctions(LuaScript& script) {
    // Walks the globals table with lua_next: it takes the key from the stack and puts the next key
    // and its value there. Popping one drops the value and leaves the key for the next round; the
    // end pushes nothing, so the stack is level again.
    lua_State* L = script.GetState();
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // The key's type is checked first because lua_tostring turns a number key into a string in
        // place, which would confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

// Evaluates an expression by loading a one-line script that stores it in the global result, then
// reads that global. Load also runs the text, so the value is there at once. A native with no
// result has to hand back nil, since tostring without a value is a script error.
std::string EvalText(LuaScript& script, const std::string& expression) {
    const std::string text = "result = tostring(" + expression + ")";
    script.Load(reinterpret_cast<const unsigned char*>(text.c_str()), unsigned(text.size()));
    lua_State* L = script.GetState();
    lua_getglobal(L, "result");
    // lua_tostring gives null for a nil global, and its pointer holds just while the value is on
    // the stack, so the text is copied before the pop.
    const char* value = lua_tostring(L, -1);
    std::string out = value != nullptr ? value : "";
    lua_pop(L, 1);
    return out;
}

// The script is read from a disc of the test's own.
class NativeRegistrationTest : public ::testing::Test {
protected:
    // The old disc root is kept before it is replaced. The shortcut makes [Scripts] lead to the
    // Scripts folder of the test's disc, which a test fills or leaves empty as it needs.
    void SetUp() override {
        ScriptManager::Instance()->Init();
        savedRoot = DVDGetRoot();
        DVDSetRoot(disc.Root().c_str());
        FileSystem::Instance()->SetShortcut("[Scripts]", "/Scripts");
    }
    void TearDown() override {
        // The UI host and the game stack pointer outlive the test, while the script and stack they
        // name do not, so both are cleared here.
        CVesk::CMain::Instance()->SetScript(nullptr);
        FileSystem::Instance()->RemoveShortcut("[Scripts]");
        // Later tests of the binary expect the disc root they had.
        DVDSetRoot(savedRoot.c_str());
        g_pGameStack = nullptr;
        ScriptManager::Instance()->Exit();
    }
    const TestFolder disc{"native_registration_disc"};
    std::string savedRoot;
};

// A text argument the script leaves out or gives as no text (a table, a
// boolean) reaches the native as null: every native that takes a text copes,
// whatever the game has set up.
TEST_F(NativeRegistrationTest, NativesTakingTextsCopeWithNoText) {
    LuaScript script;
    RegisterScriptNatives(&script);
    ScriptManager::Instance()->SetScriptAsActive(&script);
    const char* const kTakesText[] = {
        "Create2DFlashPanel", "Create2DFlashPanelModal", "Create3DFlashPanel", "GetPanelID", "BroadcastCommand",
        "BroadcastCommandMultiParams", "SendCommand", "SetBackground", "SetLanguage", "PrepareState",
        "GetWorkoutIDByBaseDir", "GetClassIDByBaseDir", "GetWorkoutBaseDirByID", "GetClassTypeByID",
        "GetWorkoutTypeByID", "IsFitnessTest", "PlaySound", "SoundPlayUiSoundEvent", "PlayFitnesstestVoice",
        "SetProfileName", "SetProfileGoal", "RegisterEventListener", "UnRegisterEventListener",
    };
    for (const char* name : kTakesText) {
        // Each entry continues pcall's argument list, hence the leading comma; the empty one
        // passes nothing. They give tables, booleans, and a number followed by tables.
        for (const char* arguments : {"", ", {}, {}, {}, {}", ", true, false, true, false", ", 1, {}, {}, {}"}) {
            // pcall catches a script error and returns false first. The extra parentheses cut its
            // results to that first one, as in (pcall(PlaySound, {}, {}, {}, {})), whatever the
            // native returns after it.
            const std::string call = std::string("(pcall(") + name + arguments + "))";
            EXPECT_EQ("true", EvalText(script, call)) << call;  // returned, without a script error
        }
    }
}

TEST_F(NativeRegistrationTest, EveryNativeOfTheTableAndNoOtherCFunction) {
    ASSERT_EQ(92u, sizeof kNativeNames / sizeof kNativeNames[0]);
    LuaScript fresh;
    LuaScript script;
    RegisterScriptNatives(&script);
    // A bare state already has Lua's own C functions. Starting from its set and adding the names
    // makes the comparison exact both ways: a missing native and an extra one both fail. insert
    // also turns down a name that Lua itself uses.
    std::set<std::string> expected = GlobalCFunctions(fresh);
    for (const char* name : kNativeNames) {
        EXPECT_TRUE(expected.insert(name).second) << "listed twice: " << name;
    }
    EXPECT_EQ(expected, GlobalCFunctions(script));
    // A few answers through the registered proxies.
    EXPECT_EQ("0,0,0,0", EvalText(script, "table.concat(GetMoveCtrlThresholds(), \",\")"));
    EXPECT_EQ("true", EvalText(script, "IsHD()"));
    EXPECT_EQ("-1", EvalText(script, "GetPanelID(\"a/b\")"));
    EXPECT_EQ("nil", EvalText(script, "EndGame()"));
    EXPECT_EQ("0", EvalText(script, "GetGameTimer()"));
    EXPECT_EQ("true", EvalText(script, "IsWorkoutFinished()"));
}

TEST_F(NativeRegistrationTest, TheApplicationLoadsTheScriptAndRegistersContentTypeAndNatives) {
    std::filesystem::create_directories(disc.Root() / "Scripts");
    {
        std::ofstream out(disc.Path("Scripts/stateMachine.lua"));
        out << "inits = 0\nfunction init() inits = inits + 1 end\n";
    }
    GameApplication application;
    application.RegisterCallbackFunctions();
    EXPECT_EQ(&application.GetStack(), g_pGameStack);
    auto* script = dynamic_cast<LuaScript*>(application.GetStateMachineScript());
    ASSERT_NE(nullptr, script);
    // init adds 1 to inits, so 1 means that the file was run and init was called exactly once.
    EXPECT_EQ("1", EvalText(*script, "inits"));  // handed to the UI host
    EXPECT_EQ("0 1 2", EvalText(*script, "ContentType.Local .. ' ' .. ContentType.DLC .. ' ' .. ContentType.Extern"));
    EXPECT_EQ("1", EvalText(*script, "PanelType.PANEL_TYPE_2D_MODAL"));
    for (const char* name : kNativeNames) EXPECT_EQ("function", EvalText(*script, std::string("type(") + name + ")"));
    CVesk::CMain::Instance()->SetScript(nullptr);
    delete script;
}

// "SetLanguage" hands the code to the panels' players and nothing more: the
// game's texts stay in the language chosen at start-up, and so do the logo
// path and the date order that follow them.
TEST_F(NativeRegistrationTest, SetLanguageReachesThePanelsButNotTheGamesTexts) {
    // The region is a global that later tests read, so it is put back at the end. Together with
    // the English texts it gives the us_en logo and the month-first date.
    const int savedRegion = Global::GAME_REGION;
    Global::GAME_REGION = 1;
    std::filesystem::create_directories(disc.Root() / "loc");
    std::ofstream(disc.Path("loc/palvo__global.xml"))
        << "<loca><languages><l name=\"English\" master=\"true\"/><l name=\"French\"/></languages></loca>";
    std::ofstream(disc.Path("loc/palvo_french.xml")) << "<loca><sections/></loca>";
    // Init finds the language files through [LOCADB], so the shortcut comes first. English is the
    // master entry in the file and is what Init settles on.
    FileSystem::Instance()->SetShortcut("[LOCADB]", "/loc");
    FileSystem::Instance()->SetShortcut("[ZKLogos]", "/Logos");
    LocaDB::Instance()->Init();
    ASSERT_STREQ("English", LocaDB::Instance()->GetUsedLanguage().c_str());
    LuaScript script;
    RegisterScriptNatives(&script);
    EXPECT_EQ("/Logos/KVNC_us_en", EvalText(script, "GetLogoPath()"));
    EXPECT_EQ("false", EvalText(script, "IsLittleEndianDate()"));  // American English: month first

    EvalText(script, "SetLanguage(\"French\")");
    // The two sides are checked apart: the panels' host has French now, while LocaDB still has
    // English, which the logo path and date order go by.
    EXPECT_STREQ("French", CVesk::CMain::Instance()->GetLanguage().c_str());
    EXPECT_STREQ("English", LocaDB::Instance()->GetUsedLanguage().c_str());
    EXPECT_EQ("/Logos/KVNC_us_en", EvalText(script, "GetLogoPath()"));
    EXPECT_EQ("false", EvalText(script, "IsLittleEndianDate()"));

    CVesk::CMain::Instance()->SetLanguage("");
    LocaDB::Instance()->Exit();
    FileSystem::Instance()->RemoveShortcut("[ZKLogos]");
    FileSystem::Instance()->RemoveShortcut("[LOCADB]");
    Global::GAME_REGION = savedRegion;
}

TEST_F(NativeRegistrationTest, WithoutTheScriptNothingIsRegistered) {
    // The folder is there but stateMachine.lua is not. The stack pointer is set all the same; just
    // the script and its registration are left out.
    std::filesystem::create_directories(disc.Root() / "Scripts");
    GameApplication application;
    application.RegisterCallbackFunctions();
    EXPECT_EQ(&application.GetStack(), g_pGameStack);
    EXPECT_EQ(nullptr, application.GetStateMachineScript());
    EXPECT_EQ(0u, ScriptManager::Instance()->GetNumScripts());
}

TEST(ApplicationNativesTest, GameTimerTruncatesMilliseconds) {
    const struct {
        float seconds;
        int milliseconds;
    } cases[] = {{1.2345f, 1234}, {0.0f, 0}, {0.0009f, 0}, {2.0f, 2000}, {59.9999f, 59999}};
    // Cut, not rounded: 1.2345 s is 1234.5 ms and gives 1234, and 59.9999 s stays at 59999.
    for (const auto& c : cases) EXPECT_EQ(c.milliseconds, GameTimerMilliseconds(c.seconds)) << c.seconds;
    // The answers below are those for no workout, so the test stops if another one left a workout
    // behind.
    ASSERT_EQ(nullptr, WorkoutManager::Instance()->currentWorkout.load());
    EXPECT_EQ(0, LuaGetGameTimer());
    EXPECT_TRUE(LuaIsWorkoutFinished());
}

TEST(ApplicationNativesTest, VoiceDensityTruncatesWithinTheSoundSystemsRange) {
    // The fraction is dropped and the result kept from 0 to 3: 2.9 gives 2, -1 gives 0, 7.5 gives
    // 3. The limits have to apply before the cast, since a float such as 1e12 or NaN has no
    // defined value as an unsigned.
    const struct {
        float option;
        unsigned density;
    } cases[] = {{2.9f, 2}, {0.0f, 0}, {1.0f, 1}, {3.0f, 3}, {-1.0f, 0}, {7.5f, 3}, {1e12f, 3}};
    for (const auto& c : cases) EXPECT_EQ(c.density, VoiceDensityFromOption(c.option)) << c.option;
    EXPECT_EQ(0u, VoiceDensityFromOption(std::numeric_limits<float>::quiet_NaN()));
}

TEST(ApplicationNativesTest, PointerAndRumbleAndEndGame) {
    const bool was = WiiPointer::isEnabled;
    LuaEnablePointer(true);
    EXPECT_TRUE(WiiPointer::isEnabled);
    LuaEnablePointer(false);
    EXPECT_FALSE(WiiPointer::isEnabled);
    WiiPointer::isEnabled = was;
    LuaPlayRumble();  // reaches the rumble singleton without a controller
    LuaEndGame();
}

// Ticks of the console clock for a calendar moment.
OSTime TicksAt(int year, int month, int day, int hour, int minute) {
    using namespace std::chrono;
    const sys_days date = year_month_day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                         std::chrono::day(unsigned(day))};
    const sys_days epoch = year_month_day{std::chrono::year(2000), January, std::chrono::day(1)};
    // Counts whole days from 1 January 2000 and adds the time of day. For 15 March 2011, 08:00
    // that is 4091 days, so 4091 x 86400 + 28800 = 353491200 seconds, turned into ticks.
    const long seconds = long((date - epoch).count()) * 86400 + hour * 3600 + minute * 60;
    return OSSecondsToTicks(seconds);
}

void SetConsoleClock(int year, int month, int day, int hour, int minute) {
    // Virtual time is switched on first, so that OSGetTime already reads the clock being moved.
    // The clock is then advanced by the difference to the wanted moment, which is negative when
    // that moment is earlier, as from 15 to 14 March in the date cases.
    OSSetVirtualTime(true);
    OSAdvanceVirtualTime(TicksAt(year, month, day, hour, minute) - OSGetTime());
}

class ProfileNativesTest : public ProfileStorageFixture {
protected:
    void SetUp() override {
        // Read before the base fixture's SetUp and put back after its TearDown, so a disc root set
        // in between does not stay. The storage has to be up before the profile that saves to it,
        // and the profile goes before the storage does.
        savedRoot = DVDGetRoot();
        ProfileStorageFixture::SetUp();
        ASSERT_EQ(0, Storage()->Init().code);
        EProfile::CPlayerProfile::CreateInstance();
    }
    void TearDown() override {
        EProfile::CPlayerProfile::Release();
        OSSetVirtualTime(false);
        ProfileStorageFixture::TearDown();
        DVDSetRoot(savedRoot.c_str());
    }
    std::string savedRoot;
    static EProfile::CPlayerProfile* Player() { return EProfile::CPlayerProfile::GetInstance(); }
};

TEST_F(ProfileNativesTest, SexCodeZeroIsFemaleAndTheRunningGoalStays) {
    EProfile::SGoal goal;
    goal.id = String("goal_run");
    goal.valueToReach1 = 77;
    Player()->SetGoal(goal);
    Player()->SaveToDisc();  // a saved profile keeps its running goal
    const struct {
        int sex;
        bool female;
    } cases[] = {{0, true}, {1, false}, {7, false}};
    // Code 0 sets female; 1 and even 7 clear it. The goal is read again after each call, because
    // setting the data must not restart it.
    for (const auto& c : cases) {
        LuaSetProfileData(31, 1.75f, 68.5f, c.sex);
        EProfile::CPlayerProfile::SPlayerObject player;
        Player()->ToObject(player);
        EXPECT_EQ(c.female, player.female) << c.sex;
        EXPECT_EQ(31, player.age);
        EXPECT_FLOAT_EQ(1.75f, player.bodySize);
        EXPECT_FLOAT_EQ(68.5f, player.weight);
        const EProfile::SGoal kept = Player()->GetGoal();
        EXPECT_STREQ("goal_run", kept.id.c_str());
        EXPECT_EQ(77, kept.valueToReach1) << "the goal was started afresh";
    }
}

TEST_F(ProfileNativesTest, ChangeProfileNamesTheSlotsFileAndIgnoresOtherSlots) {
    LuaChangeProfile(2);
    EXPECT_EQ(2, Player()->profileIndex);
    EXPECT_STREQ("PROFILE2", Player()->fileName.c_str());
    EXPECT_EQ(2, LuaGetCurrentProfileIndex());
    // One past each end of the slots 0 to 2. Index and file name are both checked, so neither can
    // move without the other.
    for (int slot : {3, -1}) {
        LuaChangeProfile(slot);
        EXPECT_EQ(2, Player()->profileIndex) << slot;
        EXPECT_STREQ("PROFILE2", Player()->fileName.c_str()) << slot;
    }
    LuaChangeProfile(0);
    EXPECT_STREQ("PROFILE0", Player()->fileName.c_str());
}

TEST_F(ProfileNativesTest, CheckProfileDateComparesDatesOnly) {
    struct Case {
        int year, month, day, hour;
        bool before;
        bool after;
        int stampMonth = 3, stampDay = 15;  // of 2011, at noon
    };
    // Day 40 of March is taken as a day in March, so 1 April is later and raises no flag; rolled
    // over it would be 9 April and the clock would seem behind. Day -40 of April likewise stays in
    // April, so 31 March is behind. The two rows that start with the flag set show that the check
    // can raise it but does not lower it.
    const Case cases[] = {
        {2011, 3, 15, 8, false, false},   // same day, earlier: no problem
        {2011, 3, 14, 23, false, true},   // the day before
        {2011, 2, 28, 12, false, true},   // an earlier month
        {2010, 12, 31, 12, false, true},  // an earlier year
        // A saved day out of its month's range stays within its month.
        {2011, 4, 1, 12, false, false, 3, 40},
        {2011, 3, 31, 12, false, true, 4, -40},
        {2011, 3, 16, 0, false, false},   // later
        {2011, 3, 16, 0, true, true},     // later: a set flag stays set
        {2011, 3, 15, 8, true, true},
    };
    for (const Case& c : cases) {
        Player()->SetTimeStamp(Time(2011, c.stampMonth, c.stampDay, 12, 0, 0, 0));
        Player()->clockBehind = c.before;
        SetConsoleClock(c.year, c.month, c.day, c.hour, 0);
        LuaCheckProfileDate();
        EXPECT_EQ(c.after, Player()->clockBehind)
            << c.year << "-" << c.month << "-" << c.day << " " << c.before << " saved 2011-" << c.stampMonth << "-"
            << c.stampDay;
    }
    // Ignoring clears the flag and stamps the clock's time.
    LuaIgnoreTimeStamp();
    EXPECT_FALSE(Player()->clockBehind);
    EXPECT_EQ(2011, Player()->GetTimeStamp().year);
    // The stamps above were made for noon, so hour 8 can only be the clock's, left at 08:00 by the
    // last case.
    EXPECT_EQ(8, Player()->GetTimeStamp().hour);
    LuaCheckProfileDate();
    EXPECT_FALSE(Player()->clockBehind);
}

TEST_F(ProfileNativesTest, OptionsReachTheSoundSystem) {
    EProfile::SOptions options = Player()->GetOptions();
    options.musicVolume = 40.0f;
    options.speechVolume = 65.0f;
    options.speechIntensity = 2.9f;
    Player()->SetOptions(options);
    // The facade keeps the volumes in its object; without the worker the
    // density's call is dropped.
    const bool ownSound = CSound::Main::s_pMI.load() == nullptr;
    CSound::Main::Initialize();
    LuaUpdateOptionsSettings();
    EXPECT_FLOAT_EQ(0.40f, CSound::Main::GetMusicVolume());
    EXPECT_FLOAT_EQ(0.65f, CSound::Main::GetVoiceVolume());
    // The sound system is shared by the whole process, so it is shut down only if this test was
    // the one to start it.
    if (ownSound) CSound::Main::Shutdown();
}

TEST_F(ProfileNativesTest, SaveAndDelete) {
    EProfile::CPlayerProfile::SPlayerObject player;
    Player()->SetNickName(String("Kim"));
    LuaSaveProfile();
    Player()->ToObject(player);
    EXPECT_FALSE(player.newProfile);
    LuaDeleteProfile();  // a fresh record, still to be saved
    Player()->ToObject(player);
    EXPECT_TRUE(player.newProfile);
    EXPECT_STRNE("Kim", player.name.c_str());
}

// Leaving for a system menu: a save still waiting for the storage is never
// written, so the host's exit does not write it either.
TEST_F(ProfileNativesTest, LeavingForASystemMenuDropsASaveNotYetStarted) {
    for (void (*leave)() : {&LuaLotGotoDataManagement, &LuaGotoCalendar}) {
        // Each round starts from a reset host: the first native has recorded an exit that the
        // second should not meet.
        ResetHandling::HostReset();
        LuaSaveProfile();
        // The save has been asked for but not started; without this check the test could pass with
        // nothing to drop.
        ASSERT_TRUE(Player()->IsSavePending());
        leave();
        EXPECT_FALSE(Player()->IsSavePending());
    }
    ResetHandling::HostReset();
}

class ExitNativesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetHandling::HostReset(); }
    void TearDown() override { ResetHandling::HostReset(); }
};

TEST_F(ExitNativesTest, DataManagementAndSettingsAreRecordedExits) {
    LuaLotGotoDataManagement();
    EXPECT_EQ(OSHostExit::ReturnToDataManager, OSHostGetExit());
    EXPECT_EQ(5, OSHostExitStatus(OSHostGetExit()));
    OSHostClearExit();
    LuaGotoCalendar();
    EXPECT_EQ(OSHostExit::ReturnToSetting, OSHostGetExit());
    EXPECT_EQ(6, OSHostExitStatus(OSHostGetExit()));
}

TEST_F(ExitNativesTest, AFlashWriteInProgressEndsBeforeTheExit) {
    // Switched on before the thread starts and before the native is called, so the native is sure
    // to find a write in progress.
    ResetHandling::EnableDelay(true);
    std::atomic<bool> writeEnded{false};
    std::atomic<bool> exitBeforeEnd{false};
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Looks for an exit while the write still counts as in progress. writeEnded is set before
        // the delay is lifted, so once the native returns it must be true.
        exitBeforeEnd = OSHostGetExit() != OSHostExit::None;
        writeEnded = true;
        ResetHandling::EnableDelay(false);
    });
    LuaLotGotoDataManagement();
    // Checked before the join: afterwards it would be true even if the native had not waited.
    EXPECT_TRUE(writeEnded);
    writer.join();
    EXPECT_FALSE(exitBeforeEnd);
    EXPECT_EQ(OSHostExit::ReturnToDataManager, OSHostGetExit());
}

// initStateMachine runs on the Loader: the switch it asks for reaches the
// stack at the main thread's next update, not from the Loader.
TEST(ScriptMainThreadQueueTest, PrepareStateCalledOnTheLoaderWaitsForTheMainUpdate) {
    ScriptManager::Instance()->Init();
    GameStateStack stack;
    g_pGameStack = &stack;
    LuaScript script;
    const char* const text = "function initStateMachine() PrepareState(\"NextState\", \"p\") PopOldStates() end";
    script.Load(reinterpret_cast<const unsigned char*>(text), unsigned(std::strlen(text)));
    RegisterScriptNatives(&script);
    // Calls are queued only when the caller is not the thread named here; with none named they run
    // at once, on the caller.
    SetScriptMainThread();
    std::thread loader([&] { script.CallVoid("initStateMachine"); });
    // After the join the script has finished, so a stack still at 0 means that its calls were held
    // back, not that they had yet to be made.
    loader.join();
    EXPECT_EQ(0u, stack.GetTaskCount());
    RunQueuedScriptCalls();
    EXPECT_EQ(1u, stack.GetTaskCount());  // the frozen push
    ClearScriptMainThread();
    g_pGameStack = nullptr;
    ScriptManager::Instance()->Exit();
}

// Growing and shrinking strings and tables through the installed allocation
// function: blocks keep their contents when they move (ASan sees every byte).
TEST(LuaAllocationTest, StatesMadeAfterInitializeScriptingStayIntactUnderStress) {
    ScriptManager::Instance()->Init();
    const LuaScript::AllocationFunction before = LuaScript::SetAllocationCallback(nullptr);
    InitializeScripting();
    // The setter returns what it replaces, so swapping in null reads the installed function; it is
    // put back before a state is made.
    const LuaScript::AllocationFunction installed = LuaScript::SetAllocationCallback(nullptr);
    EXPECT_NE(nullptr, installed);
    LuaScript::SetAllocationCallback(installed);
    const char* const stress = R"lua(
        local parts = {}
        for i = 1, 3000 do
            parts[#parts + 1] = string.rep(string.char(65 + i % 26), i % 97)
            if i % 7 == 0 then table.remove(parts, 1) end
        end
        local grown = {}
        for i = 1, 20000 do grown[i] = i * 3 end
        for i = 20000, 1, -2 do grown[i] = nil end
        collectgarbage("collect")
        local sum = 0
        for _, v in pairs(grown) do sum = sum + v end
        local text = table.concat(parts)
        total = #text .. ":" .. sum .. ":" .. #parts
    )lua";
    for (int round = 0; round < 3; ++round) {
        LuaScript script;
        script.Load(reinterpret_cast<const unsigned char*>(stress), unsigned(std::strlen(stress)));
        // 3000 - 428 parts of i % 97 letters, the odd multiples of 3 below 60000.
        int expectedLength = 0;
        std::vector<int> lengths;
        // Does the script's work on lengths alone: 3000 pieces are added and the oldest is taken
        // out at each multiple of 7, 428 times, which leaves 2572. Multiples of 97 add an empty
        // piece.
        for (int i = 1; i <= 3000; ++i) {
            lengths.push_back(i % 97);
            if (i % 7 == 0) lengths.erase(lengths.begin());
        }
        for (int length : lengths) expectedLength += length;
        // The even entries were set to nil. The odd numbers below 20000 add up to 10000 x 10000,
        // and tripled that is 300000000, few enough digits for Lua to print it in full.
        const std::string expected = std::to_string(expectedLength) + ":" + std::to_string(3L * 10000 * 10000) + ":" +
                                     std::to_string(lengths.size());
        EXPECT_EQ(expected, EvalText(script, "total")) << round;
    }
    LuaScript::SetAllocationCallback(before);
    ScriptManager::Instance()->Exit();
}

TEST(ScriptTraceTest, CallsShowTextsQuotedIntsDecimalAndBoolsAsWords) {
    const TestFolder folder("script_trace_line");
    const std::string path = folder.Path("trace.txt");
    ASSERT_TRUE(GameTrace::Open(path.c_str()));
    GameTrace::ScriptCall("onWorkoutPaused", true);
    // String and plain char text are both quoted, and an empty text still shows as "", so the
    // arguments can be counted in the line.
    GameTrace::ScriptCall("onDialog", 2, String("a b"), "", -7, false);
    GameTrace::ScriptCall("update");
    GameTrace::Close();
    std::ifstream in(path);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) texts.push_back(line.substr(line.find("script")));
    EXPECT_EQ((std::vector<std::string>{"script onWorkoutPaused true", "script onDialog 2 \"a b\" \"\" -7 false",
                                        "script update"}),
              texts);
}

// Headless, a flash write that never ends must not hang the run.
TEST(ExitNativesDeathTest, AFlashWriteThatNeverEndsIsFatalHeadless) {
    // The statement runs in a child process, so headless mode, virtual time and the delay that is
    // never lifted do not reach the later tests.
    EXPECT_EXIT(
        {
            HostGetOptions().headless = true;
            OSSetVirtualTime(true);
            ResetHandling::EnableDelay(true);
            LuaGotoCalendar();
        },
        testing::ExitedWithCode(226), "did not end within 10 s");
}

// The stack belongs to the main thread: calls from elsewhere wait for it.
TEST(ScriptMainThreadQueueTest, CallsFromAnotherThreadRunAtTheNextMainUpdateInOrder) {
    std::vector<int> calls;
    RunOnScriptMainThread([&] { calls.push_back(0); });  // no main thread named: at once
    EXPECT_EQ(std::vector<int>{0}, calls);
    SetScriptMainThread();
    std::thread loader([&] {
        for (int i = 1; i <= 3; ++i) RunOnScriptMainThread([&calls, i] { calls.push_back(i); });
    });
    loader.join();
    EXPECT_EQ(std::vector<int>{0}, calls);
    // Runs at once and so overtakes the three calls still queued, which explains 0, 9, 1, 2, 3.
    RunOnScriptMainThread([&] { calls.push_back(9); });  // the main thread itself: at once
    ScriptManager::Instance()->Init();
    RunQueuedScriptCalls();
    EXPECT_EQ((std::vector<int>{0, 9, 1, 2, 3}), calls);
    RunQueuedScriptCalls();
    EXPECT_EQ(5u, calls.size());
    ClearScriptMainThread();
    ScriptManager::Instance()->Exit();
}

}  // namespace

// A request the heaps cannot serve ends the program through the out-of-memory
// path; the interpreter never sees a null block it would have to survive.
TEST(LuaAllocationDeathTest, ARequestTheHeapsCannotServeTakesTheOutOfMemoryPath) {
    // The child is started afresh, so the sanitizer's allocator hands back
    // null there instead of reporting the size itself.
    const char* previous = std::getenv("ASAN_OPTIONS");
    const std::string saved = previous != nullptr ? previous : "";
    // Options are separated by colons, so one is put in only when there are options already.
    setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(), 1);
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Null block, old size 0 and new size 2^42 is Lua's way to ask for a new block, here of 4 TiB.
    // Were the call to return, the child would exit with 0 and the expected 226 would not match.
    EXPECT_EXIT(
        {
            InitializeScripting();
            const LuaScript::AllocationFunction installed = LuaScript::SetAllocationCallback(nullptr);
            installed(nullptr, nullptr, 0, 1ul << 42);
            std::fprintf(stderr, "returned\n");
            std::exit(0);
        },
        testing::ExitedWithCode(226), "Out of Memory \\(Heap: [0-9]+ Size: ");
    GTEST_FLAG_SET(death_test_style, style);
    if (previous != nullptr) {
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
}
