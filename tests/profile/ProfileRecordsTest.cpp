// The profile records: defaults, the saved key tree and reading it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/services/Global.h"
#include "profile/PlayerProfile.h"
#include "profile/WorkoutIndex.h"
#include "tests/profile/NewProfileTree.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

using namespace EProfile;

namespace {

// Pins the saved form of a profile from both sides, then the smaller record types it is built
// from. The writer is checked against text and bytes worked out by hand: WriteProfile fills a byte
// vector, which is either compared directly or saved to a work folder and dumped by halctool. The
// reader gets hand-made or freshly written bytes through ReadProfile, and the tests look at what
// changed and what stayed. Small derived structs set the profile's fields directly. The region and
// the virtual clock outlive a single test, so whoever changes them has to put them back.
std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

void Append(std::vector<unsigned char>& out, const std::vector<unsigned char>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Copies the terminating zero as well, hence the + 1. The lengths written ahead of each key count
// it: "Profile" has 7 letters and is announced as 8.
void AppendText(std::vector<unsigned char>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// TearDown runs even when an ASSERT ends a test early. Without it, region 1 left behind by a test
// would turn the metric default off in the tests that follow.
class ProfileRecordsTest : public testing::Test {
protected:
    void TearDown() override {
        Global::GAME_REGION = 0;
        CPlayerProfile::Release();
    }
};

TEST_F(ProfileRecordsTest, NewProfileTreeDumpsAsWrittenByHand) {
    CPlayerProfile profile;
    const std::vector<unsigned char> bytes = profiletest::WriteProfile(profile);
    const auto folder = tooltest::WorkFolder("profile_tree");
    // The string is built from a begin and end pair because the data holds zero bytes, the very
    // first one included; building it from a plain char pointer would give an empty file.
    tooltest::Spit(folder / "new.bml", std::string(bytes.begin(), bytes.end()));
    const tooltest::run_result dump = tooltest::RunHalctool("bml dump new.bml", folder);
    // The dump is already held in memory, so the folder goes before the ASSERT, which would return
    // early and leave it on disk.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(0, dump.Status) << dump.Err;
    EXPECT_EQ(profiletest::NewProfileDumpTree(), dump.Out);
}

// Each container's element naming, written by hand: vectors "N_i" with the
// record's keys, maps "N_pairI" with "Key" and "Value".
TEST_F(ProfileRecordsTest, ContainersDumpAsWrittenByHand) {
    // Each container gets just enough to show its element naming, with values that differ from the
    // defaults where the dump has to prove that the field was written.
    struct Filled : CPlayerProfile {
        void Fill() {
            profile.workoutRatings.push_back(SWorkoutEntry{3, 1, "wo_a"});
            SCalendarEntry entry;
            entry.date = "20100412";
            entry.workoutId = "wo_a";
            entry.finished = true;
            entry.focusPoints.Set(FOCUS_LOWER_STRENGTH, 6);
            // The first use of the key creates the month and the next line finds the same one, so
            // the entry and the submit mark end up in a single pair.
            profile.calendar["201004"].content.push_back(entry);
            profile.calendar["201004"].toSubmit = true;
            // 70.25 has an exact binary form, so the dump can print it without rounding digits.
            profile.weightHistory.push_back(SWeightEntry{"20100412", 70.25f});
            // Stored in reverse on purpose: pairs are numbered in key order, so test_a must come
            // out as pair0 and test_b as pair1.
            profile.bestFitnessTestMap["test_b"] = 4;
            profile.bestFitnessTestMap["test_a"] = 9;
            tismoActionsCompleted.push_back(STismoActionCompleted{"3", true});
        }
    } profile;
    profile.Fill();
    const std::vector<unsigned char> bytes = profiletest::WriteProfile(profile);
    const auto folder = tooltest::WorkFolder("profile_containers");
    tooltest::Spit(folder / "filled.bml", std::string(bytes.begin(), bytes.end()));
    const tooltest::run_result dump = tooltest::RunHalctool("bml dump filled.bml", folder);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(0, dump.Status) << dump.Err;
    // Each block is searched for as a fragment, so its place among the other sections isn't
    // checked. The leading spaces still fix the depth: the profile data containers start at four,
    // while TismoActionsToSubmit starts at two because it sits beside ProfileData.
    const char* const blocks[] = {
        "    WorkoutRatings {\n"
        "      WorkoutRatings_0 {\n"
        "        Rating: s32 3\n"
        "        PlayCount: s32 1\n"
        "        WorkoutId: string \"wo_a\"\n"
        "      }\n"
        "    }\n",
        "    Calendar {\n"
        "      Calendar_pair0 {\n"
        "        Key: string \"201004\"\n"
        "        Value {\n"
        "          Content {\n"
        "            Content_0 {\n"
        "              Date: string \"20100412\"\n"
        "              WorkoutId: string \"wo_a\"\n"
        "              Finished: bool true\n"
        "              UsedMove: bool false\n"
        "              CustomFocusPoints {\n"
        "                Cardio: s32 0\n"
        "                Flexibility: s32 0\n"
        "                Balance: s32 0\n"
        "                UpperStrength: s32 0\n"
        "                CoreStrength: s32 0\n"
        "                LowerStrength: s32 6\n"
        "              }\n"
        "              CustomUserEntry: bool false\n"
        "              FitnessTestResult: s32 0\n"
        "            }\n"
        "          }\n"
        "          ToSubmit: bool true\n"
        "        }\n"
        "      }\n"
        "    }\n",
        "    WeightHistory {\n"
        "      WeightHistory_0 {\n"
        "        Date: string \"20100412\"\n"
        "        Weight: float 70.25\n"
        "      }\n"
        "    }\n",
        "    BestFitnessTestMap {\n"
        "      BestFitnessTestMap_pair0 {\n"
        "        Key: string \"test_a\"\n"
        "        Value: s32 9\n"
        "      }\n"
        "      BestFitnessTestMap_pair1 {\n"
        "        Key: string \"test_b\"\n"
        "        Value: s32 4\n"
        "      }\n"
        "    }\n",
        "  TismoActionsToSubmit {\n"
        "    TismoActionsToSubmit_0 {\n"
        "      Action: string \"3\"\n"
        "      Submit: bool true\n"
        "    }\n"
        "  }\n",
    };
    // EXPECT keeps the loop going, so one run reports each block that is missing, together with
    // the whole dump.
    for (const char* block : blocks) EXPECT_NE(std::string::npos, dump.Out.find(block)) << block << "\nin\n" << dump.Out;
}

// The first nodes, worked out by hand: magic, "Profile", "ProfileData",
// Female false, Age 25, Weight 75.0 (0x42960000).
TEST_F(ProfileRecordsTest, NewProfileStartsWithKnownBytes) {
    CPlayerProfile profile;
    const std::vector<unsigned char> bytes = profiletest::WriteProfile(profile);
    // The number before each key is its length with the closing zero, so it has to change with the
    // text: 0x08 for "Profile", 0x0C for "ProfileData", 0x07 for "Female".
    std::vector<unsigned char> expected = Bytes({0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08});
    AppendText(expected, "Profile");
    Append(expected, Bytes({0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C}));
    AppendText(expected, "ProfileData");
    Append(expected, Bytes({0x00, 0x00, 0x01, 0x18, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07}));
    AppendText(expected, "Female");
    Append(expected, Bytes({0x04, 0x00, 0x02, 0x00, 0x18, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04}));
    AppendText(expected, "Age");
    // Values are stored with the high byte first: age 25 is 00 00 00 19, and the weight below
    // follows the same order.
    Append(expected, Bytes({0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x19, 0x18, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07}));
    AppendText(expected, "Weight");
    Append(expected, Bytes({0x0B, 0x00, 0x04, 0x42, 0x96, 0x00, 0x00}));
    // Has to be an ASSERT: with fewer bytes than expected, the range built on the next line would
    // run past the end of the vector.
    ASSERT_GE(bytes.size(), expected.size());
    // Only the start of the data is compared, so fields added after Weight don't disturb this
    // test.
    EXPECT_EQ(expected, std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(expected.size())));
}

// "Profile" holding only SubmitFlags 5, as 51 bytes written by hand: that
// value is read, everything else keeps what the profile held.
TEST_F(ProfileRecordsTest, ReadsOnlyWhatTheDataHolds) {
    std::vector<unsigned char> bytes = Bytes({0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08});
    AppendText(bytes, "Profile");
    Append(bytes, Bytes({0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C}));
    AppendText(bytes, "SubmitFlags");
    Append(bytes, Bytes({0x09, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00}));
    // Guards the hand-written data itself: 11 + 8 + 10 + 12 + 10 bytes. A slip in the literals
    // shows up here and not as a puzzling read result.
    ASSERT_EQ(51u, bytes.size());

    CPlayerProfile profile;
    SOptions options;
    // The volume 33 and the name "Kim" differ from the defaults 80 and "NAME". If the reader
    // filled absent keys with defaults, the checks below would see those instead.
    options.musicVolume = 33.0f;
    profile.SetOptions(options);
    profile.SetNickName("Kim");
    profiletest::ReadProfile(bytes, profile);
    EXPECT_EQ(5u, profile.GetSubmitFlags());
    EXPECT_FLOAT_EQ(33.0f, profile.GetOptions().musicVolume);
    const SProfile record = profile.GetProfileData();
    EXPECT_STREQ("Kim", record.nickName.c_str());
    // Age was never set and isn't in the data, so it still has the value from construction.
    EXPECT_EQ(25, record.age);
    EXPECT_TRUE(record.isNew);
    EXPECT_TRUE(record.calendar.empty());
}

TEST_F(ProfileRecordsTest, FilledProfileReadsBackWhole) {
    // Fill through the saved tree's own reader: a record built in code, then
    // written and read into a second profile.
    struct Filler : CPlayerProfile {
        // Sets values away from their defaults across the record, the actions, the flags and the
        // options. A field left at its default would pass the comparison even if the reader
        // skipped it, so a newly saved field should get a value here too.
        void Fill() {
            profile.female = true;
            profile.age = 41;
            profile.weight = 68.5f;
            profile.numberOfFinishedWorkouts = 3;
            profile.numberOfAbortedWorkoutsMove = 2;
            profile.lastFitnessTestDate = "20100412";
            profile.focusPoints.Set(FOCUS_BALANCE, 12);
            profile.focusPointsWeb.Set(FOCUS_LOWER_STRENGTH, 7);
            profile.workoutRatings.push_back(SWorkoutEntry{4, 2, "wo_a"});
            profile.workoutRatings.push_back(SWorkoutEntry{0, 9, "wo_b"});
            SCalendarEntry entry;
            entry.date = "20100412";
            entry.workoutId = "wo_a";
            entry.finished = true;
            entry.focusPoints.Set(FOCUS_CARDIO, 5);
            entry.fitnessTestResult = 17;
            profile.calendar["201004"].content.push_back(entry);
            profile.calendar["201004"].toSubmit = true;
            // The earlier month is added second, so the check that the calendar begins with
            // "200901" shows that months are ordered by key and not by insertion.
            entry.date = "20090101";
            profile.calendar["200901"].content.push_back(entry);
            profile.weightHistory.push_back(SWeightEntry{"20100412", 68.5f});
            profile.goal.id = "goal_x";
            profile.goal.valueToReach2 = 30;
            profile.goal.start = "20100401";
            SGoal done;
            done.id = "goal_y";
            done.end = "20100301";
            done.success = true;
            profile.goalHistory.push_back(done);
            profile.bestFitnessTestMap["test_b"] = 11;
            profile.bestFitnessTestMap["test_a"] = 22;
            profile.totalWorkoutTime = 1234.5f;
            profile.isNew = false;
            profile.sequentialNumber = 9;
            // The 8:30 is there to be lost: the tree has keys for year, month and day only.
            profile.timeStamp = Time(2010, 4, 12, 8, 30, 0, 0);
            profile.nickName = "Robin";
            tismoActionsCompleted.push_back(STismoActionCompleted{"2", false});
            submitFlags = 0x3001;
            options.usePSEye = false;
            options.playlistName = "Mine";
            options.useMetricFormat = false;
        }
    };
    Filler filler;
    filler.Fill();
    const std::vector<unsigned char> bytes = profiletest::WriteProfile(filler);

    // A fresh profile, so whatever differs from the defaults after the read can only have come
    // from the bytes.
    CPlayerProfile read;
    profiletest::ReadProfile(bytes, read);
    // Writing the copy again compares all saved fields at once: one the reader dropped would be
    // written with its default and change the bytes. A field the writer leaves out is missing from
    // both sides and can't show up here, which is why single values are checked below.
    EXPECT_EQ(bytes, profiletest::WriteProfile(read));
    const SProfile r = read.GetProfileData();
    EXPECT_TRUE(r.female);
    EXPECT_EQ(41, r.age);
    EXPECT_EQ(2u, r.workoutRatings.size());
    SWorkout found;
    // "wo_b" is the second entry, so Find has to go past the first and copy the match into found.
    ASSERT_TRUE(r.workoutRatings.Find("wo_b", found));
    EXPECT_EQ(9, found.playCount);
    ASSERT_EQ(2u, r.calendar.size());
    EXPECT_STREQ("200901", r.calendar.begin()->first.c_str());
    EXPECT_EQ(5, r.calendar.at("201004").content[0].focusPoints.Get(FOCUS_CARDIO));
    EXPECT_EQ(17, r.calendar.at("201004").content[0].fitnessTestResult);
    EXPECT_EQ(22, read.GetBestFitnessTestResult("test_a"));
    // One goal was put in the history with its success mark set; the current goal, "goal_x", is
    // not in that list.
    EXPECT_EQ(1, read.GetGoalHistory().CountSuccessfullGoals());
    EXPECT_EQ(2010, r.timeStamp.year);
    EXPECT_EQ(0, r.timeStamp.hour);  // hours are not stored: the reader's value stays
    EXPECT_STREQ("Robin", r.nickName.c_str());
    EXPECT_EQ(0x3001u, read.GetSubmitFlags());
    ASSERT_EQ(1u, read.GetTismoActionsCompleted().size());
    EXPECT_FALSE(read.GetTismoActionsCompleted()[0].submit);
    EXPECT_STREQ("Mine", read.GetOptions().playlistName.c_str());
}

// A month key stored twice: the later pair wins. No "Options" section: the
// options stay as they were.
TEST_F(ProfileRecordsTest, RepeatedMonthKeepsTheLaterAndMissingOptionsStay) {
    std::vector<unsigned char> bytes;
    {
        // The inner braces destroy the writer and then its file before the bytes are read.
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("Profile");
        writer.SectionBegin("ProfileData");
        writer.SectionBegin("Calendar");
        for (int i = 0; i < 2; ++i) {
            // Follows the naming that the profile's own writer uses for map pairs. The two pairs
            // have different names but hold the same key, which a map written by the program could
            // not produce.
            writer.SectionBegin(String::Create("Calendar_pair%d", i).c_str());
            String key("201003");
            writer.Update("Key", &key);
            CCalendarMonth month;
            SCalendarEntry entry;
            entry.date = i == 0 ? "20100301" : "20100315";
            month.content.push_back(entry);
            // The month writes its keys into whatever section is open, so "Value" has to be opened
            // first. The two ends below close "Value" and then the pair; the three after the loop
            // close Calendar, ProfileData and Profile.
            writer.SectionBegin("Value");
            month.Serialize(&writer);
            writer.SectionEnd();
            writer.SectionEnd();
        }
        writer.SectionEnd();
        writer.SectionEnd();
        writer.SectionEnd();
    }
    CPlayerProfile profile;
    SOptions options;
    // Differs from the default 0, so it can only survive if the missing section leaves the options
    // alone.
    options.speechIntensity = 2.0f;
    profile.SetOptions(options);
    profiletest::ReadProfile(bytes, profile);
    const SProfile record = profile.GetProfileData();
    ASSERT_EQ(1u, record.calendar.size());
    // One entry means the later pair replaced the month. Had the two been merged, there would be
    // two entries, dated the 1st and the 15th.
    ASSERT_EQ(1u, record.calendar.at("201003").content.size());
    EXPECT_STREQ("20100315", record.calendar.at("201003").content[0].date.c_str());
    EXPECT_FLOAT_EQ(2.0f, profile.GetOptions().speechIntensity);
}

TEST_F(ProfileRecordsTest, MetricFormatFollowsTheRegion) {
    const struct {
        int region;
        bool metric;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        // The region has to be set before the options are built, since their constructor picks the
        // default from it. Both ways to default options are tried: a bare SOptions and a profile
        // after Reset.
        Global::GAME_REGION = c.region;
        EXPECT_EQ(c.metric, SOptions().useMetricFormat) << "region " << c.region;
        CPlayerProfile profile;
        profile.Reset();
        EXPECT_EQ(c.metric, profile.GetOptions().useMetricFormat) << "region " << c.region;
    }
}

// Dirties the record, the flags, the options and the action list with values Reset must tell
// apart: age 60 goes back to 25, flags 0xFF to 0 and volume 1 to 80, while the single action has
// to remain.
TEST_F(ProfileRecordsTest, ResetKeepsActionsAndClearsTheRest) {
    struct Probe : CPlayerProfile {
        void Dirty() {
            profile.age = 60;
            submitFlags = 0xFF;
            options.musicVolume = 1.0f;
            tismoActionsCompleted.push_back(STismoActionCompleted{"4", true});
        }
    } profile;
    profile.Dirty();
    profile.Reset();
    EXPECT_EQ(25, profile.GetAge());
    EXPECT_EQ(0u, profile.GetSubmitFlags());
    EXPECT_FLOAT_EQ(80.0f, profile.GetOptions().musicVolume);
    EXPECT_STREQ("NAME", profile.GetNickName().c_str());
    EXPECT_EQ(1u, profile.GetTismoActionsCompleted().size());
}

// The index answers what a walk of the list answers: the first entry of an
// id, by exact (case-sensitive) match.
TEST(WorkoutIndexTest, FindsTheFirstEntryOfAnIdAsTheListDoes) {
    // The ids are unsorted and two occur twice with different numbers, so a wrong pick is visible:
    // "wo_a" must give rating 2 with 7 plays, not the later 3 with 2. However the index arranges
    // its entries, equal ids must keep their list order.
    CWorkoutVector records;
    records.push_back(SWorkoutEntry{5, 1, "wo_b"});
    records.push_back(SWorkoutEntry{2, 7, "wo_a"});
    records.push_back(SWorkoutEntry{4, 3, "wo_b"});
    records.push_back(SWorkoutEntry{1, 9, ""});
    records.push_back(SWorkoutEntry{3, 2, "wo_a"});
    const CWorkoutIndex index(records);
    // The empty id is a real entry and must be found. The misses cover an unknown id, a different
    // case and a bare prefix, and they expect zeros in the output.
    const struct {
        const char* id;
        bool found;
        int rating;
        int playCount;
    } cases[] = {
        {"wo_a", true, 2, 7}, {"wo_b", true, 5, 1}, {"", true, 1, 9},
        {"wo_c", false, 0, 0}, {"WO_A", false, 0, 0}, {"wo_", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a miss can't show numbers left over from the case
        // before.
        SWorkout walked, searched;
        EXPECT_EQ(c.found, records.Find(c.id, walked)) << c.id;
        EXPECT_EQ(c.found, index.Find(c.id, searched)) << c.id;
        EXPECT_EQ(c.rating, searched.rating) << c.id;
        EXPECT_EQ(c.playCount, searched.playCount) << c.id;
        EXPECT_EQ(walked.rating, searched.rating) << c.id;
    }
    SWorkout none;
    // An empty list must give a plain miss. The temporary vector lives until the end of the whole
    // expression, so the search is valid whether the index copies the records or refers to them.
    EXPECT_FALSE(CWorkoutIndex(CWorkoutVector()).Find("wo_a", none));
}

TEST(FocusPointsTest, CategoriesOutsideTheSixAreIgnored) {
    SFocusPoints points;
    points.Set(FOCUS_CORE_STRENGTH, 4);
    // Valid categories run from 0 to 5, so these are one below, one past the end and one far out.
    // If any Add or Set with 9 landed in a slot, the sum would no longer be 4.
    for (int category : {-1, 6, 1000}) {
        EXPECT_EQ(0, points.Get(category));
        points.Add(category, 9);
        points.Set(category, 9);
    }
    EXPECT_EQ(4, points.GetSum());
}

TEST(FocusPointsTest, BestCategoryPrefersTheLowerOnTies) {
    // With 7 points each, balance wins over upper strength. The same rule answers the empty set:
    // all six are 0, so cardio, the lowest, is best. Points in lower strength alone show that the
    // search reaches the last category.
    const struct {
        std::vector<std::pair<int, int>> set;
        int best;
    } cases[] = {
        {{{FOCUS_CARDIO, 50}, {FOCUS_FLEXIBILITY, 10}}, FOCUS_CARDIO},
        {{}, FOCUS_CARDIO},
        {{{FOCUS_BALANCE, 7}, {FOCUS_UPPER_STRENGTH, 7}}, FOCUS_BALANCE},
        {{{FOCUS_LOWER_STRENGTH, 1}}, FOCUS_LOWER_STRENGTH},
    };
    for (const auto& c : cases) {
        SFocusPoints points;
        for (auto [category, value] : c.set) points.Set(category, value);
        EXPECT_EQ(c.best, points.GetBestCategory());
    }
}

TEST(DateTest, TextFormAndBack) {
    // Month and day are padded to two digits, so 5 March gives "20100305" and the month key is its
    // first six characters.
    EXPECT_STREQ("20100305", SDate(2010, 3, 5).ToString().c_str());
    EXPECT_STREQ("201003", SDate(2010, 3, 5).MonthKey().c_str());
    SDate date;
    date.FromString("20101231");
    EXPECT_EQ(SDate(2010, 12, 31), date);
    // The same object is reused, so text without digits must overwrite the earlier 31 December and
    // not leave it standing.
    date.FromString("no date");
    EXPECT_EQ(SDate(0, 0, 0), date);
    date.FromString("2010");  // a short text: the missing parts read 0
    EXPECT_EQ(SDate(2010, 0, 0), date);
    // Year decides first, then month, then day: 31 December 2009 is earlier despite its larger
    // month and day, and 1 February is not before 31 January despite its smaller day.
    EXPECT_TRUE(SDate(2009, 12, 31) < SDate(2010, 1, 1));
    EXPECT_FALSE(SDate(2010, 2, 1) < SDate(2010, 1, 31));
}

TEST(DateTest, TodayFromTheConsoleClock) {
    profiletest::SetToday(2010, 3, 10);
    EXPECT_EQ(SDate(2010, 3, 10), SDate::GetCurrentDate());
    // A second date shows that the clock is read anew on each call, and 29 February covers the
    // leap day.
    profiletest::SetToday(2024, 2, 29);
    EXPECT_EQ(SDate(2024, 2, 29), SDate::GetCurrentDate());
    // Switches the virtual clock off for the tests that follow. The checks above are EXPECTs, so a
    // failure doesn't skip this line.
    OSSetVirtualTime(false);
}

}  // namespace
