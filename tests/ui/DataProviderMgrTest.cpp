// The manager's name table, the forwarding and length tables every provider
// follows, and the workout the manager keeps for the result screens.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/ui/DataProviderFixture.h"
#include "ui/DataProviderCW.h"
#include "ui/DataProviderCalendar.h"
#include "ui/DataProviderClassInfo.h"
#include "ui/DataProviderClasses.h"
#include "ui/DataProviderDate.h"
#include "ui/DataProviderFriends.h"
#include "ui/DataProviderGoals.h"
#include "ui/DataProviderInGame.h"
#include "ui/DataProviderLanguages.h"
#include "ui/DataProviderLastFitnessTests.h"
#include "ui/DataProviderMgr.h"
#include "ui/DataProviderMoveResult.h"
#include "ui/DataProviderMusic.h"
#include "ui/DataProviderNews.h"
#include "ui/DataProviderOnline.h"
#include "ui/DataProviderOptions.h"
#include "ui/DataProviderProfile.h"
#include "ui/DataProviderResult.h"
#include "ui/DataProviderStatistics.h"
#include "ui/DataProviderWorkoutInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/Workout.h"
#include "workout/running/WorkoutHooks.h"

namespace {

// Holding the type by reference is enough, since the objects that typeid refers to live until the
// program ends.
struct NameRow {
    const char16_t* name;
    const std::type_info& type;
};

// DataProviderProfile is reachable under two names, so the 20 names make 19 classes. The order
// counts: the rows are compared with the manager's own table index by index.
const NameRow kMgrNames[] = {
    {u"ClassDataProvider", typeid(DataProviderClasses)},
    {u"ClassInfoDataProvider", typeid(DataProviderClassInfo)},
    {u"CWDataProvider", typeid(DataProviderCW)},
    {u"ProfileDataProvider", typeid(DataProviderProfile)},
    {u"DataProviderProfile", typeid(DataProviderProfile)},
    {u"InGameDataProvider", typeid(DataProviderInGame)},
    {u"WorkoutInfoDataProvider", typeid(DataProviderWorkoutInfo)},
    {u"LanguagesDataProvider", typeid(DataProviderLanguages)},
    {u"GoalsDataProvider", typeid(DataProviderGoals)},
    {u"ResultDataProvider", typeid(DataProviderResult)},
    {u"StatisticsDataProvider", typeid(DataProviderStatistics)},
    {u"CalendarDataProvider", typeid(DataProviderCalendar)},
    {u"DateDataProvider", typeid(DataProviderDate)},
    {u"FriendsDataProvider", typeid(DataProviderFriends)},
    {u"MoveResultDataProvider", typeid(DataProviderMoveResult)},
    {u"MusicDataProvider", typeid(DataProviderMusic)},
    {u"OptionsDataProvider", typeid(DataProviderOptions)},
    {u"OnlineDataProvider", typeid(DataProviderOnline)},
    {u"LastFitnessTestsDataProvider", typeid(DataProviderLastFitnessTests)},
    {u"NewsDataProvider", typeid(DataProviderNews)},
};

TEST(DataProviderMgrNames, EachNameMakesItsClass) {
    DataProviderMgr manager;
    CData::LocaInfo loca;
    for (const NameRow& row : kMgrNames) {
        // CreateDataProvider returns a new object that the caller has to delete, which the
        // unique_ptr does at the end of each round.
        std::unique_ptr<vesk::DataProvider> made(manager.CreateDataProvider(nullptr, row.name, loca));
        ASSERT_NE(made, nullptr) << vesk_test::DumpNarrow(row.name);
        // typeid on the dereferenced pointer gives the class of the object itself, so a class
        // derived from the expected one would fail too.
        EXPECT_EQ(typeid(*made), row.type) << vesk_test::DumpNarrow(row.name);
    }
    // The table the manager compares with is the same, in the same order.
    ASSERT_EQ(std::size(kMgrNames), std::size_t(DataProviderMgr::kNameCount));
    // The size check before this loop is an ASSERT because the loop runs to the manager's count
    // and would otherwise read past the end of a shorter kMgrNames.
    for (int i = 0; i < DataProviderMgr::kNameCount; ++i) {
        EXPECT_EQ(vesk_test::DumpNarrow(kMgrNames[i].name), DataProviderMgr::kNames[i]);
    }
}

TEST(DataProviderMgrNames, LanguagesKeepTheLocalisationGiven) {
    DataProviderMgr manager;
    CData::LocaInfo loca;
    std::unique_ptr<vesk::DataProvider> made(manager.CreateDataProvider(nullptr, u"LanguagesDataProvider", loca));
    auto* languages = dynamic_cast<DataProviderLanguages*>(made.get());
    ASSERT_NE(languages, nullptr);
    // The addresses are compared, not the contents: the provider refers to the caller's LocaInfo,
    // which therefore has to outlive it. Here loca is declared first and so destroyed last.
    EXPECT_EQ(&languages->GetLocaInfo(), &loca);
}

// The near misses cover other letter case, a space before or after, a name cut short or
// lengthened, empty text, and an added accent or line break. A comparison that ignores case,
// trims, or looks only at the beginning would accept one of them.
TEST(DataProviderMgrNames, OnlyExactNamesMatch) {
    DataProviderMgr manager;
    CData::LocaInfo loca;
    const char16_t* const others[] = {
        u"classdataprovider",  u"CLASSDATAPROVIDER", u"Classdataprovider", u"profileDataProvider",
        u"ClassDataProvider ", u" ClassDataProvider", u"ClassDataProviderX", u"ClassData",
        u"",                   u"DataProvider",      u"ClassDataProvider\u00e9", u"NewsDataProvider\n",
    };
    for (const char16_t* name : others) {
        EXPECT_EQ(manager.CreateDataProvider(nullptr, name, loca), nullptr) << vesk_test::DumpNarrow(name);
    }
    // A null name is answered like an unknown one, with null.
    EXPECT_EQ(manager.CreateDataProvider(nullptr, nullptr, loca), nullptr);
}

// Records the calls that reach each request form through the virtual table;
// the entry call goes straight to T's own form and is not recorded.
class SpyLog {
public:
    virtual ~SpyLog() = default;
    // T's own request(5), request(5, 3) or request(5, 3, params).
    virtual void CallOwn(int form, const vesk::ASArray& params) = 0;
    // The spy has T and SpyLog as separate bases, so one pointer cannot simply be cast to the
    // other. This call gives the provider side of the same object.
    virtual vesk::DataProvider* Provider() = 0;
    // One entry for each recorded call, in call order: "R(5,3,[0])" is the call with index 5,
    // count 3 and a parameter array of length 0.
    std::vector<std::string> log;
};

// When T's code calls another request form, the virtual call lands in the overrides below, which
// log it and pass it on to T. A chain of forwards is thus logged step by step, while T still gives
// its real answers. The inherited constructors let a spy be made just like its provider.
template <class T>
class SpyProvider : public T, public SpyLog {
public:
    using T::T;
    vesk::DataProvider::DataResult Request(unsigned long i) override {
        // Logging comes before the call to T, so an outer call stands in the log ahead of those it
        // causes.
        log.push_back("R(" + std::to_string(i) + ")");
        return T::Request(i);
    }
    vesk::DataProvider::DataResult Request(unsigned long i, unsigned long n) override {
        log.push_back("R(" + std::to_string(i) + "," + std::to_string(n) + ")");
        return T::Request(i, n);
    }
    vesk::DataProvider::DataResult Request(unsigned long i, unsigned long n, const vesk::ASArray& params) override {
        // Only the length of the array is logged. That is enough to tell an empty array made by a
        // short form, [0], from the caller's own parameters passed on.
        unsigned long length = 0;
        params.GetLength(length);
        log.push_back("R(" + std::to_string(i) + "," + std::to_string(n) + ",[" + std::to_string(length) + "])");
        return T::Request(i, n, params);
    }
    // The qualified calls bypass the virtual table, so the entry call leaves no entry and an empty
    // log means that the form forwarded nothing.
    void CallOwn(int form, const vesk::ASArray& params) override {
        if (form == 1) T::Request(entryIndex);
        if (form == 2) T::Request(entryIndex, 3);
        if (form == 3) T::Request(entryIndex, 3, params);
    }
    vesk::DataProvider* Provider() override { return this; }
    // Tests may change the index before CallOwn; the profile's test sets it to 0, because its
    // two-argument form behaves differently there.
    unsigned long entryIndex = 5;
};

// Lengths that follow the game's data are checked for not being negative.
constexpr std::int32_t kFromData = 1000;

struct ForwardRow {
    const char* name;
    std::function<SpyLog*()> make;
    // What request(5), request(5, 3) and request(5, 3, [a, b]) call in turn;
    // nothing when the form answers by itself.
    std::vector<std::string> one, two, three;
    // Either the exact length expected or kFromData, which is a marker and not a length.
    std::int32_t length;
};

// This works for providers that can be built without arguments. Languages needs a LocaInfo, so its
// row brings its own lambda.
template <class T>
std::function<SpyLog*()> MakeSpy() {
    return [] { return new SpyProvider<T>(); };
}

using ForwardingTableTest = ui_test::DataProviderTest;

TEST_F(ForwardingTableTest, ShortFormsCallTheFormsOfTheTable) {
    CData::LocaInfo loca;
    const std::vector<std::string> none;
    // Two rows as examples: for Goals, request(5) calls request(5, 1), which calls the
    // three-argument form with an empty array, so two entries are logged. For CW, the
    // three-argument form drops its parameters and calls request(5, 3), which answers by itself.
    const std::vector<ForwardRow> rows = {
        {"Calendar", MakeSpy<DataProviderCalendar>(), {"R(5,1,[0])"}, {"R(5,3,[0])"}, none, -1},
        {"Classes", MakeSpy<DataProviderClasses>(), {"R(5,0,[0])"}, {"R(5,3,[0])"}, none, 0},
        {"ClassInfo", MakeSpy<DataProviderClassInfo>(), none, none, none, -1},
        {"CW", MakeSpy<DataProviderCW>(), {"R(5,1)"}, none, {"R(5,3)"}, 0},
        {"Date", MakeSpy<DataProviderDate>(), {"R(5,0,[0])"}, {"R(5,3,[0])"}, none, -1},
        {"Friends", MakeSpy<DataProviderFriends>(), none, none, none, -1},
        {"Goals", MakeSpy<DataProviderGoals>(), {"R(5,1)", "R(5,1,[0])"}, {"R(5,3,[0])"}, none, kFromData},
        {"InGame", MakeSpy<DataProviderInGame>(), {"R(5,1)"}, none, none, kFromData},
        {"Languages", [&loca] { return new SpyProvider<DataProviderLanguages>(loca); }, none, none, {"R(5,3)"},
         kFromData},
        {"LastFitnessTests", MakeSpy<DataProviderLastFitnessTests>(), none, none, none, -1},
        {"MoveResult", MakeSpy<DataProviderMoveResult>(), none, {"R(5)"}, {"R(0)"}, -1},
        {"Music", MakeSpy<DataProviderMusic>(), {"R(5,1,[0])"}, {"R(5,3,[0])"}, none, kFromData},
        {"News", MakeSpy<DataProviderNews>(), {"R(5,0,[0])"}, {"R(5,3,[0])"}, none, -1},
        {"Online", MakeSpy<DataProviderOnline>(), {"R(5,1,[0])"}, {"R(5,3,[0])"}, none, 1},
        {"Options", MakeSpy<DataProviderOptions>(), {"R(5,1,[0])"}, {"R(5,3,[0])"}, none, 1},
        // Index 5 is past the profile's one record: request(5, 3) answers by itself.
        {"Profile", MakeSpy<DataProviderProfile>(), none, none, {"R(5,3)"}, 1},
        {"Result", MakeSpy<DataProviderResult>(), {"R(5,1,[0])"}, {"R(5,3,[0])"}, none, -1},
        {"Statistics", MakeSpy<DataProviderStatistics>(), {"R(5,0,[0])"}, {"R(5,3,[0])"}, none, -1},
        {"WorkoutInfo", MakeSpy<DataProviderWorkoutInfo>(), none, none, none, -1},
    };
    // One row for each provider class; a new class needs a row above and a higher number here.
    ASSERT_EQ(rows.size(), 19u);
    for (const ForwardRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The spy and the provider below are two views of one object: the first gives the log, the
        // second takes the calls a movie would make.
        SpyLog* spy = row.make();
        vesk::DataProvider* provider = Bind(spy->Provider());
        // Two elements, so that passing these parameters on would be logged as [2] and could not
        // be mistaken for a fresh empty array.
        const vesk::ASArray params = Params({1, 2});
        const std::vector<std::string>* expected[] = {&row.one, &row.two, &row.three};
        for (int form = 1; form <= 3; ++form) {
            // Cleared for each form, since the three lists of a row are compared separately.
            spy->log.clear();
            spy->CallOwn(form, params);
            EXPECT_EQ(spy->log, *expected[form - 1]) << "request form " << form;
        }
        if (row.length == kFromData) {
            EXPECT_GE(provider->GetLength(), 0);
        } else {
            EXPECT_EQ(provider->GetLength(), row.length);
        }
        // None of these providers lets the movie insert or remove records: inserting answers -1
        // and removing answers false.
        EXPECT_EQ(provider->InsertAt(0, vesk::ASObject(P())), -1);
        EXPECT_FALSE(provider->Remove(0));
    }
}

// At index 0 the two-argument form asks for the single record through request(0) and does not use
// the count of 3. At index 5, in the table above, it forwards nothing.
TEST_F(ForwardingTableTest, ProfileAsksItsOneRecordOnlyAtIndexZero) {
    auto* spy = Bind(new SpyProvider<DataProviderProfile>());
    spy->entryIndex = 0;
    spy->CallOwn(2, Params({}));
    EXPECT_EQ(spy->log, (std::vector<std::string>{"R(0)"}));
}

TEST_F(ForwardingTableTest, ShortFormsAnswerNoDataWithAnEmptyArray) {
    // The forms that answer by themselves never hand the movie data.
    struct Row {
        const char* name;
        std::function<vesk::DataProvider*()> make;
        int form;
    };
    // Plain providers do here, as only the answer matters and not the calls. The request(5) of CW
    // still gets its answer by way of request(5, 1); the other rows answer directly.
    const std::vector<Row> rows = {
        {"ClassInfo", [] { return new DataProviderClassInfo(); }, 1},
        {"ClassInfo", [] { return new DataProviderClassInfo(); }, 2},
        {"CW", [] { return new DataProviderCW(); }, 1},
        {"Friends", [] { return new DataProviderFriends(); }, 2},
        {"LastFitnessTests", [] { return new DataProviderLastFitnessTests(); }, 1},
        {"WorkoutInfo", [] { return new DataProviderWorkoutInfo(); }, 2},
        {"Profile", [] { return new DataProviderProfile(); }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vesk::DataProvider* provider = Bind(row.make());
        const vesk::DataProvider::DataResult answer = row.form == 1 ? provider->Request(5) : provider->Request(5, 3);
        EXPECT_EQ(answer.status, vesk::DataProvider::kNoData);
        // GetLength returns a status and writes the length to its argument. Starting at 99 proves
        // that the 0 was written and not left over.
        unsigned long length = 99;
        EXPECT_EQ(answer.data.GetLength(length), 0);
        EXPECT_EQ(length, 0u);
    }
}

// These tests need no movie. The information is a member of the fixture, so it outlives the
// workouts that a test binds to it.
class CurrentWorkoutTest : public ::testing::Test {
protected:
    CurrentWorkoutTest() { info.workoutID = "demo_workout"; }
    CData::WorkoutInfo info;
};

TEST_F(CurrentWorkoutTest, ClearingKeepsWhatTheResultsRead) {
    DataProviderMgr manager;
    KeptWorkoutValues kept;
    EXPECT_FALSE(manager.GetKeptValues(kept));
    EXPECT_EQ(manager.GetCurrentWorkout(), nullptr);

    // Made on the heap so that the test can delete it halfway and then read the kept values
    // without it.
    auto* workout = new Workout(false);
    workout->BindWorkoutInfo(&info);
    manager.SetCurrentWorkout(workout);
    EXPECT_EQ(manager.GetCurrentWorkout(), workout);
    // Nothing is kept while the workout is still set: the values are taken at the moment it is
    // cleared.
    EXPECT_FALSE(manager.GetKeptValues(kept));
    manager.WithCurrentWorkout([&](const Workout* current) { EXPECT_EQ(current, workout); });

    // The scene clears, then deletes: the values outlive the workout.
    manager.SetCurrentWorkout(nullptr);
    // Deleting has to come after clearing, because clearing is the step that reads the workout.
    // The other order would have the manager read freed memory.
    delete workout;
    EXPECT_EQ(manager.GetCurrentWorkout(), nullptr);
    // A callback that runs while no workout is set sees a null pointer, so callers have to check
    // for it.
    manager.WithCurrentWorkout([](const Workout* current) { EXPECT_EQ(current, nullptr); });
    ASSERT_TRUE(manager.GetKeptValues(kept));
    EXPECT_STREQ(kept.workoutId.c_str(), "demo_workout");
    EXPECT_TRUE(kept.finished);  // a workout that never ran has no time left
    EXPECT_EQ(kept.currentTime, 0.0f);
    EXPECT_EQ(kept.finalFirst, 0);
    EXPECT_EQ(kept.finalSecond, 0);
    EXPECT_EQ(kept.finalThird, 0);

    // A second clear keeps the values of the last workout that was set.
    manager.SetCurrentWorkout(nullptr);
    ASSERT_TRUE(manager.GetKeptValues(kept));
    EXPECT_STREQ(kept.workoutId.c_str(), "demo_workout");
}

// Clearing a workout that had no information bound still counts as keeping values: GetKeptValues
// answers true, and only the id is empty.
TEST_F(CurrentWorkoutTest, AWorkoutWithoutInformationKeepsAnEmptyId) {
    DataProviderMgr manager;
    Workout workout(false);
    manager.SetCurrentWorkout(&workout);
    manager.SetCurrentWorkout(nullptr);
    KeptWorkoutValues kept;
    ASSERT_TRUE(manager.GetKeptValues(kept));
    EXPECT_STREQ(kept.workoutId.c_str(), "");
}

// The hook and the singleton share state that lasts beyond this test, so the local workout has to
// be cleared through the hook before it goes out of scope.
TEST_F(CurrentWorkoutTest, TheWorkoutHookReachesTheSingleton) {
    Workout workout(false);
    workout.BindWorkoutInfo(&info);
    WorkoutHooks::SetCurrentWorkout(&workout);
    EXPECT_EQ(DataProviderMgr::Instance()->GetCurrentWorkout(), &workout);
    WorkoutHooks::SetCurrentWorkout(nullptr);
    KeptWorkoutValues kept;
    ASSERT_TRUE(DataProviderMgr::Instance()->GetKeptValues(kept));
    EXPECT_STREQ(kept.workoutId.c_str(), "demo_workout");
}

}  // namespace
