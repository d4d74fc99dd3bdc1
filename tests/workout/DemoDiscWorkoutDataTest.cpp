// The workout data the build writes onto the demo disc, read through the
// catalogue and the localisation database as the game reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/CameraInfo.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/loca/LocaDB.h"

namespace {

// Reads the built disc's workout catalogue, one workout and the texts the way the game reaches
// them, through path shortcuts on a DVD root that points into the build folder. SetUp lays down
// root and shortcuts first, because the later lookups are given shortcut paths or start from them.
// WorkoutManager and LocaDB are process-wide singletons, so a test calls Init on the one it needs
// and TearDown calls Exit on both, which keeps loaded data from reaching the next test. The script
// test needs neither and checks path mapping alone.
class DemoDiscWorkoutDataTest : public testing::Test {
protected:
    void SetUp() override {
        DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
        FileSystem* files = FileSystem::Instance();
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
        // Spelt with a capital C, unlike [CP]; the script test therefore replaces "/common"
        // without regard to case.
        files->SetShortcut("[ZKCommon]", "[PP]/Common");
        files->SetShortcut("[CommonScripts]", "[ZKCommon]/Scripts");
        files->SetShortcut("[LOCADB]", "[CP]/Localization");
    }
    void TearDown() override {
        WorkoutManager::Instance()->Exit();
        LocaDB::Instance()->Exit();
    }
};

TEST_F(DemoDiscWorkoutDataTest, DemoWorkoutBeatsAndTransition) {
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    CData::ClassInfo demoClass;
    ASSERT_TRUE(manager->GetClassById("demo_class", demoClass));
    EXPECT_STREQ("demo_trainer", demoClass.character.c_str());
    EXPECT_STREQ("demo_level", demoClass.environment.c_str());
    // The workout music's mood: "Music/cardio<0-2>" of the UI bank.
    EXPECT_STREQ("cardio", demoClass.music.c_str());
    EXPECT_EQ(1, demoClass.priority);
    CData::WorkoutMetaInfo meta;
    ASSERT_TRUE(manager->GetWorkoutById("demo_workout", meta));
    EXPECT_FALSE(meta.IsFitnessTest());

    // The caller owns the loaded workout; the unique_ptr deletes it even when an ASSERT leaves the
    // test early.
    std::unique_ptr<CData::WorkoutInfo> workout(manager->LoadWorkoutInfo(meta.directory));
    ASSERT_NE(nullptr, workout);
    EXPECT_FLOAT_EQ(120.0f, workout->baseBPM);
    EXPECT_STREQ("demo_class", workout->classID.c_str());
    // Sequence by sequence: steps, beats x repetitions, moves; 52 beats = 26 s at 120.
    struct Step {
        const char* name;
        int beats, repetitions;
        bool move;
    };
    // Rows are sequences, columns their steps. A null name marks a slot past the sequence's end,
    // where GetAnimationByIndex has to answer null.
    const Step steps[3][2] = {
        {{"wave", 2, 4, false}, {"wave", 2, 4, false}},
        {{"whiteblend", 4, 1, false}, {nullptr, 0, 0, false}},
        {{"wave", 2, 8, false}, {"wave", 2, 8, true}},
    };
    // Must stop the test on a mismatch, since the loop below uses indices 0 to 2 without checking
    // the pointers it gets.
    ASSERT_EQ(3u, workout->sequences.size());
    int beats = 0;
    for (unsigned s = 0; s < 3; ++s) {
        const CData::SequenceInfo* sequence = workout->GetSequenceByIndex(s);
        // Comparing two booleans checks both ways: the middle sequence is the transition, and the
        // other two are not.
        EXPECT_EQ(s == 1, sequence->sequenceID.Compare("WhiteBlendTransition") == 0) << s;
        for (unsigned i = 0; i < 2; ++i) {
            const CData::AnimationInfo* step = sequence->GetAnimationByIndex(i);
            if (steps[s][i].name == nullptr) {
                EXPECT_EQ(nullptr, step);
                continue;
            }
            ASSERT_NE(nullptr, step) << s << i;
            EXPECT_STREQ(steps[s][i].name, step->animationName.c_str());
            EXPECT_EQ(steps[s][i].beats, step->beats);
            EXPECT_EQ(steps[s][i].repetitions, step->repetitions);
            EXPECT_EQ(steps[s][i].move, step->move.Length() > 0);
            // Summed from the loaded data: 2*4 + 2*4 = 16, then 4*1 = 4, then 2*8 + 2*8 = 32,
            // together 52.
            beats += step->beats * step->repetitions;
        }
    }
    EXPECT_EQ(52, beats);
    ASSERT_EQ(1u, workout->cameras.size());
}

TEST_F(DemoDiscWorkoutDataTest, LocalisationMasterAndGerman) {
    LocaDB* db = LocaDB::Instance();
    db->Init();
    EXPECT_STREQ("English", db->GetUsedLanguage().c_str());
    std::vector<String> languages;
    db->GetLanguages(languages);
    // The languages but the master one, in the file's order.
    ASSERT_EQ(4u, languages.size());
    EXPECT_STREQ("German", languages[0].c_str());
    EXPECT_STREQ("French", languages[1].c_str());
    EXPECT_STREQ("Spanish", languages[2].c_str());
    EXPECT_STREQ("Italian", languages[3].c_str());
    // Fetched once and used again after the language switch, so SetLanguageToUse has to change the
    // texts behind this same pointer.
    const CData::LocaInfo* info = db->GetLocaInfo();
    EXPECT_STREQ("Start workout", info->TryGetSectionInfoById(1)->text.c_str());
    db->SetLanguageToUse("German");
    EXPECT_STREQ("Training starten", info->TryGetSectionInfoById(1)->text.c_str());
    const CData::SectionInfo* welcome = info->TryGetSectionInfoById(5);
    ASSERT_NE(nullptr, welcome);
    EXPECT_STREQ("Willkommen!", welcome->text.c_str());
    EXPECT_STREQ("welcome.wav", welcome->wav.c_str());
    // A key is section name and line name run together without a separator. It is looked up while
    // German is in use.
    EXPECT_STREQ("Nur auf Deutsch", info->TryGetTranslationFromKey(String("workoutgerman_only"))->c_str());
}

TEST_F(DemoDiscWorkoutDataTest, CameraOffsetScriptWhereTheScriptMappingLooks) {
    // The script manager maps the decoded name like the game: "/common" becomes "[PFP]".
    String mapped = FileSystem::Instance()->DecodePath(String("[CommonScripts]/camera/cameraOffset.lua"));
    mapped.ReplaceNoCase(String("/common"), String("[PFP]"), 0, false);
    ASSERT_TRUE(FileSystem::Instance()->FileExists(mapped.c_str())) << mapped.c_str();
    // Opened through the host's own file access, with [PFP] written out as "wii"; the check above
    // asked the game's file system for the mapped name.
    std::ifstream in(std::string(HALC_BINARY_DIR) + "/disc/wii/Scripts/camera/cameraOffset.lua");
    const std::string script((std::istreambuf_iterator<char>(in)), {});
    // A plain text search that does not run the script: the spelling and the empty parentheses
    // must match exactly, "GetCamerMinOffsetFactor" included.
    for (const char* function : {"function GetCameraDuration()", "function GetCameraDamper()",
                                 "function GetCamerMinOffsetFactor()"}) {
        EXPECT_NE(std::string::npos, script.find(function)) << function;
    }
}

}  // namespace
