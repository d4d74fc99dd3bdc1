// The catalogue, region, camera and workout-control natives: ids of folders,
// a test catalogue's records and the defaults of unknown ids, day order and
// logo paths per region and language, the camera option saved only when it
// changes, a restart heard at once and a pause only at the next event tick.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/core/MessageListener.h"
#include "base/core/MessageServer.h"
#include "base/files/FileSystem.h"
#include "game/Global.h"
#include "game/events/EventMgr.h"
#include "game/script/ScriptFunctions.h"
#include "platform/dvd/DVD.h"
#include "profile/PlayerProfile.h"
#include "tests/profile/ProfileStorageFixture.h"
#include "tests/support/TestFolder.h"
#include "ui/CMain.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/events/Evt_Pause_Workout.h"
#include "workout/events/IEventListener.h"
#include "workout/loca/LocaDB.h"

namespace {

// The id is the last path component in lower case. Both slash kinds separate components and one at
// the end is ignored, so "wii\\Workouts\\Cardio01\\" gives "cardio01". A path with no component
// left, "" or "/", gives an empty id instead of failing.
TEST(ScriptFunctionsTest, WorkoutIdOfAFolderIsItsOwnNameInLowerCase) {
    struct Case {
        const char* folder;
        const char* id;
    };
    const Case cases[] = {
        {"[WOP]/Cardio01", "cardio01"},
        {"[WOP]/Cardio01/", "cardio01"},
        {"wii\\Workouts\\Cardio01\\", "cardio01"},
        {"wii\\Workouts\\Cardio01", "cardio01"},
        {"Cardio01", "cardio01"},
        {"", ""},
        {"/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.id, LuaGetWorkoutIDByBaseDir(c.folder).c_str()) << "folder \"" << c.folder << "\"";
    }
}

// A catalogue of two classes and three workouts made in the test.
class ScriptCatalogueTest : public testing::Test {
protected:
    // The catalogue is a singleton, so records left by earlier tests are freed before the five new
    // ones go in. The workouts are added as cardio01, test01, stretch, which is not alphabetical;
    // the order expected in RecordsOfKnownIds therefore cannot come from insertion.
    void SetUp() override {
        WorkoutManager* catalogue = WorkoutManager::Instance();
        catalogue->Free();
        AddClass("yoga", 0);
        AddClass("boxing", 2);
        AddWorkout("cardio01", "boxing", "[WOP]/Cardio01/", 1, -1);
        AddWorkout("test01", "yoga", "[WOP]/Test01/", 0, 3);
        AddWorkout("stretch", "yoga", "[WOP]/Stretch/", 0, -1);
    }
    void TearDown() override { WorkoutManager::Instance()->Free(); }
    // The record is made with new and handed to the catalogue; nothing in the test deletes it. A
    // failed ASSERT_TRUE leaves this helper alone: the failure is recorded, but SetUp goes on with
    // the next record.
    static void AddClass(const char* id, int contentType) {
        auto* info = new CData::ClassInfo();
        info->classID = String(id);
        info->contentType = contentType;
        ASSERT_TRUE(WorkoutManager::Instance()->AddClass(info, false));
    }
    static void AddWorkout(const char* id, const char* classId, const char* folder, int contentType, int test) {
        auto* meta = new CData::WorkoutMetaInfo();
        meta->workoutID = String(id);
        meta->classID = String(classId);
        meta->directory = String(folder);
        meta->contentType = contentType;
        // A category of -1 marks a workout that is no fitness test: cardio01 has -1 and
        // LuaIsFitnessTest answers false, while test01 has 3 and it answers true.
        meta->fitnessTestCategory = test;
        ASSERT_TRUE(WorkoutManager::Instance()->AddWorkout(meta, false));
    }
};

TEST_F(ScriptCatalogueTest, RecordsOfKnownIds) {
    EXPECT_EQ(2, LuaGetClassTypeByID("boxing"));
    EXPECT_EQ(0, LuaGetClassTypeByID("yoga"));
    EXPECT_EQ(1, LuaGetWorkoutTypeByID("cardio01"));
    EXPECT_TRUE(LuaIsFitnessTest("test01"));
    EXPECT_FALSE(LuaIsFitnessTest("cardio01"));
    // The folder comes back exactly as it was stored, with the "[WOP]" shortcut unresolved and the
    // slash at its end.
    EXPECT_STREQ("[WOP]/Test01/", LuaGetWorkoutBaseDirByID("test01").c_str());
    // The folder's name, lower-cased, is the workout id.
    EXPECT_STREQ("boxing", LuaGetClassIDByBaseDir("[WOP]/Cardio01").c_str());
    // The lookup goes from folder to id to record, so the leading path need not match the stored
    // one: "TEST01" becomes "test01", whose record names the class "yoga", although its directory
    // is "[WOP]/Test01/".
    EXPECT_STREQ("yoga", LuaGetClassIDByBaseDir("wii\\Workouts\\TEST01\\").c_str());
    // The argument does not narrow the count: no record here has anything to do with 99, yet all
    // three are counted.
    EXPECT_EQ(3, LuaGetNumberOfWorkouts(99));
    // The ids come sorted by name: "stretch", added last, stands before "test01".
    const std::vector<String> ids = LuaGetAllWorkoutIDs();
    ASSERT_EQ(3u, ids.size());
    EXPECT_STREQ("cardio01", ids[0].c_str());
    EXPECT_STREQ("stretch", ids[1].c_str());
    EXPECT_STREQ("test01", ids[2].c_str());
}

// The default 0 is also a real value, the type of yoga and of test01, so a caller cannot tell an
// unknown id from a known one by its type alone.
TEST_F(ScriptCatalogueTest, UnknownIdsGiveTheDefaults) {
    // A class id asked for as a workout and the other way round are unknown too.
    for (const char* id : {"nothing", "", "boxing"}) {
        EXPECT_EQ(0, LuaGetWorkoutTypeByID(id)) << id;
        EXPECT_FALSE(LuaIsFitnessTest(id)) << id;
        EXPECT_STREQ("", LuaGetWorkoutBaseDirByID(id).c_str()) << id;
    }
    EXPECT_EQ(0, LuaGetClassTypeByID("cardio01"));
    EXPECT_EQ(0, LuaGetClassTypeByID("Boxing"));  // ids match case-sensitively
    EXPECT_STREQ("", LuaGetClassIDByBaseDir("[WOP]/Unknown/").c_str());
    EXPECT_STREQ("", LuaGetClassIDByBaseDir("").c_str());
}

// A localisation database whose only language is the one in use.
class ScriptRegionTest : public testing::Test {
protected:
    // Region and disc root are global, so both are remembered before they are changed. With the
    // root on the test's folder, "[LOCADB]" leads to its "loc" directory, where Use() writes the
    // database; "/wii/Logos" is the prefix expected in the logo paths.
    void SetUp() override {
        savedRegion = Global::GAME_REGION;
        savedRoot = DVDGetRoot();
        DVDSetRoot(folder.Root().c_str());
        FileSystem::Instance()->SetShortcut("[LOCADB]", "/loc");
        FileSystem::Instance()->SetShortcut("[ZKLogos]", "/wii/Logos");
    }
    void TearDown() override {
        LocaDB::Instance()->Exit();
        FileSystem::Instance()->RemoveShortcut("[ZKLogos]");
        FileSystem::Instance()->RemoveShortcut("[LOCADB]");
        DVDSetRoot(savedRoot.c_str());
        Global::GAME_REGION = savedRegion;
    }
    // Puts region and language in force together. Each call overwrites the same file with a single
    // language, which leaves Init() no other to pick, so one test can call it for case after case.
    // The final assertion stops a typing error in a language name from passing unnoticed.
    void Use(int region, const char* language) {
        Global::GAME_REGION = region;
        std::filesystem::create_directories(folder.Root() / "loc");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before Init() reads it; a named stream would still hold the text in its
        // buffer.
        std::ofstream(folder.Path("loc/palvo__global.xml"))
            << "<loca><languages><l name=\"" << language << "\"/></languages></loca>";
        LocaDB::Instance()->Init();
        ASSERT_STREQ(language, LocaDB::Instance()->GetUsedLanguage().c_str());
    }

    TestFolder folder{"script_region"};
    int savedRegion = 0;
    std::string savedRoot;  // later tests expect the disc folder they found
};

// Month comes first for one pair alone, region 1 with "English". The comparison is case-sensitive,
// so "english" in region 1 gives day first. LuaIsUSVersion looks at the region and stays true
// there for each of the three languages.
TEST_F(ScriptRegionTest, DayFirstExceptAmericanEnglish) {
    struct Case {
        int region;
        const char* language;
        bool dayFirst;
        bool us;
    };
    const Case cases[] = {
        {1, "English", false, true}, {1, "French", true, true},   {1, "english", true, true},
        {0, "English", true, false}, {2, "English", true, false}, {0, "German", true, false},
    };
    for (const Case& c : cases) {
        Use(c.region, c.language);
        EXPECT_EQ(c.dayFirst, LuaIsLittleEndianDate()) << c.region << " " << c.language;
        EXPECT_EQ(c.us, LuaIsUSVersion()) << c.region;
    }
}

// The region picks the first part of the suffix and the language the second. Region 1 has its own
// logos for French and Spanish and falls back to "us_en" for German and Italian. Region 2 gives
// "jp_jp" for French as well. Region 5 falls back to "eu_en" even for German, so it does not share
// region 0's choice by language.
TEST_F(ScriptRegionTest, LogoPathByRegionAndLanguage) {
    struct Case {
        int region;
        const char* language;
        const char* path;
    };
    const Case cases[] = {
        {0, "English", "/wii/Logos/KVNC_eu_en"}, {0, "German", "/wii/Logos/KVNC_eu_de"},
        {0, "Italian", "/wii/Logos/KVNC_eu_it"}, {0, "French", "/wii/Logos/KVNC_eu_fr"},
        {0, "Spanish", "/wii/Logos/KVNC_eu_es"}, {1, "German", "/wii/Logos/KVNC_us_en"},
        {1, "Italian", "/wii/Logos/KVNC_us_en"}, {1, "French", "/wii/Logos/KVNC_us_fr"},
        {1, "Spanish", "/wii/Logos/KVNC_us_es"}, {2, "French", "/wii/Logos/KVNC_jp_jp"},
        {2, "Japanese", "/wii/Logos/KVNC_jp_jp"}, {5, "German", "/wii/Logos/KVNC_eu_en"},
    };
    for (const Case& c : cases) {
        Use(c.region, c.language);
        EXPECT_STREQ(c.path, LuaGetLogoPath().c_str()) << c.region << " " << c.language;
    }
}

class ScriptCameraOptionTest : public ProfileStorageFixture {
protected:
    // The root is read before the base fixture's SetUp and put back after its TearDown, so
    // whatever the base sets in between does not outlast the test.
    void SetUp() override {
        savedRoot = DVDGetRoot();
        ProfileStorageFixture::SetUp();
    }
    void TearDown() override {
        ProfileStorageFixture::TearDown();
        DVDSetRoot(savedRoot.c_str());
    }
    std::string savedRoot;  // later tests expect the disc folder they found
};

// The sequential number shows how many changes were taken over: it stays 0 when true is set over
// true, becomes 1 when the option turns false, and stays 1 when false is set again.
TEST_F(ScriptCameraOptionTest, SavedOnlyWhenTheOptionChanges) {
    // Without a player there is nothing to read or save.
    EXPECT_FALSE(LuaGetUseCamera());
    // No profile instance exists yet, so the setter has to return without touching one.
    LuaSetUseCamera(false);
    EXPECT_FALSE(LuaIsOnline());

    ASSERT_EQ(0, Storage()->Init().code);
    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    profile->InitAndSync();
    ASSERT_TRUE(LuaGetUseCamera());  // a fresh profile shows the camera
    LuaSetUseCamera(true);
    EXPECT_FALSE(profile->IsSavePending());
    EXPECT_EQ(0u, profile->newestSequentialNumber);

    LuaSetUseCamera(false);
    EXPECT_FALSE(LuaGetUseCamera());
    EXPECT_FALSE(profile->GetOptions().usePSEye);
    EXPECT_TRUE(profile->IsSavePending());
    EXPECT_EQ(1u, profile->newestSequentialNumber);
    // Update() works off the pending save. Without this call the flag would still be set from the
    // first change, and the check after the next setter could not tell whether that one asked for
    // a save.
    profile->Update();
    ASSERT_FALSE(profile->IsSavePending());

    LuaSetUseCamera(false);
    EXPECT_FALSE(profile->IsSavePending());
    EXPECT_EQ(1u, profile->newestSequentialNumber);
    // Takes the instance away again; a later test may expect to start without a player, as this
    // one does.
    EProfile::CPlayerProfile::Release();
}

class RestartHearer : public MessageListener {
public:
    bool OnMessage(unsigned int id, const Variant&) override {
        heard.push_back(id);
        return true;
    }
    std::vector<unsigned int> heard;
};

// No tick or update stands between the native and the check, so the message must be delivered
// inside the call itself. The second listener, registered under another category, proves that it
// is not sent to everybody.
TEST(ScriptWorkoutControlTest, RestartIsHeardAtOnceByTheWorkoutCategory) {
    MessageServer* messages = MessageServer::Instance();
    const unsigned int restart = messages->GetMessageId("WorkoutState/restart workout");
    const unsigned int other = messages->GetMessageId("OtherState/something");
    RestartHearer workoutState;
    RestartHearer elsewhere;
    ASSERT_TRUE(messages->RegisterListener(&workoutState, restart));
    ASSERT_TRUE(messages->RegisterListener(&elsewhere, other));
    LuaRestartWorkout();
    EXPECT_EQ(std::vector<unsigned int>{restart}, workoutState.heard);
    EXPECT_TRUE(elsewhere.heard.empty());
    // Both listeners live on this function's stack while the server outlives it, so they must be
    // unregistered before they go out of scope.
    messages->UnregisterListenerEverywhere(&workoutState);
    messages->UnregisterListenerEverywhere(&elsewhere);
    LuaRestartWorkout();  // nobody listens: nothing happens
}

class PauseHearer : public IEventListener {
public:
    bool HandleEvent(const IEvent& event) override {
        // The cast is unchecked. It holds because the test registers this listener for
        // Evt_Pause_Workout::ms_Type alone; registered for another type it would read the wrong
        // object.
        heard.push_back(static_cast<const Evt_Pause_Workout&>(event).IsPause());
        return false;
    }
    std::vector<bool> heard;
};

TEST(ScriptWorkoutControlTest, PauseArrivesAtTheNextEventTick) {
    EventMgr* events = EventMgr::Instance();
    events->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
    PauseHearer hearer;
    ASSERT_TRUE(events->RegisterListener(&hearer, Evt_Pause_Workout::ms_Type));
    // Two opposite requests wait in the queue together. They neither cancel nor replace each
    // other: one tick delivers true and then false, in the order of the calls.
    LuaPauseWorkout(true);
    LuaPauseWorkout(false);
    EXPECT_TRUE(hearer.heard.empty());
    events->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_EQ((std::vector<bool>{true, false}), hearer.heard);
    events->UnRegisterListener(&hearer, Evt_Pause_Workout::ms_Type);
}

// Thresholds set by a script are dropped: after {5, 6, 7, 8} the getter still returns four zeros.
TEST(ScriptFixedAnswersTest, MotionControllerAndInput) {
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), LuaGetMoveCtrlThresholds());
    LuaSetMoveCtrlThresholds({5, 6, 7, 8});
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), LuaGetMoveCtrlThresholds());
    EXPECT_STREQ("", LuaGetCalibrationStatusMsg(0));
    // This compares the pointers, not the texts: both indices give the same empty string.
    EXPECT_EQ(LuaGetCalibrationStatusMsg(0), LuaGetCalibrationStatusMsg(7));
    EXPECT_FALSE(LuaIsMoveCtrlReady());
    EXPECT_FALSE(LuaIsMoveCtrlCalibrated());
    EXPECT_TRUE(LuaIsHD());
    EXPECT_FALSE(LuaIsCameraAttached());  // no camera is ever found here

    CVesk::CMain* ui = CVesk::CMain::Instance();
    ASSERT_TRUE(ui->inputEnabled);
    // Input goes off at once and lasts until the next UI update, which turns it on again. A script
    // that needs it off for longer has to repeat the call.
    LuaDisableInput();
    EXPECT_FALSE(ui->inputEnabled);
    ui->Update(1.0f / 60.0f);  // on again after the UI's next update
    EXPECT_TRUE(ui->inputEnabled);
}

}  // namespace
