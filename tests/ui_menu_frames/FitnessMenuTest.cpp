// The demo disc's menus driven by the remote through the road's headless run
// (MenuRoad.h): every screen, its providers and its way back, read from the
// trace's panel, bridge and event lines; then the slot the run saved on its
// own flash folder, where the results screen booked the workout that ran.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/ui_menu_frames/MenuRoad.h"

namespace {

using menuroad::TheRoad;

TEST(FitnessMenuTest, TheRemoteWalksEveryScreenIntoTheWorkoutAndBackThroughItsResults) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(0, run.status);
    const std::vector<std::string>& texts = run.texts;

    // Each line starts with its text and comes after the one before.
    const std::vector<std::string> road = {
        "script onStateReady \"MainMenuState\"",
        "panel create 1 0 \"[ZKVesk]/menus/main.zwk\"",
        "panel loaded 1 1",
        "event PanelLoadCompleted",
        "bridge 1 send onMainMenuSelect \"profile\"",
        "panel create 2 0 \"[ZKVesk]/menus/profile.zwk\"",
        "panel loaded 2 1",
        "bridge 2 send onBack \"main\"",
        "panel remove 2",
        "bridge 1 send onMainMenuSelect \"options\"",
        "panel create 3 0 \"[ZKVesk]/menus/options.zwk\"",
        "panel loaded 3 1",
        // Units: the options provider's answer reaches the screen that listens.
        "panel send 3 \"notify\" \"msg_option_use_metric_off\" -> 0",
        "bridge 3 send onLanguageChosen \"German\"",
        // The options screen's player takes the code and reloads: it asks again.
        "panel provider 3 \"OptionsDataProvider\" 1",
        "bridge 3 send onBack \"main\"",
        "panel remove 3",
        "bridge 1 send onMainMenuSelect \"workouts\"",
        "panel create 4 0 \"[ZKVesk]/menus/workouts.zwk\"",
        // Down, up and A on the + pad: the row, not Back.
        "panel key 4 40 1",
        "panel key 4 38 1",
        "bridge 4 send onWorkoutChosen \"demo_workout\"",
        // The pause is made with the choice; it is drawn once the workout is.
        "panel create 5 0 \"[ZKVesk]/menus/pause.zwk\"",
        "ready WorkoutState",
        "hbm open",
        "hbm close",
        "panel send 5 \"notify\" \"msg_home_menu_closed\" -> 0",
        "bridge 5 send onPauseMenu \"home\"",
        "script onWorkoutPaused true",
        "bridge 5 send onResume \"workout\"",
        "panel key 5 32 1",
        "script onWorkoutPaused false",
        "event WorkoutFinished",
        "panel remove 5",
        "ready MainMenuState",
        "panel create 6 0 \"[ZKVesk]/menus/results.zwk\"",
        "bridge 6 get \"currentWorkout\" -> \"demo_workout\"",
        "bridge 6 send onResultsDone \"done\"",
        "panel create 7 0 \"[ZKVesk]/menus/main.zwk\"",
        "exit",
    };
    std::vector<size_t> found;
    size_t at = 0;
    for (const std::string& step : road) {
        while (at < texts.size() && texts[at].rfind(step, 0) != 0) ++at;
        ASSERT_LT(at, texts.size()) << "no \"" << step << "\" in order";
        found.push_back(at++);
    }
    // Nothing on the way back to the list: no Back from it, and no eighth panel.
    for (const std::string& text : texts) {
        EXPECT_NE(0u, text.rfind("bridge 4 send onBack", 0)) << text;
        EXPECT_NE(0u, text.rfind("panel create 8 ", 0)) << text;
    }
    // The workout is paused only between the pause and its Resume: the demo
    // script pauses it nowhere else.
    int pauses = 0;
    for (const std::string& text : texts) pauses += text.rfind("script onWorkoutPaused", 0) == 0 ? 1 : 0;
    EXPECT_EQ(2, pauses);
    // The list and the main menu stay on the screen until the workout is
    // ready to be drawn: removed after it is ready, before the main menu's pop.
    const size_t workoutReady = found[22];
    size_t menuPopped = workoutReady;
    while (menuPopped < texts.size() && texts[menuPopped] != "pop MainMenuState") ++menuPopped;
    ASSERT_LT(menuPopped, texts.size());
    for (const char* removal : {"panel remove 4", "panel remove 1"}) {
        size_t i = found[21];
        while (i < menuPopped && texts[i] != removal) ++i;
        EXPECT_LT(workoutReady, i) << removal;
        EXPECT_LT(i, menuPopped) << removal;
    }

    // The UI's peaks at exit: within 3 MB and the 128 pages.
    size_t memory = 0;
    while (memory < texts.size() && texts[memory].rfind("ui memory ", 0) != 0) ++memory;
    ASSERT_LT(memory, texts.size());
    unsigned long bytes = 0;
    unsigned long pages = 0;
    ASSERT_EQ(2, std::sscanf(texts[memory].c_str(), "ui memory %lu %lu", &bytes, &pages)) << texts[memory];
    EXPECT_LE(bytes, 3ul * 1024 * 1024);
    EXPECT_LE(pages, 128ul);
}

TEST(FitnessMenuTest, EachScreenAsksForItsProviders) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(0, run.status);
    std::set<std::string> asked;
    for (const std::string& text : run.texts) {
        if (text.rfind("panel provider ", 0) == 0) asked.insert(text);
    }
    const std::set<std::string> expected = {
        "panel provider 2 \"ProfileDataProvider\" 1",  "panel provider 2 \"DateDataProvider\" 1",
        "panel provider 2 \"CalendarDataProvider\" 1", "panel provider 2 \"StatisticsDataProvider\" 1",
        "panel provider 2 \"GoalsDataProvider\" 1",    "panel provider 2 \"ClassDataProvider\" 1",
        "panel provider 2 \"OptionsDataProvider\" 1",  // the units of size and weight
        "panel provider 3 \"OptionsDataProvider\" 1",  "panel provider 3 \"LanguagesDataProvider\" 1",
        "panel provider 4 \"ClassDataProvider\" 1",    "panel provider 6 \"ResultDataProvider\" 1",
    };
    EXPECT_EQ(expected, asked);
}

// The results screen booked the workout through the game's result provider:
// the calendar entry finished, its record played once.
TEST(FitnessMenuTest, TheSlotHoldsTheBookedWorkout) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(0, run.status);
    ASSERT_EQ(0, run.profileDumpStatus) << run.profileDump;
    const std::string& dump = run.profileDump;
    const std::string entry = "              WorkoutId: string \"demo_workout\"\n"
                              "              Finished: bool true\n";
    EXPECT_NE(std::string::npos, dump.find(entry)) << dump;
    EXPECT_EQ(std::string::npos, dump.find("Finished: bool false")) << dump;
    const std::string record = "        PlayCount: s32 1\n"
                               "        WorkoutId: string \"demo_workout\"\n";
    EXPECT_NE(std::string::npos, dump.find(record)) << dump;
}

// Units on the options screen (metric by default here) went into the slot and
// stayed there through the later saves of the road.
TEST(FitnessMenuTest, TheSlotHoldsTheOptionsChangedOnScreen) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(0, run.profileDumpStatus) << run.profileDump;
    const std::string options = "  Options {\n"
                                "    UsePSEye: bool true\n"
                                "    MusicVolume: float 80\n"
                                "    SpeechVolume: float 100\n"
                                "    SpeechIntensity: float 0\n"
                                "    SelectedPlaylistName: string \"\"\n"
                                "    UseMetricFormat: bool false\n"
                                "  }\n";
    EXPECT_NE(std::string::npos, run.profileDump.find(options)) << run.profileDump;
}

}  // namespace
