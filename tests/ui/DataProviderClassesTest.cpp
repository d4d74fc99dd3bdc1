// The class, class-info, workout-info and custom-workout providers on a disc
// of classes and workouts: every tab of the class menu with and without its
// item, the lists' numbering, the friends' update rule, unknown ids.
#include "ui/DataProviderClasses.h"

#include <sstream>

#include "tests/ui/ProviderWorldFixture.h"
#include "ui/DataProviderCW.h"
#include "ui/DataProviderClassInfo.h"
#include "ui/DataProviderWorkoutInfo.h"

namespace {

// Reaches the held friend record, which the online shell never fills.
struct ClassesFriendAccess : EProfile::CPlayerProfile {
    // Naming the member through the derived struct is what makes it accessible; the resulting
    // member pointer then works on a CProfileData object, so no ClassesFriendAccess object is
    // needed. The record is assigned over the one held before.
    static void SetFriend(EProfile::CProfileData& profile, const EProfile::SProfile& record) {
        profile.*(&ClassesFriendAccess::friendsProfile) = record;
    }
    // The same access as SetFriend, for the flag that says an update is under way. The two are set
    // separately, so a test must set both to get a defined state.
    static void SetPending(EProfile::CProfileData& profile, bool pending) {
        profile.*(&ClassesFriendAccess::friendProfilePending) = pending;
    }
};

// The lines of a dump that name things, with their structure: enough to
// show which records an answer holds and in what order.
std::string ClassesOutline(const std::string& dump) {
    // A key counts only at the start of the trimmed line. "Type:" therefore does not pick up
    // "ContentType:", and the colon keeps "NumberOfWorkouts:" apart from
    // "NumberOfWorkoutsNameKey:". Lines that match no key, such as brackets and focus points, are
    // dropped.
    static const char* const keys[] = {"status", "WorkoutID:", "ClassID:", "ListID:", "ListNameKey:", "Type:",
                                       "IsPending:", "NumberOfWorkouts:", "NumberOfWorkoutsNameKey:", "Name:",
                                       "PlayerID:", "Rating:", "Workouts ["};
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line)) {
        // The dump must have no blank lines: without a character other than a space the search
        // gives npos, and substr throws on it.
        const std::string text = line.substr(line.find_first_not_of(' '));
        for (const char* key : keys) {
            // Searching backwards from position 0 can only match at the start of the line, which
            // makes this a prefix test.
            if (text.rfind(key, 0) == 0) {
                out += text + "\n";
                break;
            }
        }
    }
    return out;
}

// Classes c_box (s_lift, the test t_step), c_yoga (w_run, w_stretch), c_empty
// (nothing) on the disc, and c_dlc (downloaded, holding w_dlc).
class DataProviderClassesTest : public provider_test::ProviderWorldTest {
protected:
    // The counts in the tests follow from this setup: c_yoga and c_box hold two entries each,
    // where c_box's second is the fitness test, and c_empty holds none. The order of declaration,
    // w_run first, differs from the order by id that the answers use.
    void SetUp() override {
        ProviderWorldTest::SetUp();
        Class("c_yoga", 2, "<Character>anna</Character><Environment>beach</Environment><ColorScheme>blue</ColorScheme>");
        Class("c_box", 1);
        Class("c_empty", 3);
        Workout("w_run", "c_yoga",
                "<Cardio>5</Cardio><Balance>2</Balance><Timeframe>300</Timeframe><FitnessLevel>2</FitnessLevel>"
                "<Intensities><i>1</i><i>3</i></Intensities>");
        Workout("w_stretch", "c_yoga", "<Flexibility>4</Flexibility><Timeframe>1000</Timeframe><MoveSupport>true</MoveSupport>");
        Workout("s_lift", "c_box", "<StrengthUpper>6</StrengthUpper><Timeframe>600</Timeframe>");
        FitnessTest("t_step", "c_box", "Balance");
        Start();
        // This class goes straight into the running WorkoutManager after Start(). Its contentType
        // of 1 marks it as downloaded, while c_yoga answers ContentType "Local".
        auto* dlc = new CData::ClassInfo();
        dlc->classID = "c_dlc";
        dlc->contentType = 1;
        ASSERT_TRUE(WorkoutManager::Instance()->AddClass(dlc, false));
        Profile()->SetGoal(EProfile::SGoal(String("g_cardio")));
        Profile()->RateWorkout("w_run", 3);  // below the highest-rated list's 4
    }
    // The expected text is a ClassesOutline, not a full dump, so members outside its keys are not
    // checked by these rows.
    struct Row {
        std::vector<Param> params;
        std::string outline;
    };
};

TEST_F(DataProviderClassesTest, TabsAndTheirItems) {
    DataProviderClasses* provider = Bind(new DataProviderClasses());
    // The workouts are sorted by id, s_lift before w_run. t_step is missing because it is a
    // fitness test, although the Classes tab counts it among c_box's two.
    const std::string local = "status 2\nWorkoutID: string \"s_lift\"\nWorkoutID: string \"w_run\"\nWorkoutID: string \"w_stretch\"\n";
    // The item form nests the workouts in one record and closes with IsPending. The rating 3 is
    // the one given in SetUp; w_stretch was never rated and shows 0.
    const std::string yoga =
        "status 2\nWorkouts [\nClassID: string \"c_yoga\"\nWorkoutID: string \"w_run\"\nRating: number 3\nType: string \"Workout\"\n"
        "ClassID: string \"c_yoga\"\nWorkoutID: string \"w_stretch\"\nRating: number 0\nType: string \"Workout\"\n"
        "IsPending: bool false\n";
    // The order matters to the numbered rows below: l_short is list 0 and l_move is list 1.
    const std::string lists = "status 2\nListID: string \"l_short\"\nListNameKey: string \"list_short\"\n"
                              "NumberOfWorkouts: number 1\nListID: string \"l_move\"\nListNameKey: string \"list_move\"\n"
                              "NumberOfWorkouts: number 1\n";
    const std::string shortList = "status 2\nWorkouts [\nClassID: string \"c_yoga\"\nWorkoutID: string \"w_run\"\nRating: number 3\n"
                                  "Type: string \"Workout\"\nIsPending: bool false\n";
    const std::string moveList = "status 2\nWorkouts [\nClassID: string \"c_yoga\"\nWorkoutID: string \"w_stretch\"\n"
                                 "Rating: number 0\nType: string \"Workout\"\nIsPending: bool false\n";
    // An unknown class or list is not an error: the answer has status 2 and an empty Workouts
    // array.
    const std::string noList = "status 2\nWorkouts [\nIsPending: bool false\n";
    // Only the goal's answer carries NumberOfWorkouts after IsPending. Its item is ignored, so the
    // tab gives the same answer with and without one.
    const std::string goal = "status 2\nWorkouts [\nClassID: string \"c_yoga\"\nWorkoutID: string \"w_run\"\nRating: number 3\n"
                             "Type: string \"Workout\"\nClassID: string \"c_yoga\"\nWorkoutID: string \"w_stretch\"\nRating: number 0\n"
                             "Type: string \"Workout\"\nIsPending: bool false\nNumberOfWorkouts: number 2\n";
    // A list can be named by id or by number. Numbers lose their fraction, so 1.9 is list 1, and
    // negatives count as 0, so -4 is l_short. Tab names are case-sensitive: "classes" matches no
    // tab and answers status 2 with no records. c_empty does not show under Classes because it has
    // no workouts.
    const Row rows[] = {
        // The local workouts that are no fitness tests.
        {{}, local},
        {{u""}, local},
        {{7}, local},  // a number names no tab: ""
        // Local classes with something in them, by id; no downloaded class.
        {{u"Classes"},
         "status 2\nClassID: string \"c_box\"\nNumberOfWorkouts: number 2\nNumberOfWorkoutsNameKey: string \"Workouts\"\n"
         "ClassID: string \"c_yoga\"\nNumberOfWorkouts: number 2\nNumberOfWorkoutsNameKey: string \"Workouts\"\n"},
        {{u"Classes", u"c_yoga"}, yoga},
        {{u"Classes", u"c_dlc"}, noList},
        {{u"Classes", u"c_none"}, noList},
        {{u"MyGoals"}, goal},
        {{u"MyGoals", u"ignored"}, goal},
        // The list no known workout passes is left out.
        {{u"MyLists"}, lists},
        {{u"MyLists", u"l_move"}, moveList},
        {{u"MyLists", 0}, shortList},
        {{u"MyLists", 1.9}, moveList},
        {{u"MyLists", -4}, shortList},
        // Past the non-empty lists: the empty id, no workouts.
        {{u"MyLists", 2}, noList},
        {{u"MyLists", u"l_empty"}, noList},
        {{u"MyFriends"}, "status 2\n"},
        {{u"classes"}, "status 2\n"},
        {{u"Nope", u"c_yoga"}, "status 2\n"},
    };
    // The start of 3 and count of 4 must have no effect: the local list has three records, and all
    // of them are expected. The full dump is kept to be printed when an outline differs.
    for (const Row& row : rows) {
        const std::string answer = provider_test::Dump(provider->Request(3, 4, Params(row.params)));
        EXPECT_EQ(row.outline, ClassesOutline(answer)) << row.params.size() << " parameters\n" << answer;
    }
    // The form without a parameter list must answer as an empty list does, which is the local
    // workouts.
    EXPECT_EQ(ClassesOutline(provider_test::Dump(provider->Request(3, 4, Params({})))),
              ClassesOutline(provider_test::Dump(provider->Request(3))));
    EXPECT_EQ(0, provider->GetLength());
}

// The counts of the "Classes" tab, which are worked out once for the whole
// answer: ids that are prefixes of one another count apart, a workout of an
// unknown class counts for none, and a class without workouts is not listed
// (a class of classes: DataProviderHelperTest).
TEST_F(DataProviderClassesTest, ClassesTabCountsEachClassOnItsOwn) {
    DataProviderClasses* provider = Bind(new DataProviderClasses());
    // The steps build on one another, since nothing added is removed. Each outline therefore
    // describes the tab after that step and all before it, and reordering the steps changes the
    // expected texts.
    struct Step {
        const char* classId;       // a class to add, or nullptr
        bool containsClasses;
        int contentType;
        const char* workoutId;     // a workout to add, or nullptr
        const char* workoutClass;  // its class id
        std::string outline;       // the tab's counts afterwards, by class id
    };
    // Builds the three lines ClassesOutline keeps for one class on this tab, so that the expected
    // text is a chain of such calls in order of id.
    const auto line = [](const char* id, int count, const char* key = "Workouts") {
        return std::string("ClassID: string \"") + id + "\"\nNumberOfWorkouts: number " + std::to_string(count) +
               "\nNumberOfWorkoutsNameKey: string \"" + key + "\"\n";
    };
    // No step adds anything to c_box, so its count stays at 2 throughout.
    const std::string box = line("c_box", 2);
    // c_yoga reaches 3 with w_yoga3 on top of w_run and w_stretch, while c_yog and c_yogaa have
    // one each. Matching by prefix instead of by whole id would add c_yoga's workouts to c_yog.
    const std::string yogs = line("c_yog", 1) + line("c_yoga", 3) + line("c_yogaa", 1);
    // The first step adds c_yog without a workout, so the tab does not change until the second
    // step adds w_yog. AddWorkout must also accept w_nowhere, whose class does not exist; the
    // counts then stay as they were.
    const Step steps[] = {
        {"c_yog", false, 0, nullptr, nullptr, box + line("c_yoga", 2)},
        {nullptr, false, 0, "w_yog", "c_yog", box + line("c_yog", 1) + line("c_yoga", 2)},
        {"c_yogaa", false, 0, "w_yogaa", "c_yogaa", box + line("c_yog", 1) + line("c_yoga", 2) + line("c_yogaa", 1)},
        {nullptr, false, 0, "w_yoga3", "c_yoga", box + yogs},
        {nullptr, false, 0, "w_nowhere", "c_nowhere", box + yogs},
        // A downloaded class is not listed, whatever it holds.
        {"c_dlc2", false, 1, "w_dlc2", "c_dlc2", box + yogs},
    };
    // The class is added before the workout, so in a step with both, the workout's class is
    // already known. Each step sets at least one of the two ids, which the failure message relies
    // on.
    for (const Step& step : steps) {
        if (step.classId != nullptr) {
            auto* cls = new CData::ClassInfo();
            cls->classID = step.classId;
            cls->containsClasses = step.containsClasses;
            cls->contentType = step.contentType;
            ASSERT_TRUE(WorkoutManager::Instance()->AddClass(cls, false));
        }
        if (step.workoutId != nullptr) {
            auto* meta = new CData::WorkoutMetaInfo();
            meta->workoutID = step.workoutId;
            meta->classID = step.workoutClass;
            ASSERT_TRUE(WorkoutManager::Instance()->AddWorkout(meta, false));
        }
        EXPECT_EQ("status 2\n" + step.outline,
                  ClassesOutline(provider_test::Dump(provider->Request(0, 0, Params({u"Classes"})))))
            << (step.classId != nullptr ? step.classId : step.workoutId);
    }
}

TEST_F(DataProviderClassesTest, ListsTabTurnsReceivedStatisticsOffOffline) {
    DataProviderClasses* provider = Bind(new DataProviderClasses());
    // The flag is set first because the test has to see it survive one request and fall with the
    // next. The request with an item must come first: the one without clears the flag, and the
    // first check would then fail.
    ListManager::Instance()->useReceivedStatistics = true;
    provider->Request(0, 0, Params({u"MyLists", 0}));
    EXPECT_TRUE(ListManager::Instance()->useReceivedStatistics) << "only the tab without an item sets it";
    provider->Request(0, 0, Params({u"MyLists"}));
    EXPECT_FALSE(ListManager::Instance()->useReceivedStatistics);
}

TEST_F(DataProviderClassesTest, FriendsWorkoutsAskForAnUpdateOnlyForAnotherPlayer) {
    DataProviderClasses* provider = Bind(new DataProviderClasses());
    EProfile::SProfile record;
    // The ratings come from the position: 3 for s_lift, 4 for zz_gone, 5 for w_run. The answer
    // lists the highest first, so w_run precedes s_lift, the reverse of their order here. zz_gone
    // names no workout on the disc and is left out.
    for (const char* id : {"s_lift", "zz_gone", "w_run"}) {
        EProfile::SWorkoutEntry entry;
        entry.workoutId = id;
        entry.rating = record.workoutRatings.empty() ? 3 : record.workoutRatings.size() == 1 ? 4 : 5;
        record.workoutRatings.push_back(entry);
    }
    // The player id is a double because it is passed as a movie's number parameter.
    struct Case {
        const char* what;
        double playerId;
        bool pending;
        std::string outline;
    };
    // The text stops before the value of IsPending, and each case appends its own. The rating 5
    // for w_run is the friend's; the player's own rating of it is 3.
    const std::string held = "status 2\nWorkouts [\nClassID: string \"c_yoga\"\nWorkoutID: string \"w_run\"\nRating: number 5\n"
                             "ClassID: string \"c_box\"\nWorkoutID: string \"s_lift\"\nRating: number 3\nIsPending: bool ";
    const Case cases[] = {
        {"the held friend (id 0): no update", 0, false, held + "false\n"},
        {"an update pending: no other", 77, true, held + "true\n"},
        {"another player: a fresh record", 77, false, "status 2\nWorkouts [\nIsPending: bool false\n"},
    };
    // The record and the flag are set anew for each case, so no case depends on what an earlier
    // request did to the held record.
    for (const Case& c : cases) {
        ClassesFriendAccess::SetFriend(*Profile(), record);
        ClassesFriendAccess::SetPending(*Profile(), c.pending);
        EXPECT_EQ(c.outline, ClassesOutline(provider_test::Dump(provider->Request(0, 0, Params({u"MyFriends", c.playerId})))))
            << c.what;
    }
}

TEST_F(DataProviderClassesTest, ClassInfoKnownClassesOnly) {
    DataProviderClassInfo* provider = Bind(new DataProviderClassInfo());
    // The full dump is compared here, which fixes names, types and order. The colour scheme is
    // written as "blue" in the class data and answered as "Blue".
    EXPECT_EQ("status 2\n[0] {\n  BaseDir: string \"[WO_CLASS]/c_yoga/\"\n  ClassID: string \"c_yoga\"\n"
              "  Trainer: string \"anna\"\n  Environment: string \"beach\"\n  Priority: number 2\n"
              "  ColorScheme: string \"Blue\"\n  ContentType: string \"Local\"\n  NumberOfWorkouts: number 2\n"
              "  NumberOfWorkoutsNameKey: string \"Workouts\"\n}\n",
              provider_test::Dump(provider->Request(0, 0, Params({u"c_yoga"}))));
    // A known class without workouts is answered with a count of 0, while the Classes tab of the
    // other provider leaves it out.
    EXPECT_EQ("status 2\nClassID: string \"c_empty\"\nNumberOfWorkouts: number 0\n"
              "NumberOfWorkoutsNameKey: string \"Workouts\"\n",
              ClassesOutline(provider_test::Dump(provider->Request(0, 0, Params({u"c_empty"})))));
    // No parameter, an unknown id, an id in the wrong case and a number all fail with status 0.
    // Ids are therefore compared case-sensitively.
    for (const std::vector<Param>& params : {std::vector<Param>{}, {u"c_none"}, {u"C_YOGA"}, {3}}) {
        EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0, 0, Params(params)))) << params.size();
    }
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0, 1)));
    EXPECT_EQ(-1, provider->GetLength());
}

TEST_F(DataProviderClassesTest, WorkoutInfoAlwaysAnswersUnknownIdsEmpty) {
    DataProviderWorkoutInfo* provider = Bind(new DataProviderWorkoutInfo());
    // The entries of Intensities become the Intensity array in their written order, 1 then 3.
    // Categories the workout does not declare answer 0, and the rating is the player's own 3.
    EXPECT_EQ("status 2\n[0] {\n  BaseDir: string \"[WOP]/w_run/\"\n  ClassID: string \"c_yoga\"\n"
              "  WorkoutID: string \"w_run\"\n  Balance: number 2\n  Flexibility: number 0\n  Cardio: number 5\n"
              "  UpperStrength: number 0\n  LowerStrength: number 0\n  CoreStrength: number 0\n"
              "  FitnessLevel: number 2\n  TimeFrame: number 300\n  MoveSupport: bool false\n"
              "  IsFitnessTest: bool false\n  FitnessTestObjectNameKey: string \"\"\n  Intensity [\n"
              "    [0]: number 1\n    [1]: number 3\n  ]\n  Rating: number 3\n  ContentType: string \"Local\"\n}\n",
              provider_test::Dump(provider->Request(0, 0, Params({u"w_run"}))));
    // An unknown id gives the full set of members with empty values, so a movie can read each of
    // them. ContentType still says "Local", and the status is 2, in contrast to the class info.
    const std::string empty =
        "status 2\n[0] {\n  BaseDir: string \"\"\n  ClassID: string \"\"\n  WorkoutID: string \"\"\n"
        "  Balance: number 0\n  Flexibility: number 0\n  Cardio: number 0\n  UpperStrength: number 0\n"
        "  LowerStrength: number 0\n  CoreStrength: number 0\n  FitnessLevel: number 0\n  TimeFrame: number 0\n"
        "  MoveSupport: bool false\n  IsFitnessTest: bool false\n  FitnessTestObjectNameKey: string \"\"\n"
        "  Intensity [\n  ]\n  Rating: number 0\n  ContentType: string \"Local\"\n}\n";
    EXPECT_EQ(empty, provider_test::Dump(provider->Request(0, 0, Params({u"w_none"}))));
    EXPECT_EQ(empty, provider_test::Dump(provider->Request(0, 0, Params({}))));
    // Without a parameter list the request fails, although an empty list just above succeeds with
    // the empty record.
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0, 1)));
}

TEST_F(DataProviderClassesTest, CustomWorkoutsAreAnEmptyShell) {
    // Each request form gives status 0, even with a tab name the classes provider accepts, and the
    // length is 0 rather than the -1 of the class info provider.
    DataProviderCW* provider = Bind(new DataProviderCW());
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0, 3)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0, 3, Params({u"Classes"}))));
    EXPECT_EQ(0, provider->GetLength());
}

}  // namespace
