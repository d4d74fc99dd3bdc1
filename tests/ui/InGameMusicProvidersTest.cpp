// The in-game provider on the demo disc's workout run on the sound clock
// (26 s: "warmup" 8 s, "WhiteBlendTransition" 2 s, "main" 16 s), the result
// booking of the workout while it runs and after it was cleared, and the
// music provider over the sound system's playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/dvd/DVD.h"
#include "platform/nand/NAND.h"
#include "platform/sonder/SonderTime.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "profile/WorkoutCatalogue.h"
#include "sound/CSound_LocaQueries.h"
#include "sound/Main.h"
#include "tests/ui/DataProviderFixture.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "ui/DataProviderInGame.h"
#include "ui/DataProviderMgr.h"
#include "ui/DataProviderMusic.h"
#include "ui/DataProviderResult.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/running/Workout.h"

namespace {

using InGameLines = std::vector<std::string>;
using ui_test::Param;

// Plays the demo workout without waiting for real time: RunTo sets the sound clock by hand and
// updates the workout frame by frame, then a test asks a provider or books through Book and
// compares the outcome. The providers find the workout through DataProviderMgr, not through this
// fixture, so clearing it there is how a test takes the workout away. An ASSERT that fails in
// SetUp skips the test body but still runs TearDown.
class InGameDemoTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string disc = std::string(HALC_BINARY_DIR) + "/disc";
        DVDSetRoot(disc.c_str());
        FileSystem* files = FileSystem::Instance();
        files->Init();
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
        ScriptManager::Instance()->Init();
        // Set before the sound system starts, so that workout time 0 falls on kStart: 3000 ms into
        // the workout is 8000 on the sound clock.
        SDR_set_ms_count(kStart);
        workouttest::StartSound(disc);
        // A player whose saves stay in the test's folder.
        nand = tooltest::WorkFolder("ingame_nand");
        NANDHostReset();
        NANDHostSetRoot(nand.c_str());
        ProfileStorage::AtExit();
        EProfile::CPlayerProfile::CreateInstance();
        // The booking tests compare totals with absolute values such as 9 s, so the player has to
        // start from nothing.
        EProfile::CPlayerProfile::GetInstance()->Reset();

        WorkoutManager* manager = WorkoutManager::Instance();
        manager->Init();
        // The profile code asks for workouts through this hook. An id the manager does not know
        // answers false and leaves out untouched.
        EProfile::CWorkoutCatalogue::SetLookup([](const String& id, EProfile::SCatalogueWorkout& out) {
            CData::WorkoutMetaInfo meta;
            if (!WorkoutManager::Instance()->GetWorkoutById(id, meta)) return false;
            EProfile::CatalogueWorkoutFromMeta(meta, out);
            return true;
        });
        CData::WorkoutMetaInfo meta;
        ASSERT_TRUE(manager->GetWorkoutById("demo_workout", meta));
        // The fixture owns the loaded info. The workout is bound to the bare pointer, so info has
        // to outlive it.
        info.reset(manager->LoadWorkoutInfo(meta.directory));
        ASSERT_NE(nullptr, info);
        CData::ClassInfo demoClass;
        ASSERT_TRUE(manager->GetClassById(info->classID, demoClass));
        const float tempo = workouttest::PrepareSound(*info, demoClass);
        workout = std::make_unique<Workout>(false);
        workout->BindWorkoutInfo(info.get());
        ASSERT_TRUE(workout->Init(tempo));
        workout->Start();
        DataProviderMgr::Instance()->SetCurrentWorkout(workout.get());
    }
    void TearDown() override {
        // The manager was given a bare pointer, so it is cleared while the workout still exists.
        DataProviderMgr::Instance()->SetCurrentWorkout(nullptr);
        // Null when SetUp stopped at an ASSERT before the workout was made.
        if (workout != nullptr) workout->Exit();
        workout.reset();
        info.reset();
        EProfile::CPlayerProfile::Release();
        EProfile::CWorkoutCatalogue::SetLookup(nullptr);
        workouttest::StopSound();
        ScriptManager::Instance()->Exit();
        WorkoutManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        ProfileStorage::AtExit();
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        // Removed last, once the player and its storage are gone and the NAND root no longer
        // points here.
        std::filesystem::remove_all(nand);
    }
    // Frames of 125 ms on the sound clock up to ms after the start.
    void RunTo(unsigned ms) {
        // clock keeps its value between calls, so a test can only move forward: RunTo(3000) and
        // then RunTo(5500) adds 20 frames, while a smaller ms does nothing. A ms that is no
        // multiple of 125 is overrun to the next frame. The clock is set before Update so that the
        // frame sees its own time.
        for (; clock < ms;) {
            clock += 125;
            SDR_set_ms_count(kStart + clock);
            workout->Update(0.125f);
        }
    }
    // Gives the data as text lines and, when asked, the status beside it. The status has to be
    // checked separately because no data and an empty answer both dump as no lines.
    static InGameLines Answer(const vesk::DataProvider::DataResult& answer, int* status = nullptr) {
        if (status != nullptr) *status = answer.status;
        return vesk_test::Dump(answer.data);
    }
    static EProfile::CPlayerProfile* Player() { return EProfile::CPlayerProfile::GetInstance(); }
    // Books demo_workout or another id as the results screen does.
    void Book(const char16_t* id) {
        // A new provider for each booking, so nothing can carry over in the provider itself; what
        // a second booking still knows of the workout comes from elsewhere.
        auto* result = binder.Bind(new DataProviderResult());
        vesk::ASObject item(movie.P());
        vesk::ASValue value(movie.P());
        value.Set(id);
        item.SetVariable("WorkoutID", value);
        value.Set(true);
        item.SetVariable("FinishWorkout", value);
        EXPECT_EQ(result->Replace(0, item), 0);
    }
    // The one calendar entry of today's month.
    EProfile::SCalendarEntry OnlyEntry() {
        const EProfile::CCalendarMonth month = Player()->GetCalendarMonth(EProfile::SDate::GetCurrentDate());
        // EXPECT does not leave the function, so the return below has to handle an empty month
        // itself: a default entry instead of back() on an empty list.
        EXPECT_EQ(month.content.size(), 1u);
        return month.content.empty() ? EProfile::SCalendarEntry() : month.content.back();
    }

    static constexpr unsigned kStart = 5000;
    unsigned clock = 0;
    std::filesystem::path nand;
    std::unique_ptr<CData::WorkoutInfo> info;
    std::unique_ptr<Workout> workout;
    vesk_test::MovieHost movie;
    // Declared after movie because it is built from it; members are destroyed in reverse order, so
    // the binder goes while the movie is still there.
    ui_test::ProviderBinder binder{movie};
};

TEST_F(InGameDemoTest, CurrentStateAtNineSecondsInTheTransition) {
    auto* inGame = binder.Bind(new DataProviderInGame());
    RunTo(9000);
    // Exercises count through the whole workout, not per sequence: 0 and 1 come before the
    // transition, which starts at 8 s with number 2.
    ASSERT_EQ(workout->GetExerciseIndex(), 2u);
    const std::string baseDir = info->directory.c_str();
    int status = -1;
    // At 9 s the transition has run for 9 - 8 = 1 s. The first element is the running sequence
    // with the times of the whole workout, the second the next sequence with its id and duration
    // alone. The dump keeps the order in which members were set, so that order is checked too.
    EXPECT_EQ(Answer(inGame->Request(0, 1, binder.Params({})), &status),
              (InGameLines{"[0] {",
                           "  SequenceID: string \"WhiteBlendTransition\"",
                           "  Duration: number 2",
                           "  WhiteBlend: bool true",
                           "  BaseDir: string \"" + baseDir + "\"",
                           "  CurrentSequenceTime: number 1",
                           "  CurrentTime: number 9",
                           "  TotalTime: number 26",
                           "  Intensity [",
                           "    [0]: number 1",
                           "    [1]: number 2",
                           "    [2]: number 1",
                           "  ]",
                           "  ExerciseStartMS: number 0",
                           "  ExerciseDurationMS: number 0",
                           "  ExerciseMaxCount: number 0",
                           "}",
                           "[1] {",
                           "  SequenceID: string \"main\"",
                           "  Duration: number 16",
                           "}"}));
    EXPECT_EQ(status, 2);
    // With an empty directory the BaseDir line above would match without showing anything.
    EXPECT_FALSE(baseDir.empty());
    // Parameters are not read.
    EXPECT_EQ(Answer(inGame->Request(0, 1, binder.Params({7, u"x"}))),
              Answer(inGame->Request(0, 1, binder.Params({}))));
}

TEST_F(InGameDemoTest, OnlyIndexZeroCountOneGivesTheState) {
    auto* inGame = binder.Bind(new DataProviderInGame());
    RunTo(2000);
    struct Row {
        unsigned long index, count;
    };
    // The state is asked for with exactly index 0 and count 1. In the last row index + count wraps
    // to 0 where unsigned long has 32 bits, and must still find nothing.
    for (const Row& row : {Row{0, 2}, Row{1, 1}, Row{0, 0}, Row{4294967295ul, 1}}) {
        SCOPED_TRACE(std::to_string(row.index) + ", " + std::to_string(row.count));
        int status = -1;
        EXPECT_EQ(Answer(inGame->Request(row.index, row.count, binder.Params({})), &status), InGameLines{});
        EXPECT_EQ(status, 0);
    }
}

TEST_F(InGameDemoTest, SequenceTimeCountsFromTheSequencesFirstExercise) {
    auto* inGame = binder.Bind(new DataProviderInGame());
    struct Row {
        unsigned ms;
        const char* sequence;
        const char* sequenceTime;
        size_t objects;
    };
    // The times have to rise from row to row, since RunTo never goes back. The sequence time is
    // the workout time less the sequence's start: "main" starts at 8 + 2 = 10 s, so 10.5 s gives
    // 0.5 and 20 s gives 10.
    const Row rows[] = {
        {3000, "warmup", "3", 2},  // first exercise: the time in it
        {5500, "warmup", "5.5", 2},
        {10500, "main", "0.5", 1},  // the last sequence has no next one
        {20000, "main", "10", 1},  // second exercise: 8 s of the first, 2 s in
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        RunTo(row.ms);
        const InGameLines dump = Answer(inGame->Request(0, 1, binder.Params({})));
        ASSERT_GE(dump.size(), 6u);
        EXPECT_EQ(dump[1], std::string("  SequenceID: string \"") + row.sequence + "\"");
        EXPECT_EQ(dump[3], "  WhiteBlend: bool false");
        EXPECT_EQ(dump[5], std::string("  CurrentSequenceTime: number ") + row.sequenceTime);
        // Only the closing brace of an element is a line of just "}", so this counts elements: two
        // while another sequence follows, one in the last.
        EXPECT_EQ(std::count(dump.begin(), dump.end(), "}"), std::ptrdiff_t(row.objects));
    }
    // Past the last exercise there is no current state.
    RunTo(26500);
    // The exercises are 0 to 4; once the 26 s are over the index stands one past the last.
    ASSERT_EQ(workout->GetExerciseIndex(), 5u);
    int status = -1;
    EXPECT_EQ(Answer(inGame->Request(0, 1, binder.Params({})), &status), InGameLines{});
    EXPECT_EQ(status, 0);
}

TEST_F(InGameDemoTest, SequencesListFromTheIndex) {
    auto* inGame = binder.Bind(new DataProviderInGame());
    EXPECT_EQ(inGame->GetLength(), 3);
    int status = -1;
    EXPECT_EQ(Answer(inGame->Request(0, 10), &status),
              (InGameLines{"[0] {", "  SequenceID: string \"warmup\"", "  Duration: number 8", "}", "[1] {",
                           "  SequenceID: string \"WhiteBlendTransition\"", "  Duration: number 2", "}", "[2] {",
                           "  SequenceID: string \"main\"", "  Duration: number 16", "}"}));
    EXPECT_EQ(status, 2);
    // Without a count the list runs to its end. The elements of an answer are numbered from 0
    // again, whatever index was asked for.
    EXPECT_EQ(Answer(inGame->Request(2)), (InGameLines{"[0] {", "  SequenceID: string \"main\"",
                                                       "  Duration: number 16", "}"}));
    // Two sequences are left from index 1, at four lines each. A count this large must be cut to
    // the list's end.
    EXPECT_EQ(Answer(inGame->Request(1, 4294967295ul)).size(), 8u);  // no wrap of index + count
    EXPECT_EQ(Answer(inGame->Request(3, 1), &status), InGameLines{});
    EXPECT_EQ(status, 0);
    // Count 0 inside the list: data, with no element; past it: no data.
    for (unsigned long at : {0ul, 2ul}) {
        status = -1;
        EXPECT_EQ(Answer(inGame->Request(at, 0), &status), InGameLines{}) << at;
        EXPECT_EQ(status, 2) << at;
    }
    EXPECT_EQ(Answer(inGame->Request(3, 0), &status), InGameLines{});
    EXPECT_EQ(status, 0);

    // Without a workout every form answers no data.
    DataProviderMgr::Instance()->SetCurrentWorkout(nullptr);
    EXPECT_EQ(inGame->GetLength(), 0);
    // The three forms of Request: index alone, index with count, and the state form with
    // parameters.
    for (const vesk::DataProvider::DataResult& answer :
         {inGame->Request(0), inGame->Request(0, 3), inGame->Request(0, 1, binder.Params({}))}) {
        EXPECT_EQ(answer.status, vesk::DataProvider::kNoData);
        EXPECT_EQ(vesk_test::Dump(answer.data), InGameLines{});
    }
}

TEST_F(InGameDemoTest, BookingTakesTheRunningWorkoutsTime) {
    RunTo(9000);
    Book(u"demo_workout");
    // The booked item carries no time, so the 9 s can come only from the workout itself. It counts
    // as played once though it was not finished.
    EXPECT_FLOAT_EQ(Player()->GetProfileData().totalWorkoutTime, 9.0f);
    EXPECT_FALSE(OnlyEntry().finished);
    EXPECT_EQ(Player()->GetWorkout("demo_workout").playCount, 1);
}

TEST_F(InGameDemoTest, BookingAfterTheWorkoutWasClearedTakesTheKeptValues) {
    RunTo(9000);
    // Clearing must not lose the time and the finished state: the booking below still gets 9 s.
    DataProviderMgr::Instance()->SetCurrentWorkout(nullptr);
    Book(u"demo_workout");
    EXPECT_FLOAT_EQ(Player()->GetProfileData().totalWorkoutTime, 9.0f);
    EXPECT_FALSE(OnlyEntry().finished);
    // Another workout than the one kept: 0 s, not finished.
    Player()->Reset();
    // The Reset before this emptied the calendar, so OnlyEntry again finds a single entry. The
    // kept 9 s belong to demo_workout and must not go to another id.
    Book(u"other_workout");
    EXPECT_EQ(Player()->GetProfileData().totalWorkoutTime, 0.0f);
    EXPECT_FALSE(OnlyEntry().finished);
}

TEST_F(InGameDemoTest, AWorkoutRunToItsEndBooksFinished) {
    // Half a second past the 26 s, so that the last exercise is surely over.
    RunTo(26500);
    DataProviderMgr::Instance()->SetCurrentWorkout(nullptr);
    Book(u"demo_workout");
    EXPECT_TRUE(OnlyEntry().finished);
    // A lower bound, because the clock has run on to 26.5 s.
    EXPECT_GE(Player()->GetProfileData().totalWorkoutTime, 26.0f);
    EXPECT_EQ(Player()->GetProfileData().numberOfFinishedWorkouts, 1);
}

// The music provider over the sound system's one playlist (a hundred usable,
// analysed songs, named by the localisation) and without a sound system.
class MusicPlaylistsProviderTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string disc = std::string(HALC_BINARY_DIR) + "/disc";
        DVDSetRoot(disc.c_str());
        FileSystem::Instance()->Init();
        // The playlist's name is looked up under this key, so "Ingame" is what the provider must
        // give back. loca is a member and so lives until HostClear in TearDown. The sound system
        // is not started here, as the test first asks without it.
        CSound::LocaQueries::HostSet(&loca, "en", {{"OverlayOptions_playlist_ingame", "Ingame"}});
    }
    void TearDown() override {
        workouttest::StopSound();
        CSound::LocaQueries::HostClear();
        FileSystem::Instance()->Exit();
    }
    static InGameLines Answer(const vesk::DataProvider::DataResult& answer, int* status = nullptr) {
        if (status != nullptr) *status = answer.status;
        return vesk_test::Dump(answer.data);
    }

    CData::LocaInfo loca;
    vesk_test::MovieHost movie;
    ui_test::ProviderBinder binder{movie};
};

TEST_F(MusicPlaylistsProviderTest, PlaylistsOrTheCurrentSongByParameterCount) {
    auto* music = binder.Bind(new DataProviderMusic());
    // No sound system: no playlists, no song.
    EXPECT_EQ(music->GetLength(), 0);
    int status = -1;
    // An empty list still counts as data here, unlike the in-game provider's answer without a
    // workout.
    EXPECT_EQ(Answer(music->Request(0), &status), InGameLines{});
    EXPECT_EQ(status, 2);
    // The song form gives its one object even with nothing playing, with both texts empty.
    EXPECT_EQ(Answer(music->Request(0, 1, binder.Params({u"x"}))),
              (InGameLines{"[0] {", "  Artist: string \"\"", "  Title: string \"\"", "}"}));

    HostGetOptions().headless = true;
    AudioHostReset();
    // Set before Initialize, so that the sound system finds its folder from the start.
    FileSystem::Instance()->SetShortcut("[SOUND_BASE]", "/wii/Sound");
    CSound::Main::Initialize();
    CSound::Main::InitializeSubsystems(&loca);
    EXPECT_EQ(music->GetLength(), 1);
    const InGameLines playlists = {"[0] {", "  PlaylistName: string \"Ingame\"", "  AnalyzedSongs: number 100",
                                   "  TotalSongs: number 100", "  UsableSongs: number 100", "}"};
    // Index and count are not read, so index 4 still gives the one playlist. Two parameters or
    // none also ask for the playlists; exactly one asks for the song.
    for (const vesk::DataProvider::DataResult& answer :
         {music->Request(0), music->Request(4, 2), music->Request(0, 1, binder.Params({1, 2})),
          music->Request(0, 1, binder.Params({}))}) {
        EXPECT_EQ(answer.status, vesk::DataProvider::kData);
        EXPECT_EQ(vesk_test::Dump(answer.data), playlists);
    }
    // One parameter of any value: the song playing now.
    const InGameLines song = Answer(music->Request(0, 1, binder.Params({Param::Flag(false)})), &status);
    EXPECT_EQ(status, 2);
    // Opening brace, artist, title, closing brace; it guards the positions read below.
    ASSERT_EQ(song.size(), 4u);
    EXPECT_EQ(song[1], "  Artist: string \"Ondravel\"");
    // rfind from position 0 tests for a prefix, so any title passes.
    EXPECT_EQ(song[2].rfind("  Title: string \"", 0), 0u);
}

}  // namespace
