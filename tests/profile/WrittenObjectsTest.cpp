// The profile's records written into a movie's objects: the members of each
// table in order, with the values the plain walks give.
#include <gtest/gtest.h>

#include "profile/ASWriter.h"
#include "profile/PlayerProfile.h"
#include "profile/WorkoutCatalogue.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/ui_middleware/ASDump.h"

using namespace EProfile;

namespace {

using Lines = std::vector<std::string>;

// Checks the script objects and arrays that the profile code fills by dumping each one to text
// lines and comparing those with an expected list, so a member's name, type, value and place in
// the order all count. Most tests add entries to a profile, take a month from it, let that month
// write itself into a fresh object or array, and then dump the result. They share a fixture that
// installs a workout lookup for the length of one test, because the writers ask it whether an id
// is known and whether it is a fitness test. The text widening test stands apart and needs no
// fixture.
TEST(ProfileASWriter, WidensUtf8AsTheUserInterfaceDoes) {
    struct Row {
        const char* in;
        std::u16string out;
    };
    // The literal "\xE2" "a" is split on purpose: 'a' is a hex digit, so written as one piece it
    // would be read as part of the escape. As a worked row, E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C
    // = 0x20AC. A sequence cut short yields one '?' however many of its bytes are present, while
    // FF and F8 yield one each.
    const Row rows[] = {
        {"", u""},
        {"Ab", u"Ab"},
        {"\xC3\xA9", u"\u00e9"},
        {"\xE2\x82\xAC!", u"\u20ac!"},
        {"\xEF\xBB\xBFx", u"x"},               // the byte-order mark goes
        {"a\xF0\x9F\x98\x80z", u"a?z"},        // beyond 16 bits: one '?'
        {"\xC3", u"?"},                        // cut short by the end
        {"\xE2\x82", u"?"},
        {"\xE2" "a", u"?a"},                   // a lead without its continuation
        {"\xFF\xF8", u"??"},
        {"\x80\xBFq", u"q"},                   // stray continuation bytes
    };
    for (const Row& row : rows) {
        const std::vector<char16_t> wide = ASWriter::Widen(row.in);
        // This has to stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_FALSE(wide.empty());
        EXPECT_EQ(wide.back(), 0);
        // The string is built from the bare pointer, so it ends at the first zero. That is why the
        // terminator is checked before this line.
        EXPECT_EQ(std::u16string(wide.data()), row.out) << row.in;
    }
    // Null gives the same result as the empty string, a lone terminator and not an empty vector,
    // so data() can still be read as a string.
    EXPECT_EQ(ASWriter::Widen(nullptr), std::vector<char16_t>{0});
}

// Workouts "wo_*" are known; "test_bal" is a fitness test of Balance.
class ProfileObjectsTest : public vesk_test::MovieObjectTest {
protected:
    ProfileObjectsTest() {
        // The lookup is static state of the catalogue, not part of the profile under test. The
        // lambda captures nothing, so it depends on no fixture object.
        CWorkoutCatalogue::SetLookup([](const String& id, SCatalogueWorkout& out) {
            const std::string text = id.c_str();
            // With a start position of 0, rfind can match only at the front, which makes this a
            // prefix test. The out record is left as it came in, so these ids are not marked as
            // fitness tests.
            if (text.rfind("wo_", 0) == 0) return true;
            if (text == "test_bal") {
                out.fitnessTest = true;
                out.focusCategory = FOCUS_BALANCE;
                out.objectNameKey = "test_bal_name";
                return true;
            }
            // An id refused here counts as unknown; the player test relies on this for its "gone"
            // entry.
            return false;
        });
    }
    // Without this the lookup would stay installed after the test and answer for tests that never
    // asked for it.
    ~ProfileObjectsTest() override { CWorkoutCatalogue::SetLookup(nullptr); }
    // Sets three of the six categories, in the order cardio, balance, lower strength. The dumps
    // expect the other three to read 0.
    static SFocusPoints Points(int cardio, int balance = 0, int lower = 0) {
        SFocusPoints points;
        points.Set(FOCUS_CARDIO, cardio);
        points.Set(FOCUS_BALANCE, balance);
        points.Set(FOCUS_LOWER_STRENGTH, lower);
        return points;
    }
    // The five lines of a Date nested in a row. The indent is the depth of the Date member itself;
    // its own members go two spaces deeper.
    static Lines DateLines(int year, int month, int day, const std::string& indent) {
        return {indent + "Date {", indent + "  Year: number " + std::to_string(year),
                indent + "  Month: number " + std::to_string(month), indent + "  Day: number " + std::to_string(day),
                indent + "}"};
    }
    CPlayerProfile profile;
};

TEST_F(ProfileObjectsTest, DateObject) {
    vesk::ASObject obj(P());
    // The date writes its members straight into the object it is given. The "Date {" wrapper seen
    // in the other dumps comes from whoever nests it.
    SDate(2011, 3, 15).ToObject(obj);
    EXPECT_EQ(vesk_test::Dump(obj), (Lines{"Year: number 2011", "Month: number 3", "Day: number 15"}));
}

TEST_F(ProfileObjectsTest, PlayerObjectInTheTablesOrder) {
    // Deriving gives Fill access to the record inside the profile. Within it, the name profile
    // means the base class's record and not the fixture's member of the same name.
    struct Player : CPlayerProfile {
        void Fill() {
            profile.nickName = "Sam";
            profile.isNew = false;
            profile.female = true;
            profile.age = 30;
            // 170.5 and 61.25 are exact in binary floating point, so they print without rounding
            // digits.
            profile.bodySize = 170.5f;
            profile.weight = 61.25f;
            profile.numberOfAbortedWorkouts = 1;
            profile.numberOfFinishedWorkouts = 2;
            profile.numberOfAbortedWorkoutsMove = 3;
            profile.numberOfFinishedWorkoutsMove = 4;
            // Each category gets its own value, 10 to 15, so two swapped members would show up in
            // the dump.
            profile.focusPoints.Set(FOCUS_CARDIO, 10);
            profile.focusPoints.Set(FOCUS_FLEXIBILITY, 11);
            profile.focusPoints.Set(FOCUS_BALANCE, 12);
            profile.focusPoints.Set(FOCUS_UPPER_STRENGTH, 13);
            profile.focusPoints.Set(FOCUS_CORE_STRENGTH, 14);
            profile.focusPoints.Set(FOCUS_LOWER_STRENGTH, 15);
            profile.bestFitnessTestMap["test_bal"] = 9;
            // The lookup does not know this id, so its result is left out: the dump has "test_bal"
            // at index 0 and no row for "gone".
            profile.bestFitnessTestMap["gone"] = 5;
        }
    } player;
    player.Fill();
    CPlayerProfile::SPlayerObject walk;
    // The plain overload fills a struct from the same player. Its progress values go into the
    // expected text below, which ties the two overloads together.
    player.ToObject(walk);
    vesk::ASObject obj(P());
    player.ToObject(obj);
    // Without goals both categories are Cardio: 10 gained since the start (0).
    EXPECT_EQ(vesk_test::Dump(obj), (Lines{
                                         "Name: string \"Sam\"",
                                         "NewProfile: bool false",
                                         "Female: bool true",
                                         "Age: number 30",
                                         "BodySize: number 170.5",
                                         "Weight: number 61.25",
                                         "AbortedWorkouts: number 1",
                                         "FinishedWorkouts: number 2",
                                         "AbortedWorkoutsMove: number 3",
                                         "FinishedWorkoutsMove: number 4",
                                         "Cardio: number 10",
                                         "Flexibility: number 11",
                                         "Balance: number 12",
                                         "UpperStrength: number 13",
                                         "CoreStrength: number 14",
                                         "LowerStrength: number 15",
                                         "BestFitnessTestValues [",
                                         "  [0] {",
                                         "    WorkoutID: string \"test_bal\"",
                                         "    Value: number 9",
                                         "    FitnessTestObjectNameKey: string \"test_bal_name\"",
                                         "  }",
                                         "]",
                                         "GoalProgress {",
                                         "  Value1: number " + std::to_string(walk.goalProgress1),
                                         "  Value2: number " + std::to_string(walk.goalProgress2),
                                         "}",
                                     }));
    // Pins the first value to a number; the dump comparison alone would pass if both overloads
    // gave the same wrong progress.
    EXPECT_EQ(walk.goalProgress1, 10);
}

TEST_F(ProfileObjectsTest, MonthViewNewestDayFirst) {
    // The days are added oldest first, so the newest-first order expected below cannot come from
    // the order of insertion.
    profile.AddToCalendar(SDate(2010, 3, 2), "wo_a", Points(1), true, false);
    // Lower strength 7 beats cardio 3, which makes LowerStrength the best category of the 5th.
    profile.AddToCalendar(SDate(2010, 3, 5), "wo_a", Points(3, 0, 7), true, false);
    profile.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0), true, false);
    vesk::ASArray array(P());
    // The date only picks the month: nothing was recorded on the 1st, yet the 2nd and the 5th are
    // both found.
    profile.GetCalendarMonth(SDate(2010, 3, 1)).ToObject(array);
    Lines expected{"[0] {"};
    for (const std::string& line : DateLines(2010, 3, 5, "  ")) expected.push_back(line);
    expected.insert(expected.end(), {"  BestFocusPointsCategory: string \"LowerStrength\"",
                                     "  LastFitnessTestCategory: string \"Balance\"", "}", "[1] {"});
    // The 2nd has no fitness test, and its row still carries LastFitnessTestCategory, as an empty
    // string.
    for (const std::string& line : DateLines(2010, 3, 2, "  ")) expected.push_back(line);
    expected.insert(expected.end(), {"  BestFocusPointsCategory: string \"Cardio\"",
                                     "  LastFitnessTestCategory: string \"\"", "}"});
    EXPECT_EQ(vesk_test::Dump(array), expected);
}

TEST_F(ProfileObjectsTest, DayViewAndItsEmptyDay) {
    profile.AddToCalendar(SDate(2010, 3, 5), "wo_a", Points(1, 2), true, false);
    // The test is added between two workouts to show that entries are sorted into separate lists.
    // Its points still count towards the day: cardio 1 + 0 + 4 = 5 and balance 2 + 3 + 0 = 5.
    profile.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0, 3), true, false);
    profile.AddToCalendar(SDate(2010, 3, 5), "wo_b", Points(4), true, false);
    const CCalendarMonth month = profile.GetCalendarMonth(SDate(2010, 3, 5));
    vesk::ASObject obj(P());
    month.ToObject(obj, SDate(2010, 3, 5), 5, 5);
    EXPECT_EQ(vesk_test::Dump(obj), (Lines{
                                         "BasePath: string \"[WOP]\"",  // no shortcut in this test
                                         "Workouts [",
                                         "  [0]: string \"wo_b\"",
                                         "  [1]: string \"wo_a\"",
                                         "]",
                                         "FitnessTests [",
                                         "  [0]: string \"test_bal\"",
                                         "]",
                                         "FocusPoints {",
                                         "  Cardio: number 5",
                                         "  Flexibility: number 0",
                                         "  Balance: number 5",
                                         "  UpperStrength: number 0",
                                         "  CoreStrength: number 0",
                                         "  LowerStrength: number 0",
                                         "}",
                                     }));
    vesk::ASObject empty(P());
    // A day without entries still gets every member, with empty lists and zero points.
    month.ToObject(empty, SDate(2010, 3, 6), 5, 5);
    const Lines dump = vesk_test::Dump(empty);
    // Thirteen lines are BasePath, two for each empty list, and eight for FocusPoints with its six
    // categories. The check must stop the test, as the lines below index into the dump.
    ASSERT_EQ(dump.size(), 13u);
    EXPECT_EQ(dump[1], "Workouts [");
    EXPECT_EQ(dump[2], "]");
    EXPECT_EQ(dump[6], "  Cardio: number 0");
}

TEST_F(ProfileObjectsTest, StatisticsOverviewAndDetail) {
    // Two workouts share the 1st so that the maxima can be told apart from single entries. Cardio
    // totals 10 + 10 + 15 = 35, but its maximum is the 20 of the 1st, not the 15 of the 3rd.
    // Balance totals 1 + 3 = 4 with a maximum of 3, from the 2nd.
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_a", Points(10), true, false);
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_b", Points(10, 1), true, false);
    profile.AddToCalendar(SDate(2010, 3, 2), "test_bal", Points(0, 3), true, false);
    profile.AddToCalendar(SDate(2010, 3, 3), "wo_c", Points(15), true, false);
    const CCalendarMonth month = profile.GetCalendarMonth(SDate(2010, 3, 1));
    vesk::ASObject overview(P());
    // Of the three "wo_" entries only the newest two are listed, wo_c and wo_b, in line with the
    // last argument of 2. They appear under Challenges, while the fitness test appears under
    // Workouts.
    month.ToObjectStatisticsOverview(overview, 5, 2);
    EXPECT_EQ(vesk_test::Dump(overview), (Lines{
                                              "Cardio: number 35",
                                              "Flexibility: number 0",
                                              "Balance: number 4",
                                              "UpperStrength: number 0",
                                              "CoreStrength: number 0",
                                              "LowerStrength: number 0",
                                              "MaxCardio: number 20",
                                              "MaxFlexibility: number 0",
                                              "MaxBalance: number 3",
                                              "MaxUpperStrength: number 0",
                                              "MaxCoreStrength: number 0",
                                              "MaxLowerStrength: number 0",
                                              "Workouts [",
                                              "  [0] {",
                                              "    ID: string \"test_bal\"",
                                              "  }",
                                              "]",
                                              "Challenges [",
                                              "  [0] {",
                                              "    ID: string \"wo_c\"",
                                              "  }",
                                              "  [1] {",
                                              "    ID: string \"wo_b\"",
                                              "  }",
                                              "]",
                                          }));
    vesk::ASArray detail(P());
    // With -1 in place of a category every row reads 0 points, but each day that has entries keeps
    // its row.
    month.ToObjectStatisticDetail(detail, -1);
    Lines expected;
    // Rows run from the oldest day to the newest here, the reverse of the month view, and days
    // without entries get none.
    for (int day : {1, 2, 3}) {
        expected.push_back("[" + std::to_string(day - 1) + "] {");
        for (const std::string& line : DateLines(2010, 3, day, "  ")) expected.push_back(line);
        expected.push_back("  FocusPoints: number 0");
        expected.push_back("}");
    }
    EXPECT_EQ(vesk_test::Dump(detail), expected);
}

TEST_F(ProfileObjectsTest, WeightChartCarriesTheLastWeightIntoTheMonth) {
    // The entries go in newest first, with dates as year, month and day digits.
    CWeightHistory history;
    history.push_back(SWeightEntry{"20100310", 78.0f});
    history.push_back(SWeightEntry{"20100115", 80.0f});
    struct Case {
        SDate month;
        Lines lines;
    };
    // Builds one expected row. The chart reuses the statistics row, so the weight stands under
    // FocusPoints; it is passed as text to match the dump.
    auto point = [this](int y, int m, int d, const char* value, int index) {
        Lines out{"[" + std::to_string(index) + "] {"};
        for (const std::string& line : DateLines(y, m, d, "  ")) out.push_back(line);
        out.push_back(std::string("  FocusPoints: number ") + value);
        out.push_back("}");
        return out;
    };
    // March opens with January's 80 carried to the 1st, followed by its own 78 on the 10th.
    // February has no entry of its own and stays empty although an earlier weight exists, and
    // January has nothing before it to carry. Asking with 20 March shows that the day within the
    // month does not matter.
    Lines march = point(2010, 3, 1, "80", 0);
    for (const std::string& line : point(2010, 3, 10, "78", 1)) march.push_back(line);
    const Case cases[] = {
        {SDate(2010, 3, 20), march},
        {SDate(2010, 2, 1), {}},
        {SDate(2010, 1, 1), point(2010, 1, 15, "80", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month.ToString().c_str());
        // A fresh copy gives each case the same two entries, whatever the call does to the list.
        CWeightHistory copy = history;
        vesk::ASArray array(P());
        copy.ToObjectStatisticDetail(array, c.month);
        EXPECT_EQ(vesk_test::Dump(array), c.lines);
    }
}

TEST_F(ProfileObjectsTest, RelationshipRowsOfOneKind) {
    CRelationshipList list;
    list.push_back(SRelationshipData{7, "Ann", SRelationshipData::RELATION_FRIEND, true});
    list.push_back(SRelationshipData{8, "Bob", SRelationshipData::RELATION_INVITATION_RECEIVED, false});
    vesk::ASArray friends(P());
    list.ToObject(friends, "Friends");
    EXPECT_EQ(vesk_test::Dump(friends),
              (Lines{"[0] {", "  Name: string \"Ann\"", "  PID: number 7", "  IsOnline: bool true", "}"}));
    vesk::ASArray received(P());
    // Bob is second in the list but lands at index 0: rows are numbered within the chosen kind,
    // and the kind itself is not written.
    list.ToObject(received, "InvitationReceived");
    EXPECT_EQ(vesk_test::Dump(received),
              (Lines{"[0] {", "  Name: string \"Bob\"", "  PID: number 8", "  IsOnline: bool false", "}"}));
    vesk::ASArray none(P());
    CRelationshipList().ToObject(none, "Friends");
    EXPECT_TRUE(vesk_test::Dump(none).empty());
}

}  // namespace
