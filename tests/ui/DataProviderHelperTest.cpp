// The records the providers hand the menus, written from the menus' tables:
// members by name, type and order, the name tables' fallbacks, the workout
// lists by tab, goal days, friends' workouts and the result object.
#include <memory>

#include "base/core/Random.h"
#include "profile/GoalManager.h"
#include "profile/ListManager.h"
#include "profile/TismoAction.h"
#include "tests/profile/ScriptDiscFixture.h"
#include "tests/ui/DataProviderFixture.h"
#include "ui/DataProviderHelper.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

using Lines = std::vector<std::string>;

// The goal "g1": Balance first, CoreStrength second, background "class_b".
const char kHelperGoals[] = R"(
function initGoals() return { "g1", "g2" } end
function getGoalDescKey(id) return "desc_" .. id end
function getFirstFitnessFocus(id) return FitnessFocus.Balance end
function getSecondFitnessFocus(id) return FitnessFocus.CoreStrength end
function getFirstFitnessFocusDailyPoints(id) return 7 end
function getSecondFitnessFocusDailyPoints(id) return 3 end
function getFirstFitnessFocusValueToReach(id) return 40 end
function getSecondFitnessFocusValueToReach(id) return 20 end
function getBackgroundClassID(id) if id == "g1" then return "class_b" end return "no_such_class" end
function isWorkoutValidForGoal(workoutId, goalId) return true end
)";

// The held friend's record is the profile's own business: reached here
// through a member pointer taken in a derived class.
struct HelperProfileAccess : EProfile::CPlayerProfile {
    // A derived class may name a protected base member, yet the pointer's type stays that of the
    // base class. It can therefore be applied to any player profile with ->*, and the object need
    // not be a HelperProfileAccess. Tests use it to fill records in place.
    static constexpr EProfile::SProfile EProfile::CProfileData::*kFriends = &HelperProfileAccess::friendsProfile;
    static constexpr EProfile::CRelationshipList EProfile::CProfileData::*kRelations =
        &HelperProfileAccess::relationshipList;
};

// Runs the builders against the real singletons, namely the workout catalogue, the goal script and
// the player's profile. Tests fill those through the Add helpers and SetGoal, call one builder on
// a movie object, and compare the text dump of the result. Comparing whole dumps pins member
// names, types and order at once.
class DataProviderHelperTest : public profiletest::ScriptDiscFixture {
protected:
    // The base fixture goes first because the steps after it build on its disc and profile. The
    // goal script has to be written before GoalManager::Init runs, and a test that swaps the
    // script must repeat both steps in that order.
    void SetUp() override {
        ScriptDiscFixture::SetUp();
        FileSystem::Instance()->SetShortcut("[WOP]", "[PP]/Workouts");
        // The profile's walks ask the same catalogue as the builders.
        EProfile::CWorkoutCatalogue::SetLookup([](const String& id, EProfile::SCatalogueWorkout& out) {
            // An id the catalogue does not know returns false before out is touched. A known one
            // is fetched into a local record and converted from there, so the profile and the
            // builders work from the same workout data.
            CData::WorkoutMetaInfo meta;
            if (!WorkoutManager::Instance()->GetWorkoutById(id, meta)) return false;
            EProfile::CatalogueWorkoutFromMeta(meta, out);
            return true;
        });
        WriteGoals(kHelperGoals);
        GoalManager::Init();
    }
    // The catalogue is a singleton and outlives the fixture object. Freeing it here keeps one
    // test's workouts and classes from being counted or listed in the next. Pointers returned by
    // AddMeta, AddTest and AddClass must not be used after this.
    void TearDown() override {
        WorkoutManager::Instance()->Free();
        ScriptDiscFixture::TearDown();
    }
    // Ownership passes to the catalogue with release(), so the raw pointer is taken beforehand and
    // returned only as a view. Callers go on editing the record through it after it was added, and
    // the builders see those edits. The directory follows from the id: "w1" gives "Workouts/w1/".
    CData::WorkoutMetaInfo* AddMeta(const char* id, const char* classId) {
        auto meta = std::make_unique<CData::WorkoutMetaInfo>();
        meta->workoutID = id;
        meta->classID = classId;
        meta->directory = String::Create("Workouts/%s/", id);
        CData::WorkoutMetaInfo* raw = meta.get();
        EXPECT_TRUE(WorkoutManager::Instance()->AddWorkout(meta.release(), false));
        return raw;
    }
    // A fitness test is an ordinary catalogue record with the class "class_tests", a category and
    // an object name key, so "test_a" gets "test_a_name". The category decides which of the goal's
    // two focus values a test result counts towards.
    CData::WorkoutMetaInfo* AddTest(const char* id, int category) {
        CData::WorkoutMetaInfo* meta = AddMeta(id, "class_tests");
        meta->fitnessTestCategory = category;
        meta->objectNameKey = String::Create("%s_name", id);
        return meta;
    }
    // Same ownership as AddMeta: the catalogue takes the record over and the returned pointer is
    // for later edits only. For contentType, 0 is shown as "Local", 1 as "DLC" and 2 as "Extern",
    // and only type 1 counts as a new class.
    CData::ClassInfo* AddClass(const char* id, int contentType) {
        auto cls = std::make_unique<CData::ClassInfo>();
        cls->classID = id;
        cls->directory = String::Create("Classes/%s/", id);
        cls->contentType = contentType;
        CData::ClassInfo* raw = cls.get();
        EXPECT_TRUE(WorkoutManager::Instance()->AddClass(cls.release(), false));
        return raw;
    }
    // The start date is written as year, month and day without separators. It lies years before
    // the 2011 days the tests book, so none of those bookings falls ahead of the goal.
    void SetGoal(const char* id) {
        EProfile::SGoal goal;
        goal.id = id;
        goal.start = "20000101";
        Player()->SetGoal(goal);
    }
    // Every value "NAME: type value" line of the given member, in order.
    static Lines Members(const Lines& dump, const std::string& prefix) {
        // Indentation is part of the prefix and selects the nesting depth: "  Rating" finds
        // members one level down, "    Rating" those two levels down. The prefix need not be a
        // whole name, so "NumberOf" picks up both the count and its name key.
        Lines out;
        for (const std::string& line : dump) {
            // With a start position of 0, rfind can match only at the beginning of the line, which
            // makes this a starts-with test.
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }
    vesk::Player* P() { return movie.P(); }

    // As a fixture member it is built before SetUp and destroyed after TearDown. Objects and
    // arrays a test body creates on its player are locals of that body, so they are gone before
    // the movie is.
    vesk_test::MovieHost movie;
};

// The record lives on the stack and is never added to the catalogue, so every expected value comes
// from the fields set here or from the rating argument. Each number differs from its neighbours
// among the six focus values, which would expose two swapped members.
TEST_F(DataProviderHelperTest, WorkoutObjectFollowsTheTable) {
    CData::WorkoutMetaInfo meta;
    meta.directory = "Workouts/w1/";
    meta.classID = "class_a";
    meta.workoutID = "w1";
    meta.balance = 1;
    meta.flexibility = 2;
    meta.cardio = 3;
    meta.strengthUpper = 4;
    meta.strengthLower = 5;
    meta.strengthCore = 6;
    meta.fitnessLevel = 2;
    meta.timeframe = 900;
    meta.moveSupport = true;
    meta.objectNameKey = "only_for_tests";  // a workout shows none
    // The -1 is an ordinary element to the builder: it is written as the third number and neither
    // ends the list nor gets dropped.
    meta.intensities = {3, 5, -1};
    meta.contentType = 1;
    vesk::ASObject obj(P());
    // The rating is no part of the workout record. It is passed in by the caller, here 4, and
    // appears after the intensities.
    DataProviderHelper::ToObject(&meta, 4, obj);
    EXPECT_EQ(vesk_test::Dump(obj), (Lines{
                                         "BaseDir: string \"Workouts/w1/\"",
                                         "ClassID: string \"class_a\"",
                                         "WorkoutID: string \"w1\"",
                                         "Balance: number 1",
                                         "Flexibility: number 2",
                                         "Cardio: number 3",
                                         "UpperStrength: number 4",
                                         "LowerStrength: number 5",
                                         "CoreStrength: number 6",
                                         "FitnessLevel: number 2",
                                         "TimeFrame: number 900",
                                         "MoveSupport: bool true",
                                         "IsFitnessTest: bool false",
                                         "FitnessTestObjectNameKey: string \"\"",
                                         "Intensity [",
                                         "  [0]: number 3",
                                         "  [1]: number 5",
                                         "  [2]: number -1",
                                         "]",
                                         "Rating: number 4",
                                         "ContentType: string \"DLC\"",
                                     }));
}

// Each row feeds one value to four lookups whose tables have different lengths. Past either end
// three of them answer an empty string, while the colour lookup answers "Red", which is also its
// name for 0. Value 6 is still valid as a focus ("Weight") but outside the other tables.
TEST_F(DataProviderHelperTest, NameTablesFallBack) {
    struct Row {
        int value;
        const char* content;
        const char* focus;
        const char* screen;
        const char* colour;
    };
    const Row rows[] = {
        {-1, "", "", "", "Red"},
        {0, "Local", "Cardio", "Default", "Red"},
        {1, "DLC", "Flexibility", "Flexibility", "Yellow"},
        {2, "Extern", "Balance", "Weight", "Blue"},
        {3, "", "UpperStrength", "", "Green"},
        {6, "", "Weight", "", "Red"},
        {7, "", "", "", "Red"},
        {9, "", "", "", "Red"},
    };
    for (const Row& row : rows) {
        // Adds the row's value to any failure message, since the four checks below look the same
        // for each row.
        SCOPED_TRACE(row.value);
        EXPECT_STREQ(DataProviderHelper::GetContentTypeName(row.value), row.content);
        EXPECT_STREQ(DataProviderHelper::GetFocusCategoryName(row.value), row.focus);
        EXPECT_STREQ(DataProviderHelper::GetResultScreenTypeName(row.value), row.screen);
        EXPECT_STREQ(DataProviderHelper::GetColorSchemeName(row.value), row.colour);
    }
    // As the objects write them.
    CData::WorkoutMetaInfo meta;
    // A value outside the table still produces the ContentType member, only with empty text, so
    // the menu finds the member in either case.
    meta.contentType = 7;
    vesk::ASObject workout(P());
    DataProviderHelper::ToObject(&meta, 0, workout);
    EXPECT_EQ(Members(vesk_test::Dump(workout), "ContentType"), (Lines{"ContentType: string \"\""}));
    CData::ClassInfo cls;
    cls.colorScheme = 9;
    vesk::ASObject classObject(P());
    // Starts at 7 so that the 0 expected below proves the builder writes the count itself, even
    // when the last argument is false, and does not leave the caller's value standing.
    unsigned count = 7;
    DataProviderHelper::ToObject(&cls, classObject, count, false);
    EXPECT_EQ(Members(vesk_test::Dump(classObject), "ColorScheme"), (Lines{"ColorScheme: string \"Red\""}));
    EXPECT_EQ(count, 0u);
}

// The same two members carry different counts depending on containsClasses. For a plain class they
// count catalogue workouts with its class id, here w1 and w2 but not w3. For a group they count
// classes of content type 1, here dlc_z and dlc_a but not class_a.
TEST_F(DataProviderHelperTest, ClassObjectCountsItsWorkoutsOrTheNewClasses) {
    AddMeta("w1", "class_a");
    AddMeta("w2", "class_a");
    AddMeta("w3", "class_b");
    AddClass("dlc_z", 1);
    AddClass("dlc_a", 1);
    AddClass("class_a", 0);
    CData::ClassInfo cls;
    cls.directory = "Classes/class_a/";
    cls.classID = "class_a";
    cls.character = "trainer_f";
    cls.environment = "beach";
    cls.priority = 3;
    cls.colorScheme = 2;
    vesk::ASObject obj(P());
    // Receives the same number that is written to the object as NumberOfWorkouts.
    unsigned count = 0;
    DataProviderHelper::ToObject(&cls, obj, count, true);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(vesk_test::Dump(obj), (Lines{
                                         "BaseDir: string \"Classes/class_a/\"",
                                         "ClassID: string \"class_a\"",
                                         "Trainer: string \"trainer_f\"",
                                         "Environment: string \"beach\"",
                                         "Priority: number 3",
                                         "ColorScheme: string \"Blue\"",
                                         "ContentType: string \"Local\"",
                                         "NumberOfWorkouts: number 2",
                                         "NumberOfWorkoutsNameKey: string \"Workouts\"",
                                     }));
    // Switches the record to the group case. The number is 2 again, so it is the name key,
    // "Classes" in place of "Workouts", that tells the two cases apart in the dump.
    cls.containsClasses = true;
    vesk::ASObject group(P());
    DataProviderHelper::ToObject(&cls, group, count, true);
    EXPECT_EQ(count, 2u);  // the two classes of content type 1
    EXPECT_EQ(Members(vesk_test::Dump(group), "NumberOf"),
              (Lines{"NumberOfWorkouts: number 2", "NumberOfWorkoutsNameKey: string \"Classes\""}));
}

// The classes are added as m, c, x so that insertion order cannot pass for sorted order. Content
// types 0 and 2 are mixed in to show that the filter accepts type 1 alone.
TEST_F(DataProviderHelperTest, NewClassesComeAscendingById) {
    AddClass("dlc_m", 1);
    AddClass("local_b", 0);
    AddClass("dlc_c", 1);
    AddClass("extern_a", 2);
    AddClass("dlc_x", 1);
    std::vector<CData::ClassInfo> classes;
    // The filter is given only as a type here and no object is passed; the call further down hands
    // in an instance instead.
    WorkoutManager::Instance()->CollectClassesByFilter<DataProviderHelper::SFilterNewClasses>(classes);
    std::vector<std::string> ids;
    for (const CData::ClassInfo& cls : classes) ids.push_back(cls.classID.c_str());
    EXPECT_EQ(ids, (std::vector<std::string>{"dlc_c", "dlc_m", "dlc_x"}));
    // The filter's own order, not the catalogue's: descending here.
    struct Descending {
        // A filter has two jobs: IsValid chooses the classes and the call operator orders them.
        // This one drops only content type 2, so extern_a goes and the local class stays in along
        // with the three downloaded ones.
        bool IsValid(const CData::ClassInfo& cls) const { return cls.contentType != 2; }
        bool operator()(const CData::ClassInfo& a, const CData::ClassInfo& b) const {
            // Swapping the usual sign turns the order round, giving local_b, dlc_x, dlc_m, dlc_c.
            // The comparison is strict, so equal ids compare false both ways, as a sort requires.
            return a.classID.Compare(b.classID) > 0;
        }
    };
    std::vector<CData::ClassInfo> others;
    others.emplace_back();  // appended to, not replaced
    WorkoutManager::Instance()->CollectClassesByFilter(others, Descending());
    ids.clear();
    for (const CData::ClassInfo& cls : others) ids.push_back(cls.classID.c_str());
    // The entry that was there beforehand keeps its place in front, and the collected classes
    // follow it in the filter's order.
    EXPECT_EQ(ids, (std::vector<std::string>{"", "local_b", "dlc_x", "dlc_m", "dlc_c"}));
}

// An entry whose id is not in the catalogue is passed over without leaving a gap. Of the three
// entries only w3 is known, so both calls return 1 and the array has a single element.
TEST_F(DataProviderHelperTest, WorkoutListsSkipUnknownEntries) {
    AddMeta("w1", "class_a");
    AddMeta("w2", "class_a");
    AddMeta("w3", "class_b");
    EProfile::CWorkoutVector entries;
    entries.push_back(EProfile::SWorkoutEntry{0, 0, "gone"});
    entries.push_back(EProfile::SWorkoutEntry{5, 2, "w3"});
    entries.push_back(EProfile::SWorkoutEntry{0, 0, "also_gone"});
    // With a null array the function only counts. The result is the number of known entries, the
    // same as when an array is filled, so a caller can ask for the size alone.
    EXPECT_EQ(DataProviderHelper::PushMetaDataToArray(entries, nullptr), 1u);
    vesk::ASArray array(P());
    EXPECT_EQ(DataProviderHelper::PushMetaDataToArray(entries, &array), 1u);
    const Lines dump = vesk_test::Dump(array);
    EXPECT_EQ(Members(dump, "  WorkoutID"), (Lines{"  WorkoutID: string \"w3\""}));
    EXPECT_EQ(Members(dump, "  Rating"), (Lines{"  Rating: number 5"}));
    // "Type" comes after the workout members.
    ASSERT_GE(dump.size(), 3u);
    // The dump's last line is the brace closing the element, so the one before it is the last
    // member. The size assertion above keeps the index from wrapping below zero on an unexpectedly
    // short dump.
    EXPECT_EQ(dump[dump.size() - 2], "  Type: string \"Workout\"");

    EProfile::CWorkoutVector unknown;
    unknown.push_back(EProfile::SWorkoutEntry{0, 0, "gone"});
    vesk::ASArray none(P());
    EXPECT_EQ(DataProviderHelper::PushMetaDataToArray(unknown, &none), 0u);
    EXPECT_TRUE(vesk_test::Dump(none).empty());
}

// Workouts are chosen by class id and ordered by id as text, so w10 comes between w1 and w2. They
// are added in another order to show that. The rating of w3 is the highest but belongs to class_b,
// so it must not show up.
TEST_F(DataProviderHelperTest, ClassTabListsTheClassWorkoutsWithThePlayersRatings) {
    AddClass("class_a", 0);
    AddMeta("w2", "class_a");
    AddMeta("w1", "class_a");
    AddMeta("w3", "class_b");
    AddMeta("w10", "class_a");
    Player()->RateWorkout("w3", 5);
    Player()->RateWorkout("w2", 4);
    Player()->RateWorkout("w10", 2);
    vesk::ASObject obj(P());
    DataProviderHelper::ToObjectWorkoutList(obj, "class_a", STabDefinition::CLASSES);
    const Lines dump = vesk_test::Dump(obj);
    // The opening line of each array element sits at one indent, so this counts the workouts:
    // three, without w3.
    EXPECT_EQ(Members(dump, "  [") , (Lines{"  [0] {", "  [1] {", "  [2] {"}));
    EXPECT_EQ(Members(dump, "    WorkoutID"), (Lines{"    WorkoutID: string \"w1\"", "    WorkoutID: string \"w10\"",
                                                      "    WorkoutID: string \"w2\""}));
    // These run parallel to the ids above: w1 was never rated and shows 0, w10 shows 2 and w2
    // shows 4.
    EXPECT_EQ(Members(dump, "    Rating"),
              (Lines{"    Rating: number 0", "    Rating: number 2", "    Rating: number 4"}));
    EXPECT_EQ(dump.front(), "Workouts [");
    EXPECT_EQ(dump.back(), "IsPending: bool false");

    // Another tab sets nothing.
    vesk::ASObject friends(P());
    DataProviderHelper::ToObjectWorkoutList(friends, "class_a", STabDefinition::MY_FRIENDS);
    EXPECT_TRUE(vesk_test::Dump(friends).empty());
    // An empty list id: one object, no workouts.
    vesk::ASObject emptyList(P());
    DataProviderHelper::ToObjectWorkoutList(emptyList, "", STabDefinition::MY_LISTS);
    EXPECT_EQ(vesk_test::Dump(emptyList), (Lines{"Workouts [", "]", "IsPending: bool false"}));
    // The string table is indexed by the tab's enum value, so the order of the two has to stay in
    // step.
    EXPECT_STREQ(STabDefinition::s_String[STabDefinition::MY_LISTS].c_str(), "MyLists");
}

// This overload takes only an array and writes just the id and base directory of each workout. The
// results are ordered by id, so a_first leads although it was added last.
TEST_F(DataProviderHelperTest, LocalWorkoutsListLeavesOutTestsAndDownloads) {
    AddMeta("w_local", "class_a");
    // Changing the record after it was added works because the pointer refers to the one the
    // catalogue holds. This single field is what removes w_dlc from the list.
    AddMeta("w_dlc", "class_a")->contentType = 1;
    AddTest("test_a", 2);
    AddMeta("a_first", "class_b");
    vesk::ASArray array(P());
    DataProviderHelper::ToObjectWorkoutList(array);
    EXPECT_EQ(vesk_test::Dump(array), (Lines{
                                           "[0] {",
                                           "  WorkoutID: string \"a_first\"",
                                           "  BaseDir: string \"Workouts/a_first/\"",
                                           "}",
                                           "[1] {",
                                           "  WorkoutID: string \"w_local\"",
                                           "  BaseDir: string \"Workouts/w_local/\"",
                                           "}",
                                       }));
}

TEST_F(DataProviderHelperTest, GoalObjectHasABackgroundOnlyWhenItsClassIsKnown) {
    AddClass("class_b", 0);
    // Expands the shortcut registered in SetUp, so the expected base path follows wherever the
    // fixture has placed its disc.
    const std::string base = FileSystem::Instance()->DecodePath("[WOP]").c_str();
    vesk::ASObject obj(P());
    DataProviderHelper::Goal::ToObject("g1", obj);
    // The class directory already ends in a slash, "Classes/class_b/", and another one precedes
    // the file name. That is why the expected background path has two in a row.
    EXPECT_EQ(vesk_test::Dump(obj), (Lines{
                                         "GoalID: string \"g1\"",
                                         "Description: string \"desc_g1\"",
                                         "FirstFitnessFocus: string \"Balance\"",
                                         "FirstFitnessFocusDailyPoints: number 7",
                                         "FirstFitnessFocusValueToReach: number 40",
                                         "SecondFitnessFocus: string \"CoreStrength\"",
                                         "SecondFitnessFocusDailyPoints: number 3",
                                         "SecondFitnessFocusValueToReach: number 20",
                                         "BasePath: string \"" + base + "\"",
                                         "Background: string \"/Classes/class_b//cl_background.png\"",
                                     }));
    // The script names a class for g2 that is not in the catalogue. The Background member is then
    // left out altogether instead of being written empty, and BasePath becomes the last line.
    vesk::ASObject other(P());
    DataProviderHelper::Goal::ToObject("g2", other);
    EXPECT_TRUE(Members(vesk_test::Dump(other), "Background").empty());
    EXPECT_EQ(vesk_test::Dump(other).back(), "BasePath: string \"" + base + "\"");
}

// A day's entry sums what was booked on it, split by the goal's first and second category. On the
// 5th, test_balance brings 12 as first test value and w_both brings 3 and 5 points. On the 7th
// only test_core counts, with 8 as second test value; the unknown id adds nothing.
TEST_F(DataProviderHelperTest, GoalDaysAddTheGoalsCategories) {
    SetGoal("g1");  // Balance first, CoreStrength second
    AddTest("test_balance", CData::SFocusPointCategoryDef::Balance);
    AddTest("test_core", CData::SFocusPointCategoryDef::CoreStrength);
    CData::WorkoutMetaInfo* both = AddMeta("w_both", "class_a");
    both->balance = 3;
    both->strengthCore = 5;
    // Cardio is neither of the goal's categories. Its large value would stand out at once if it
    // leaked into one of the sums.
    both->cardio = 50;
    AddMeta("w_cardio", "class_a")->cardio = 9;
    // The March bookings carry no points of their own, so the 3 and 5 expected in the month's list
    // come from the workout records in the catalogue.
    const EProfile::SFocusPoints none;
    EProfile::CPlayerProfile* player = Player();
    // Booked out of order: the month is sorted first.
    player->AddToCalendar(EProfile::SDate(2011, 3, 7), "test_core", none, true, false);
    // Repeats the date, id and flags of the booking made just before it, so that the value 8 goes
    // to that entry.
    player->SetFitnessTestValueReachedAt(EProfile::SDate(2011, 3, 7), "test_core", true, false, 8);
    player->AddToCalendar(EProfile::SDate(2011, 3, 7), "gone", none, true, false);
    player->AddToCalendar(EProfile::SDate(2011, 3, 5), "test_balance", none, true, false);
    player->SetFitnessTestValueReachedAt(EProfile::SDate(2011, 3, 5), "test_balance", true, false, 12);
    player->AddToCalendar(EProfile::SDate(2011, 3, 5), "w_both", none, true, false);
    player->AddToCalendar(EProfile::SDate(2011, 3, 6), "w_cardio", none, true, false);
    player->AddToCalendar(EProfile::SDate(2011, 4, 1), "w_both", none, true, false);
    vesk::ASArray days(P());
    // An array as target selects the month form. Day 0 stands for no particular day; year and
    // month alone decide which bookings are taken.
    DataProviderHelper::Goal::ToObject(EProfile::SDate(2011, 3, 0), days);
    // The 6th brings nothing in the goal's categories; April is another month.
    EXPECT_EQ(vesk_test::Dump(days), (Lines{
                                          "[0] {",
                                          "  Date {",
                                          "    Year: number 2011",
                                          "    Month: number 3",
                                          "    Day: number 5",
                                          "  }",
                                          "  FitnessTestValue1: number 12",
                                          "  FitnessTestValue2: number 0",
                                          "  FocusPoints1: number 3",
                                          "  FocusPoints2: number 5",
                                          "}",
                                          "[1] {",
                                          "  Date {",
                                          "    Year: number 2011",
                                          "    Month: number 3",
                                          "    Day: number 7",
                                          "  }",
                                          "  FitnessTestValue1: number 0",
                                          "  FitnessTestValue2: number 8",
                                          "  FocusPoints1: number 0",
                                          "  FocusPoints2: number 0",
                                          "}",
                                      }));
    // The day's own points in the goal's categories.
    EProfile::SFocusPoints points;
    points.Set(EProfile::FOCUS_BALANCE, 4);
    points.Set(EProfile::FOCUS_CORE_STRENGTH, 6);
    points.Set(EProfile::FOCUS_CARDIO, 99);
    player->AddToCalendar(EProfile::SDate(2011, 5, 2), "w_both", points, true, false);
    vesk::ASObject day(P());
    // An object as target selects the single-day form. It reports the points stored with the
    // booking, 4 and 6, and not the 3 and 5 of the workout record. The 99 for cardio is ignored
    // again.
    DataProviderHelper::Goal::ToObject(EProfile::SDate(2011, 5, 2), day);
    EXPECT_EQ(vesk_test::Dump(day), (Lines{"FocusPoints1: number 4", "FocusPoints2: number 6"}));
}

TEST_F(DataProviderHelperTest, GoalDaysOfCategoriesOutsideTheTableAddNothing) {
    // A goal script's categories past either end of the table: no points, as
    // the names answer "" for them.
    WriteGoals(R"(
function initGoals() return { "g1" } end
function getFirstFitnessFocus(id) return 8 end
function getSecondFitnessFocus(id) return -1 end
)");
    // SetUp has already loaded the default goals. Running Init again after writing the new script
    // makes g1 answer with the categories 8 and -1.
    GoalManager::Init();
    SetGoal("g1");
    CData::WorkoutMetaInfo* all = AddMeta("w_all", "class_a");
    // Every focus value is set to the same non-zero number, so points would turn up whichever one
    // an out-of-range category might be mistaken for.
    all->cardio = all->flexibility = all->balance = all->strengthUpper = all->strengthCore = all->strengthLower = 4;
    AddTest("test_cardio", CData::SFocusPointCategoryDef::Cardio);
    EProfile::CPlayerProfile* player = Player();
    player->AddToCalendar(EProfile::SDate(2011, 3, 5), "w_all", EProfile::SFocusPoints(), true, false);
    player->AddToCalendar(EProfile::SDate(2011, 3, 6), "test_cardio", EProfile::SFocusPoints(), true, false);
    player->SetFitnessTestValueReachedAt(EProfile::SDate(2011, 3, 6), "test_cardio", true, false, 12);
    vesk::ASArray days(P());
    DataProviderHelper::Goal::ToObject(EProfile::SDate(2011, 3, 0), days);
    // With no points and no test value in either category, neither day gets an entry, so the list
    // stays empty instead of holding zeros.
    EXPECT_EQ(vesk_test::Dump(days), Lines{});
}

// Forty places are requested from fifty records. Ratings are i / 5, giving groups 0 to 9 with five
// records each, so the forty best are groups 9 down to 2. Since fw_47 is among them but has no
// catalogue entry, 39 workouts appear and no lower-rated one moves up.
TEST_F(DataProviderHelperTest, FriendsWorkoutsTakeTheHighestRatedFirst) {
    // Fifty rated workouts in ten rating groups of five; one is not in the catalogue.
    EProfile::SProfile& held = Player()->*HelperProfileAccess::kFriends;
    for (int i = 0; i < 50; ++i) {
        const String id = String::Create("fw_%02d", i);
        // 47 / 5 is 9, which puts the missing workout in the top group, well inside the limit of
        // 40. A missing one in group 0 or 1 would show nothing about used-up places.
        if (i != 47) AddMeta(id.c_str(), "class_a");
        held.workoutRatings.push_back(EProfile::SWorkoutEntry{i / 5, 1, id});
    }
    vesk::ASArray array(P());
    DataProviderHelper::Friends::ToObject(40, array);
    Lines expected;
    // Highest rating first; equal ratings in record order; fw_47 uses up its place.
    for (int group = 9; group >= 2; --group) {
        for (int i = group * 5; i < group * 5 + 5; ++i) {
            if (i != 47) expected.push_back(String::Create("  WorkoutID: string \"fw_%02d\"", i).c_str());
        }
    }
    const Lines dump = vesk_test::Dump(array);
    EXPECT_EQ(Members(dump, "  WorkoutID"), expected);
    EXPECT_EQ(Members(dump, "  Rating").front(), "  Rating: number 9");
    // Unlike the lists built by PushMetaDataToArray, these elements carry no Type member.
    EXPECT_TRUE(Members(dump, "  Type").empty());
}

// The relation kind alone decides: a sent invitation is left out, while Ann and Cy are both listed
// although their last flag differs. The order of the records is kept.
TEST_F(DataProviderHelperTest, FriendsListHoldsOnlyFriends) {
    EProfile::CRelationshipList& list = Player()->*HelperProfileAccess::kRelations;
    list.push_back(EProfile::SRelationshipData{7, "Ann", EProfile::SRelationshipData::RELATION_FRIEND, true});
    list.push_back(EProfile::SRelationshipData{8, "Bob", EProfile::SRelationshipData::RELATION_INVITATION_SENT, false});
    // This id is above 2147483647, the largest signed 32-bit value. A conversion through a signed
    // integer on the way to the movie's number would make it negative; the dump shows 4e+09.
    list.push_back(EProfile::SRelationshipData{4000000000u, "Cy", EProfile::SRelationshipData::RELATION_FRIEND, false});
    vesk::ASArray array(P());
    DataProviderHelper::Friends::ToObject(array);
    EXPECT_EQ(vesk_test::Dump(array), (Lines{
                                           "[0] {",
                                           "  Name: string \"Ann\"",
                                           "  PlayerID: number 7",
                                           "}",
                                           "[1] {",
                                           "  Name: string \"Cy\"",
                                           "  PlayerID: number 4e+09",
                                           "}",
                                       }));
}

// Builds the full result for a known test with a goal, a rating and a best value, then checks it
// in two steps: first the top-level members with nested objects folded, then the content of single
// sections.
TEST_F(DataProviderHelperTest, ResultObjectOfAFitnessTest) {
    AddClass("class_tests", 0)->colorScheme = 3;
    CData::WorkoutMetaInfo* test = AddTest("test_a", CData::SFocusPointCategoryDef::Flexibility);
    test->resultScreen = 1;
    // The first number is the upper age of a bracket. At 35 the player is past 30 and falls into
    // the one ending at 99, where the third number, 5, applies to a female profile.
    test->fitnessTestValues.Add(CData::WorkoutMetaInfo::SFitnessTestValue{30, 10, 8});
    test->fitnessTestValues.Add(CData::WorkoutMetaInfo::SFitnessTestValue{99, 6, 5});
    SetGoal("g1");
    Player()->SetBestFitnessTestResult("test_a", 11);
    Player()->RateWorkout("test_a", 2);
    Player()->SetProfile(true, 35, 170.0f, 60.0f, "", 0x1 | 0x2);

    EProfile::CPlayerProfile::SWorkoutResult result;
    result.focus1Reached = true;
    result.goalReached = true;
    result.tismoActionIndex = 2;
    // Seeding, drawing once and seeding again with the same number lets the test predict the
    // teaser. The builder must make the same draw first; another random call ahead of it would
    // shift the result.
    Random::SetSeed(1234);
    const int teaser = Random::Int(45) + 1;
    Random::SetSeed(1234);
    vesk::ASObject obj(P());
    DataProviderHelper::Result::ToObject("test_a", result, false, obj);
    const Lines dump = vesk_test::Dump(obj);

    // The top level, sub-objects folded.
    Lines top;
    // A line is kept only while depth is 0, and its opening bracket is counted afterwards, so a
    // sub-object's header stays in while its members and closing line do not.
    int depth = 0;
    for (const std::string& line : dump) {
        if (depth == 0) top.push_back(line);
        if (line.back() == '{' || line.back() == '[') ++depth;
        // A closing bracket is indented like the line that opened it, two spaces per outer level:
        // at depth 1 it is a bare "}", at depth 2 it is "  }". Comparing the whole line keeps an
        // opening line from being taken for a closing one.
        const std::string closing(std::size_t(depth > 0 ? depth - 1 : 0) * 2, ' ');
        if (depth > 0 && (line == closing + "}" || line == closing + "]")) --depth;
    }
    EXPECT_EQ(top, (Lines{
                       "WorkoutMetaInfo {",
                       "ClassInfo {",
                       "IsFitnessTest: bool true",
                       "WorkoutRating: number 2",
                       "Goal {",
                       "FitnessTestResult {",
                       "WorkoutResult {",
                       "TismoActionName: string \"" + std::string(EProfile::STismoAction::s_NameKey[2]) + "\"",
                       "TismoActionDescription: string \"" + std::string(EProfile::STismoAction::s_DescKey[2]) +
                           "\"",
                       "TismoActionPoints: number 30",
                       "IsOnline: bool false",
                       String::Create("Teaser: string \"teaser_%02d\"", teaser).c_str(),
                   }));
    // Returns the lines between a top-level header and its closing brace, with their indentation
    // kept, so nested members are looked up with leading spaces. The result is empty if no such
    // header exists.
    auto section = [&](const std::string& name) {
        Lines out;
        bool in = false;
        for (const std::string& line : dump) {
            if (line == name + " {") {
                in = true;
                continue;
            }
            // Only an unindented brace ends the section; those of inner objects such as
            // GoalProgress are indented and are collected with the rest.
            if (in && line == "}") break;
            if (in) out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(section("FitnessTestResult"), (Lines{
                                                "  ValueToReach: number 5",  // female, 35: the second bracket
                                                "  ValueReached: number 3",
                                                "  BestFitnessTestValue: number 11",
                                                "  ResultScreenType: string \"Flexibility\"",
                                            }));
    EXPECT_EQ(section("WorkoutResult"), (Lines{
                                            "  Geilometer: number 0",
                                            "  ReachedFocus1: bool true",
                                            "  ReachedFocus2: bool false",
                                            "  GoalSuccessful: bool true",
                                            "  UsedMove: bool false",
                                            "  MoveBonusFocus1: number 0",
                                            "  MoveBonusFocus2: number 0",
                                            "  FocusPointsOfTheDay {",
                                            "    FocusPoints1: number 0",
                                            "    FocusPoints2: number 0",
                                            "  }",
                                            "  GoalProgress {",
                                            "    GoalProgress1: number 0",
                                            "    GoalProgress2: number 0",
                                            "  }",
                                        }));
    EXPECT_EQ(Members(section("WorkoutMetaInfo"), "  Rating"), (Lines{"  Rating: number 2"}));
    EXPECT_EQ(Members(section("ClassInfo"), "  ColorScheme"), (Lines{"  ColorScheme: string \"Green\""}));
    // The class object inside a result comes without the workout count that the class lists carry.
    EXPECT_TRUE(Members(section("ClassInfo"), "  NumberOfWorkouts").empty());
    EXPECT_EQ(section("Goal").front(), "  GoalID: string \"g1\"");
}

// Twenty draws are recorded, then the same seed is replayed through the builder. The two sequences
// agree only if each call takes exactly one random number. The id is unknown on purpose: the
// teaser is written even when there is no workout to describe.
TEST_F(DataProviderHelperTest, TeaserIsSeededAndInRange) {
    Random::SetSeed(99);
    std::vector<int> expected;
    // Int(45) yields 0 to 44, so adding one gives the teaser numbers 1 to 45 that the range checks
    // below expect.
    for (int i = 0; i < 20; ++i) expected.push_back(Random::Int(45) + 1);
    Random::SetSeed(99);
    for (int i = 0; i < 20; ++i) {
        vesk::ASObject obj(P());
        DataProviderHelper::Result::ToObject("gone", EProfile::CPlayerProfile::SWorkoutResult(), false, obj);
        const Lines teaser = Members(vesk_test::Dump(obj), "Teaser");
        // Stops the test if the member is missing or doubled, because the next line reads element
        // 0.
        ASSERT_EQ(teaser.size(), 1u);
        // Numbers below ten are padded to two digits, so 7 becomes "teaser_07".
        EXPECT_EQ(teaser[0], String::Create("Teaser: string \"teaser_%02d\"", expected[std::size_t(i)]).c_str());
        EXPECT_GE(expected[std::size_t(i)], 1);
        EXPECT_LE(expected[std::size_t(i)], 45);
    }
}

TEST_F(DataProviderHelperTest, LastFitnessTestAndStatistics) {
    Player()->lastFitnessTestReached = true;
    Player()->lastFitnessTestValue = 17;
    vesk::ASObject last(P());
    DataProviderHelper::Result::ToObject(last);
    EXPECT_EQ(vesk_test::Dump(last),
              (Lines{"LastFitnessTestSuccessful: bool true", "LastFitnessTestValue: number 17"}));

    // The heavier entry is the older one, so the maximum of the history, 81.5, cannot be confused
    // with the latest weight.
    Player()->AddToWeightHistory(EProfile::SDate(2011, 1, 2), 81.5f);
    Player()->AddToWeightHistory(EProfile::SDate(2011, 1, 3), 79.0f);
    vesk::ASObject weight(P());
    DataProviderHelper::Statistics::ToObjectMaxWeight(weight);
    EXPECT_EQ(vesk_test::Dump(weight), (Lines{"MaxWeight: number 81.5"}));

    AddTest("test_a", 1);
    // The value is ten times the day, so a reading identifies its day: day 4 has 40 and day 3 has
    // 30.
    for (int day = 1; day <= 4; ++day) {
        Player()->AddToCalendar(EProfile::SDate(2011, 2, day), "test_a", EProfile::SFocusPoints(), true, false);
        Player()->SetFitnessTestValueReachedAt(EProfile::SDate(2011, 2, day), "test_a", true, false, day * 10);
    }
    vesk::ASArray tests(P());
    // The first argument limits the number of results. They are taken from the newest backwards,
    // so asking for 2 of the 4 gives the 4th and then the 3rd.
    DataProviderHelper::Statistics::ToObjectLastFitnessTests(2, "test_a", tests);
    const Lines dump = vesk_test::Dump(tests);
    EXPECT_EQ(Members(dump, "  ValueReached"), (Lines{"  ValueReached: number 40", "  ValueReached: number 30"}));
    // Day sits inside the nested Date object and is therefore one level deeper than ValueReached.
    EXPECT_EQ(Members(dump, "    Day"), (Lines{"    Day: number 4", "    Day: number 3"}));
}

}  // namespace
