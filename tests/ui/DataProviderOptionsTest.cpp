// The options, profile and language providers: the options' partial and
// complete edits with the sound calls and broadcasts each makes, the
// profile's edits by mask, and the language list's ranges.
#include "ui/DataProviderOptions.h"

#include <string>
#include <vector>

#include "game/services/Global.h"
#include "tests/ui/ProviderWorldFixture.h"
#include "ui/CMain.h"
#include "ui/DataProviderLanguages.h"
#include "ui/DataProviderProfile.h"
#include "workout/data/LocaInfo.h"
#include "workout/loca/LocaDB.h"

namespace {

// What the edits called, in order, one line each.
std::vector<std::string>& OptionsCallLog() {
    // The log and the two settings below are static objects behind functions, so that the lambdas
    // of kRecordingCalls can use them without capturing anything. They keep their contents from
    // test to test until SetUp resets them.
    static std::vector<std::string> log;
    return log;
}
bool& OptionsCameraAttached() {
    static bool attached = false;
    return attached;
}
int& OptionsSongsToAnalyze() {
    static int songs = 0;
    return songs;
}

// With %g up to six significant digits are printed and trailing zeros dropped: 80 gives "80", and
// a float 2.9 widened to double still gives "2.9". The expected texts of the tables rely on this.
std::string OptionsNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Most entries write a line to the log. The song count and the camera state only answer what the
// test has set, and so leave no trace in the expected calls.
const DataProviderOptions::Calls kRecordingCalls = {
    [](const char* name) { OptionsCallLog().push_back(std::string("voice ") + name); },
    [](float percent) { OptionsCallLog().push_back("music " + OptionsNumber(percent)); },
    [](float percent) { OptionsCallLog().push_back("speech " + OptionsNumber(percent)); },
    [](unsigned density) { OptionsCallLog().push_back("density " + std::to_string(density)); },
    [](String& name) {
        OptionsCallLog().push_back(std::string("playlist ") + name.c_str());
        return 0;
    },
    [] { return OptionsSongsToAnalyze(); },
    [] { OptionsCallLog().push_back("analyze start"); },
    [] { OptionsCallLog().push_back("analyze stop"); },
    [] { return OptionsCameraAttached(); },
};

// Each test gets a started world with the provider's sound and camera calls replaced by the
// recorder. Tests create the provider themselves and compare what it called, broadcast and stored.
class DataProviderOptionsTest : public provider_test::ProviderWorldTest {
protected:
    void SetUp() override {
        ProviderWorldTest::SetUp();
        Start();
        // The call table is static and thus shared by the providers of the whole program, which is
        // why TearDown has to put the game's table back.
        DataProviderOptions::s_Calls = kRecordingCalls;
        OptionsCallLog().clear();
        OptionsCameraAttached() = false;
        OptionsSongsToAnalyze() = 0;
        // Whatever the start queued is dropped, so the tests see only broadcasts of their own
        // edits.
        CVesk::CMain::Instance()->ClearBroadcasts();
    }
    void TearDown() override {
        DataProviderOptions::s_Calls = DataProviderOptions::s_GameCalls;
        // The metric test changes this global, and a later test would otherwise run in the region
        // it left behind.
        Global::GAME_REGION = 0;
        CVesk::CMain::Instance()->Exit();  // drops the queued broadcasts
        ProviderWorldTest::TearDown();
    }
    // An item of the movie with the given members.
    struct Member {
        const char* name;
        Param value;
    };
    // The value's type in the movie follows the kind of the Param, which lets a row send a member
    // with the wrong type on purpose. A Param of none of the three kinds leaves the value as it
    // was constructed.
    vesk::ASObject Item(const std::vector<Member>& members) {
        vesk::ASObject item(player);
        for (const Member& m : members) {
            vesk::ASValue value(player);
            if (m.value.kind == Param::kNumber) value.Set(m.value.number);
            if (m.value.kind == Param::kText) value.Set(m.value.text.c_str());
            if (m.value.kind == Param::kFlag) value.Set(m.value.flag);
            item.SetVariable(m.name, value);
        }
        return item;
    }
    // One line for each broadcast, the command and then its parameters, separated by spaces, as in
    // "notify msg_camera_connected".
    static std::vector<std::string> Broadcasts() {
        std::vector<std::string> out;
        for (const CVesk::CMain::Broadcast& b : CVesk::CMain::Instance()->GetBroadcasts()) {
            std::string line = b.command.c_str();
            for (const String& p : b.parameters) line += std::string(" ") + p.c_str();
            out.push_back(line);
        }
        return out;
    }
    // Stored options as one line.
    static std::string Stored() {
        const EProfile::SOptions o = Profile()->GetOptions();
        // Default options read as: camera 80 100 0 "" metric. The quotes keep an empty playlist
        // name visible.
        return std::string(o.usePSEye ? "camera" : "no camera") + " " + OptionsNumber(o.musicVolume) + " " +
               OptionsNumber(o.speechVolume) + " " + OptionsNumber(o.speechIntensity) + " \"" +
               o.playlistName.c_str() + "\" " + (o.useMetricFormat ? "metric" : "imperial");
    }
    // The six members together make an edit complete. The arguments stand in the same order as the
    // values in the line from Stored.
    static std::vector<Member> All(bool camera, double music, double speech, double intensity, const char16_t* list,
                                   bool metric) {
        return {{"UsePSEye", camera},         {"MusicVolume", music},           {"SpeechVolume", speech},
                {"SpeechIntensity", intensity}, {"SelectedPlaylistName", list}, {"UseMetricFormat", metric}};
    }
};

// The provider has one record and gives it whatever index, count or parameters are asked for.
// Options not set here come out with their defaults: speech volume 100, intensity 0 and metric
// format on.
TEST_F(DataProviderOptionsTest, RequestAnswersTheStoredOptions) {
    DataProviderOptions* provider = Bind(new DataProviderOptions());
    EProfile::SOptions options;
    options.usePSEye = false;
    // 42.5 is exact as a float, so it comes back in the dump without rounding digits.
    options.musicVolume = 42.5f;
    options.playlistName = "Mix \xC3\xA9";
    Profile()->SetOptions(options);
    const std::string answer =
        "status 2\n[0] {\n  UsePSEye: bool false\n  MusicVolume: number 42.5\n  SpeechVolume: number 100\n"
        "  SpeechIntensity: number 0\n  SelectedPlaylistName: string \"Mix \\u00e9\"\n  UseMetricFormat: bool true\n}\n";
    EXPECT_EQ(answer, provider_test::Dump(provider->Request(9)));
    EXPECT_EQ(answer, provider_test::Dump(provider->Request(9, 9)));
    EXPECT_EQ(answer, provider_test::Dump(provider->Request(9, 9, Params({1, u"x"}))));
    EXPECT_EQ(1, provider->GetLength());
}

TEST_F(DataProviderOptionsTest, EditsCallTheSoundAndStoreOnlyCompleteChanges) {
    // The first four fields set up the edit and the last four are what it must lead to. "saved"
    // says whether a save of the profile is pending afterwards.
    struct Row {
        const char* what;
        bool camera;  // attached
        int songs;    // of the playlist still to analyse
        std::vector<Member> item;
        std::vector<std::string> calls;
        std::vector<std::string> broadcasts;
        const char* stored;  // after the edit
        bool saved;
    };
    const char* defaults = "camera 80 100 0 \"\" metric";
    // Only an edit with the six members can be stored, and only if it changes something. A partial
    // one is heard or broadcast, but the stored line stays at the defaults. Intensity 2.9 gives
    // density 2 and is stored as 2.9; 1000 gives density 3 and -2 gives 0. A complete edit stops
    // the song analysis even with 3 songs left, while a partial playlist change with songs left
    // starts it.
    const std::vector<Row> rows = {
        {"complete and equal: sound applied, nothing stored", false, 0, All(true, 80, 100, 0, u"", true),
         {"music 80", "speech 100", "density 0", "playlist ", "analyze stop"}, {}, defaults, false},
        {"complete with changes", false, 3, All(true, 55.5, 20, 2.9, u"Rock", false),
         {"music 55.5", "speech 20", "density 2", "playlist Rock", "analyze stop"},
         {"notify msg_option_use_metric_off"}, "camera 55.5 20 2.9 \"Rock\" imperial", true},
        // The density stays in the sound system's 0..3, as at start-up; the value is stored as sent.
        {"complete with intensity 4", false, 0, All(true, 80, 100, 4, u"", true),
         {"music 80", "speech 100", "density 3", "playlist ", "analyze stop"}, {}, "camera 80 100 4 \"\" metric",
         true},
        {"complete with intensity 1000", false, 0, All(true, 80, 100, 1000, u"", true),
         {"music 80", "speech 100", "density 3", "playlist ", "analyze stop"}, {},
         "camera 80 100 1000 \"\" metric", true},
        {"complete with intensity -2", false, 0, All(true, 80, 100, -2, u"", true),
         {"music 80", "speech 100", "density 0", "playlist ", "analyze stop"}, {}, "camera 80 100 -2 \"\" metric",
         true},
        {"partial music volume: the voice sample first", false, 0, {{"MusicVolume", 30}},
         {"voice TalkTrainerMotivation", "music 30"}, {}, defaults, false},
        {"partial speech volume", false, 0, {{"SpeechVolume", 70}},
         {"voice TalkTrainerMotivation", "speech 70"}, {}, defaults, false},
        {"partial intensity: no density", false, 0, {{"SpeechIntensity", 3}}, {}, {}, defaults, false},
        {"partial playlist with songs to analyse", false, 2, {{"SelectedPlaylistName", u"Pop"}},
         {"playlist Pop", "analyze start"}, {}, defaults, false},
        {"partial playlist without songs", false, 0, {{"SelectedPlaylistName", u"Pop"}},
         {"playlist Pop", "analyze stop"}, {}, defaults, false},
        // The stored setting is metric: choosing it again says nothing.
        {"partial metric on", false, 0, {{"UseMetricFormat", true}}, {}, {}, defaults, false},
        {"partial metric off", false, 0, {{"UseMetricFormat", false}}, {}, {"notify msg_option_use_metric_off"},
         defaults, false},
        {"camera unchanged while attached", true, 0, {{"UsePSEye", true}}, {}, {}, defaults, false},
        {"camera off while attached", true, 0, {{"UsePSEye", false}}, {}, {"notify msg_camera_disconnected"},
         defaults, false},
        {"camera off while not attached", false, 0, {{"UsePSEye", false}}, {}, {}, defaults, false},
        // A slip (a member of another type) counts as sent with the current
        // value and does nothing of its own: the rest is still complete.
        {"complete with a slip", false, 0,
         {{"UsePSEye", true}, {"MusicVolume", u"loud"}, {"SpeechVolume", 40}, {"SpeechIntensity", 1},
          {"SelectedPlaylistName", u""}, {"UseMetricFormat", true}},
         {"speech 40", "density 1", "playlist ", "analyze stop"}, {}, "camera 80 40 1 \"\" metric", true},
        {"partial slip", false, 0, {{"MusicVolume", true}}, {}, {}, defaults, false},
        {"nothing", false, 0, {}, {}, {}, defaults, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from default options, so no row depends on the one before it.
        Profile()->SetOptions(EProfile::SOptions());
        // This has to follow SetOptions, so that a save requested by the preparation is not taken
        // for one made by the edit.
        Profile()->DropPendingSave();
        OptionsCallLog().clear();
        CVesk::CMain::Instance()->ClearBroadcasts();
        OptionsCameraAttached() = row.camera;
        // The answers are set before Replace, since the provider asks for the camera and the songs
        // during the edit.
        OptionsSongsToAnalyze() = row.songs;
        DataProviderOptions* provider = Bind(new DataProviderOptions());
        // Index 0 is accepted with 0 even when the item is empty or its members have the wrong
        // type.
        EXPECT_EQ(0, provider->Replace(0, Item(row.item)));
        EXPECT_EQ(row.calls, OptionsCallLog());
        EXPECT_EQ(row.broadcasts, Broadcasts());
        EXPECT_EQ(row.stored, Stored());
        EXPECT_EQ(row.saved, Profile()->IsSavePending());
    }
}

TEST_F(DataProviderOptionsTest, CameraOnBroadcastsConnectedAndOtherIndicesChangeNothing) {
    EProfile::SOptions off;
    // The camera option is on by default, so it has to be stored as off for switching it on to be
    // a change.
    off.usePSEye = false;
    Profile()->SetOptions(off);
    OptionsCameraAttached() = true;
    DataProviderOptions* provider = Bind(new DataProviderOptions());
    // The values sent differ from the stored ones. If the provider ignored the index, calls or
    // broadcasts would appear below.
    EXPECT_EQ(-1, provider->Replace(1, Item(All(true, 1, 1, 1, u"x", false))));
    EXPECT_TRUE(OptionsCallLog().empty());
    EXPECT_TRUE(Broadcasts().empty());
    // The stored option is off and the camera is attached, so this single member is a real change
    // and is told as connected.
    EXPECT_EQ(0, provider->Replace(0, Item({{"UsePSEye", true}})));
    EXPECT_EQ(std::vector<std::string>{"notify msg_camera_connected"}, Broadcasts());
}

// A change of the stored metric setting is told either way, in every
// region; the same choice again says nothing (the region's default has no say).
TEST_F(DataProviderOptionsTest, MetricBroadcastFollowsTheStoredChoice) {
    struct Row {
        int region;
        bool stored;
        bool sent;
        std::vector<std::string> broadcasts;
    };
    // In regions 0 and 1 both directions of change are told, and sending the stored choice again
    // stays silent. Region 2 adds one change to metric.
    const Row rows[] = {
        {0, false, true, {"notify msg_option_use_metric_on"}},
        {0, true, false, {"notify msg_option_use_metric_off"}},
        {0, true, true, {}},
        {1, true, false, {"notify msg_option_use_metric_off"}},
        {1, false, true, {"notify msg_option_use_metric_on"}},
        {1, false, false, {}},
        {2, false, true, {"notify msg_option_use_metric_on"}},
    };
    for (const Row& row : rows) {
        Global::GAME_REGION = row.region;
        EProfile::SOptions options;
        options.useMetricFormat = row.stored;
        Profile()->SetOptions(options);
        // Cleared after the options are set, so that only the edit's broadcasts are compared.
        CVesk::CMain::Instance()->ClearBroadcasts();
        DataProviderOptions* provider = Bind(new DataProviderOptions());
        // A partial edit, so the sent choice is compared with the stored one and broadcast without
        // being stored itself.
        provider->Replace(0, Item({{"UseMetricFormat", row.sent}}));
        EXPECT_EQ(row.broadcasts, Broadcasts()) << "region " << row.region << " stored " << row.stored;
    }
}

// Adds nothing of its own and only gives the profile's tests their own suite name; Item and the
// recording set-up are inherited.
class DataProviderProfileTest : public DataProviderOptionsTest {};

// The one-argument form gives the profile for index 3 too, whereas the longer forms check the
// index: 0 gives the record, even with a count of 7, and 1 gives no data.
TEST_F(DataProviderProfileTest, RequestAnswersTheProfileAndItsGoal) {
    // Only the id is given here. The description, the two focuses and their points in the expected
    // text follow from it.
    Profile()->SetGoal(EProfile::SGoal(String("g_strength")));
    DataProviderProfile* provider = Bind(new DataProviderProfile());
    const std::string answer = provider_test::Dump(provider->Request(3));
    // The dump lists members in the order they were written, so this text fixes the order as well
    // as the names, types and values.
    const std::string expected =
        "status 2\n[0] {\n  Profile {\n    Name: string \"NAME\"\n    NewProfile: bool true\n    Female: bool false\n"
        "    Age: number 25\n    BodySize: number 180\n    Weight: number 75\n    AbortedWorkouts: number 0\n"
        "    FinishedWorkouts: number 0\n    AbortedWorkoutsMove: number 0\n    FinishedWorkoutsMove: number 0\n"
        "    Cardio: number 0\n    Flexibility: number 0\n    Balance: number 0\n    UpperStrength: number 0\n"
        "    CoreStrength: number 0\n    LowerStrength: number 0\n    BestFitnessTestValues [\n    ]\n"
        "    GoalProgress {\n      Value1: number 0\n      Value2: number 0\n    }\n  }\n"
        "  Goal {\n    GoalID: string \"g_strength\"\n    Description: string \"goal_strength_desc\"\n"
        "    FirstFitnessFocus: string \"UpperStrength\"\n    FirstFitnessFocusDailyPoints: number 20\n"
        "    FirstFitnessFocusValueToReach: number 200\n    SecondFitnessFocus: string \"LowerStrength\"\n"
        "    SecondFitnessFocusDailyPoints: number 10\n    SecondFitnessFocusValueToReach: number 80\n"
        "    BasePath: string \"/common/Workouts\"\n  }\n}\n";
    EXPECT_EQ(expected, answer);
    EXPECT_EQ(expected, provider_test::Dump(provider->Request(0, 1)));
    EXPECT_EQ(expected, provider_test::Dump(provider->Request(0, 7, Params({1}))));
    // Index 1 is just past the single record, so the answer is the status for no data without any
    // element.
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(1, 1)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(1, 1, Params({}))));
    EXPECT_EQ(1, provider->GetLength());
}

// A member that is missing or of the wrong type leaves its value alone, but an accepted edit asks
// for a save in any case and ends the state of a new profile.
TEST_F(DataProviderProfileTest, EditsChangeWhatIsSentAndAlwaysSave) {
    struct Row {
        const char* what;
        std::vector<Member> profile;
        bool wrapped;  // inside "Profile"
        // The profile after the edit on one line, the values separated by spaces, built in the
        // same way below.
        const char* after;  // female age body weight goal
        unsigned submit;    // flags set by the edit
    };
    // Age is a whole number: 30.9 becomes 30, and 1e12 stops at 2147483647. Body size keeps its
    // fraction, 170.5. A change of weight alone sets 0x2 and 0x10000, and a change of age alone
    // sets no flag.
    const Row rows[] = {
        {"everything", {{"Female", true}, {"Age", 30.9}, {"BodySize", 170.5}, {"Weight", 66}, {"GoalID", u"g_strength"}},
         true, "female 30 170.5 66 g_strength", 0x1 | 0x2 | 0x40 | 0x10000},
        {"age only", {{"Age", 41}}, true, "male 41 180 75 g_cardio", 0},
        {"no goal: the goal stays", {{"Weight", 80}}, true, "male 25 180 80 g_cardio", 0x2 | 0x10000},
        {"saturating age", {{"Age", 1e12}}, true, "male 2147483647 180 75 g_cardio", 0},
        {"slips change nothing", {{"Female", 1}, {"Age", u"30"}, {"Weight", true}, {"GoalID", 7}}, true,
         "male 25 180 75 g_cardio", 0},
        {"members outside \"Profile\" are not read", {{"Age", 50}}, false, "male 25 180 75 g_cardio", 0},
        {"empty edit", {}, true, "male 25 180 75 g_cardio", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The profile is destroyed and made anew, so values, flags and a pending save of the last
        // row are gone. Pointers to the old profile are invalid from here on, so it is fetched
        // again through Profile().
        EProfile::CPlayerProfile::Release();
        EProfile::CPlayerProfile::CreateInstance();
        // Set before the flags are read, and different from the goal in the first row, so that the
        // goal sent there is a real change.
        Profile()->SetGoal(EProfile::SGoal(String("g_cardio")));
        const unsigned before = Profile()->GetSubmitFlags();  // the goal's bit: not the edit's
        DataProviderProfile* provider = Bind(new DataProviderProfile());
        vesk::ASObject item = Item({});
        // The members are built apart from the item, so that the same list can be sent inside
        // "Profile" or directly at the top level.
        vesk::ASObject edit = Item(row.profile);
        if (row.wrapped) {
            item.SetVariable("Profile", edit);
        } else {
            // The edit itself becomes the item, so its members lie where the provider does not
            // look for them. The edit is still accepted and saved.
            item = edit;
        }
        EXPECT_EQ(0, provider->Replace(0, item));
        const EProfile::CPlayerProfile* p = Profile();
        const std::string after = std::string(p->IsFemale() ? "female " : "male ") + std::to_string(p->GetAge()) +
                                  " " + OptionsNumber(p->GetBodySize()) + " " + OptionsNumber(p->GetWeight()) + " " +
                                  p->GetGoal().id.c_str();
        EXPECT_EQ(row.after, after);
        // Removes the bits that were set before the edit. A bit that preparing the goal had
        // already set does not show here, even if the edit sets it again.
        EXPECT_EQ(row.submit, p->GetSubmitFlags() & ~before);
        EXPECT_TRUE(p->IsSavePending()) << "saved even unchanged";
        // A fresh profile answers NewProfile as true. An edit at index 0 ends that, even an empty
        // one.
        EXPECT_FALSE(p->GetProfileData().isNew);
    }
}

// The age sent would be valid at index 0. At index 1 the default of 25 has to stay, and no save
// may be requested, unlike an accepted edit without changes.
TEST_F(DataProviderProfileTest, OtherIndicesChangeNothing) {
    DataProviderProfile* provider = Bind(new DataProviderProfile());
    vesk::ASObject item = Item({});
    item.SetVariable("Profile", Item({{"Age", 60}}));
    EXPECT_EQ(-1, provider->Replace(1, item));
    EXPECT_EQ(25, Profile()->GetAge());
    EXPECT_FALSE(Profile()->IsSavePending());
}

// Languages: English (the master), then German, French and Japanese; French in
// use, as the start-up leaves it on a French console.
class DataProviderLanguagesTest : public DataProviderOptionsTest {
protected:
    // The order matters: the shortcut and both files have to be in place before LocaDB starts, and
    // the language can be chosen only once the list is known.
    void SetUp() override {
        DataProviderOptionsTest::SetUp();
        FileSystem::Instance()->SetShortcut("[LOCADB]", "[CP]/Localization");
        // The master attribute marks English, which is why the provider lists only the three
        // languages after it.
        Write("common/Localization/palvo__global.xml",
              "<loca><languages><l name=\"English\" master=\"true\"/><l name=\"German\"/><l name=\"French\"/>"
              "<l name=\"Japanese\"/></languages><sections/></loca>");
        Write("common/Localization/palvo_french.xml", "<loca><sections/></loca>");
        LocaDB::Instance()->Init();
        // This choice is what makes French the one entry answered with Used as true.
        LocaDB::Instance()->SetLanguageToUse("French");
    }
    void TearDown() override {
        // LocaDB is a singleton, so it is shut down here, before the base class takes down the
        // world it was started in.
        LocaDB::Instance()->Exit();
        DataProviderOptionsTest::TearDown();
    }
    // Builds the expected dump. The numbers in brackets count from 0 within the answer and are not
    // language indices: asking for index 1 with count 1 gives French as [0].
    std::string Languages(const std::vector<std::pair<const char*, bool>>& rows) {
        std::string out = "status 2\n";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out += "[" + std::to_string(i) + "] {\n  Language: string \"" + rows[i].first + "\"\n  Used: bool " +
                   (rows[i].second ? "true" : "false") + "\n}\n";
        }
        return out;
    }
};

TEST_F(DataProviderLanguagesTest, RangesStopAtTheLastLanguage) {
    std::vector<String> names;
    LocaDB::Instance()->GetLanguages(names);
    ASSERT_EQ(3u, names.size()) << "the master language is not listed";
    // The kept localisation names the language in use.
    DataProviderLanguages* provider = Bind(new DataProviderLanguages(*LocaDB::Instance()->GetLocaInfo()));
    EXPECT_EQ(3, provider->GetLength());
    struct Row {
        unsigned long index, count;
        std::string answer;
    };
    const std::string all = Languages({{"German", false}, {"French", true}, {"Japanese", false}});
    // A range is cut at the end of the list: index 0 with count 100 gives the three languages. A
    // count of 0 at a valid index is still data, with status 2 and no elements, while index 3,
    // just past the last language, is no data.
    const Row rows[] = {
        {0, 100, all},
        {1, 1, Languages({{"French", true}})},
        {2, 4294967295ul, Languages({{"Japanese", false}})},  // index + count would wrap
        {0, 0, "status 2\n"},
        {3, 1, "status 0\n"},
        {4294967295ul, 2, "status 0\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.answer, provider_test::Dump(provider->Request(row.index, row.count))) << row.index;
        // The parameters have no influence: the longest form has to give the same answer as the
        // one with index and count.
        EXPECT_EQ(row.answer, provider_test::Dump(provider->Request(row.index, row.count, Params({u"x"}))));
    }
    // The form with only an index answers like a count of 1, and it too gives no data once the
    // index is past the list.
    EXPECT_EQ(Languages({{"German", false}}), provider_test::Dump(provider->Request(0)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(3)));
}

}  // namespace
