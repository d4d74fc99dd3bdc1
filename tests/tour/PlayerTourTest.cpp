// The player's tour: situations a player meets on the demo disc, each played
// headless by the program for a few hundred frames and judged by what the
// player sees and hears (TourSupport.h): the message read letter by letter,
// the screen shown, a later press answered, the music on its beat.
//
// One table of situations, one check a situation, each naming the road it is
// met on. A road is a run: its input lines (from start-up; to the main menu,
// ready at frame 516; or into a workout, running from frame 623), the frames
// played, the console language, the flash folder and a changed disc file. A
// road is one test, judging every situation met on it. Run one road:
//     build/release/bin/test_tour --gtest_filter='*/StartUpRetry'
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/tour/TourRun.h"
#include "tests/tour/TourSupport.h"
#include "tests/tour/TourTexts.h"

namespace {

using tour::DiscChange;
using tour::DiscText;
using tour::Flash;
using tour::Played;

// ------------------------------------------------------------------ roads

// A press held six frames; without a point the pointer rests in the stage's
// bottom right corner, off every text the checks read.
std::string Press(int frame, const char* button, double x = 0.95, double y = 0.7) {
    char lines[160];
    std::snprintf(lines, sizeof lines, "%d 0 none %.4f %.4f\n%d 0 %s %.4f %.4f\n%d 0 none %.4f %.4f\n", frame - 10, x, y,
                  frame, button, x, y, frame + 6, x, y);
    return lines;
}

// The start-up's skip presses, A every half second up to `last`: the first
// screen waits for one; with all to 510 the main menu is ready at frame 516.
std::string Skips(int last) {
    std::string lines;
    for (int f = 30; f <= last; f += 30) lines += std::to_string(f) + " 0 a\n" + std::to_string(f + 1) + " 0 none\n";
    return lines;
}
std::string ToMenu() { return Skips(510); }

// Menu points on the pointer's scale: ((x - 427) / 427, 0.75 (y - 240) / 240).
constexpr double kWorkoutsX = -0.6253, kWorkoutsY = -0.1875;  // main menu (160, 180)
constexpr double kOptionsX = -0.6253, kOptionsY = 0.375;      // main menu (160, 360)
constexpr double kRowX = -0.2506, kRowY = -0.1875;            // the list's first row (320, 180)
constexpr double kUnitsX = -0.6721, kUnitsY = 0.06875;        // the options' Units (140, 262)
constexpr double kOkX = 0.0, kOkY = 0.1875;                   // the dialog's OK (427, 300)
constexpr double kBackBoxX = -0.5, kMenuBoxX = 0.0, kResetBoxX = 0.5;  // the HOME Menu's boxes

// The main menu's workouts at 570, the list's row at 620: the workout runs from 623.
std::string ToWorkout() { return ToMenu() + Press(570, "a", kWorkoutsX, kWorkoutsY) + Press(620, "a", kRowX, kRowY); }

// A press on the main menu's workouts, answered by the menus.
std::string Workouts(int frame) { return Press(frame, "a", kWorkoutsX, kWorkoutsY); }
constexpr const char* kWorkoutsAnswered = "onMainMenuSelect \"workouts\"";

// -------------------------------------------------------------- the texts

// The disc-error screen's messages as the console's languages give them.
const char* const kReadEn = "The disc could not be read. Refer to the Wii Operations Manual for details.";
const char* const kInsertEn = "Please insert the Kelvarine \x96 Brantel disc.";
const char* const kFatalEn =
    "An error has occurred. Press the EJECT Button, remove the disc, and turn off the power to the console. Please "
    "read the Wii Operations Manual for further instructions.";
const char* const kReadDe =
    "Diese Disc kann nicht gelesen werden. Bitte lies die Wii-Bedienungsanleitung, um weitere Informationen zu "
    "erhalten.";
const char* const kReadFr =
    "Impossible de lire le disque. Veuillez vous r\xE9"
    "f\xE9rer au mode d'emploi Wii pour plus de d\xE9tails.";
const char* const kReadEs =
    "No se puede leer el disco. Consulta el manual de instrucciones de la consola Wii para obtener m\xE1s "
    "informaci\xF3n.";
const char* const kReadIt =
    "Impossibile leggere il disco. Per maggiori informazioni, consulta il manuale di istruzioni della console Wii.";

// ------------------------------------------------------------- the checks

using Check = std::function<void(const Played&, int language)>;

// The first frame after `from` whose trace holds `then`, or a failure naming it.
void ExpectFollows(const Played& p, const char* then, int from) {
    if (then == nullptr) return;
    EXPECT_GE(p.trace.First(then, from), from) << "nothing answered with \"" << then << "\" after frame " << from
                                              << "; the trace from there:\n"
                                              << p.trace.Excerpt(from, from + 400);
}

// The disc-error screen at `frame` reads `text` letter by letter in the ROM
// font; after the error ends the game goes on to `then`.
Check DiscMessage(int frame, const char* text, const char* then) {
    return [=](const Played& p, int) {
        const tour::Picture picture = p.At(frame);
        ASSERT_FALSE(picture.Empty()) << "no frame " << frame;
        const tour::GlyphFont font = tour::RomFontGlyphs();
        const tour::TextReader reader(font, 1.0, 1.0);
        EXPECT_EQ(tour::TextReader::Squeeze(text),
                  reader.Text(picture, {0, 0, int(picture.width), int(picture.height)}))
            << "frame " << frame;
        const int resolved = p.trace.First("dvd-resolved", frame);
        if (then != nullptr) {
            ASSERT_GE(resolved, frame) << "the disc error never ended";
            ExpectFollows(p, then, resolved);
        }
    };
}

// The menus show, in the stage box (x, y, w, h) at `frame`, the text of `key`
// in the console language, drawn at font size `size`, read letter by letter
// with at most one letter in eight misread (the menus' small, smoothed
// glyphs; a raw key drawn instead misreads all of it), and nearer that text
// than the English one where the language has its own; then `then` answers a
// later press.
Check Shows(int frame, double x, double y, double w, double h, int size, const char* key, const char* then) {
    return [=](const Played& p, int language) {
        const std::string want = tour::TextReader::Squeeze(tour::ReadableText(DiscText(key, language)));
        const std::string english = tour::TextReader::Squeeze(tour::ReadableText(DiscText(key, 1)));
        ASSERT_FALSE(want.empty()) << "the texts have no line " << key;
        const tour::Picture picture = p.At(frame);
        ASSERT_FALSE(picture.Empty()) << "no frame " << frame;
        const tour::GlyphFont font = tour::MenuFontGlyphs(tour::DemoDisc() / "wii/UI/menus/ui_font.png");
        const double scale = size / 16.0;
        const tour::TextReader reader(tour::Subset(font, want + english), scale * tour::kStageX, scale * tour::kStageY);
        const std::string seen = reader.Text(picture, tour::StageBox(x, y, w, h));
        const size_t misread = tour::MisreadLetters(want, seen);
        EXPECT_LE(misread * 8, want.size())
            << "frame " << frame << " reads \"" << seen << "\", not \"" << want << "\" (" << key << ")";
        if (english != want) {
            EXPECT_LT(misread, tour::MisreadLetters(english, seen)) << "frame " << frame << " reads \"" << seen
                                                              << "\": English, not \"" << want << "\" (" << key << ")";
        }
        ExpectFollows(p, then, frame);
    };
}

// A storage or controller message in the menus' modal dialog.
Check Message(int frame, const char* key, const char* then) { return Shows(frame, 235, 140, 385, 132, 16, key, then); }
// The workout's pause panel, by its title.
// (The box's middle: the workout's pointer rests at its left.)
Check PauseShown(int frame, const char* then) { return Shows(frame, 341, 140, 172, 60, 24, "Pause_title", then); }

// The beats the game sent and the songs it started, from the trace.
std::vector<int> Beats(const Played& p, int from, int to) { return p.trace.Frames("\"msg_new_beat\"", from, to); }
std::vector<int> SongStarts(const Played& p, int from, int to) {
    return p.trace.Frames("\"msg_song_changed\"", from, to);
}

// The music is heard from `from` to `to`, each bar click of its songs within
// two frames (33 ms; the beats are sent a frame at a time) of a beat the game
// sent or of a song's start, no two clicks closer than a beat, and the beats
// go on to the end.
Check OnTheBeat(int from, int to) {
    return [=](const Played& p, int) {
        ASSERT_FALSE(p.sound.Empty()) << "no sound recorded";
        ASSERT_GE(p.sound.Frames(), double(to)) << "the recording ends early";
        EXPECT_LE(p.sound.LongestQuiet(from, to, -60.0), 18.0) << "silent for more than 0.3 s";
        std::vector<int> marks = Beats(p, from - 30, to + 30);
        const std::vector<int> songs = SongStarts(p, from - 30, to + 30);
        marks.insert(marks.end(), songs.begin(), songs.end());
        // The songs click on each bar with a 2 kHz burst.
        const std::vector<double> clicks = p.sound.Clicks(from, to, 2000.0);
        EXPECT_FALSE(clicks.empty()) << "no bar click heard";
        for (size_t i = 0; i < clicks.size(); ++i) {
            double nearest = 1e9;
            for (int m : marks) nearest = std::min(nearest, std::abs(clicks[i] - m));
            EXPECT_LE(nearest, 2.0) << "a bar click at frame " << clicks[i] << " is " << nearest * 1000 / 60
                                    << " ms from the nearest beat";
            if (i > 0) {
                EXPECT_GE(clicks[i] - clicks[i - 1], 30.0) << "two clicks at " << clicks[i - 1] << " and " << clicks[i];
            }
        }
        EXPECT_FALSE(Beats(p, to - 40, to).empty()) << "the beats stopped before frame " << to;
    };
}

// The music is heard from `from` to `to` (the pause menu keeps it playing).
Check Heard(int from, int to) {
    return [=](const Played& p, int) {
        ASSERT_GE(p.sound.Frames(), double(to)) << "the recording ends early";
        EXPECT_LE(p.sound.LongestQuiet(from, to, -60.0), 18.0) << "silent for more than 0.3 s";
    };
}

// From `from` to `to` the sound is never switched on or off: where it enters
// or leaves silence it steps by no more than 256 (-42 dBFS; a cut or a song
// started at full level steps by its level, thousands; a ramp of a few
// milliseconds by tens).
Check NoJump(int from, int to) {
    return [=](const Played& p, int) {
        ASSERT_GE(p.sound.Frames(), double(to)) << "the recording ends early";
        const auto [step, at] = p.sound.LargestSilenceEdge(from, to);
        EXPECT_LE(step, 256) << "a step of " << step << " into or out of silence at frame " << at;
    };
}

// From `from` to `to` one song starts, on the first bar after the resume at
// `resume` (a resume starts the next song; nothing else does).
Check OneSongAtTheResume(int from, int to, int resume) {
    return [=](const Played& p, int) {
        const std::vector<int> starts = SongStarts(p, from, to);
        std::string seen;
        for (int f : starts) seen += " " + std::to_string(f);
        ASSERT_EQ(1u, starts.size()) << "songs started at" << seen;
        EXPECT_GE(starts[0], resume) << "songs started at" << seen;
        EXPECT_LE(starts[0], resume + 125) << "songs started at" << seen;
    };
}

// The run ends with `status`, its trace holding `then` and its standard error `err`.
Check Ends(int status, const char* then, const char* err = nullptr) {
    return [=](const Played& p, int) {
        EXPECT_EQ(status, p.status) << p.err;
        if (then != nullptr) {
            EXPECT_TRUE(p.trace.Has(then)) << "no \"" << then << "\" in the trace";
        }
        if (err != nullptr) {
            EXPECT_NE(std::string::npos, p.err.find(err)) << "stderr: " << p.err;
        }
    };
}

// The HOME Menu opened at `open` and closed at `close`; the press that closed
// it is the HOME Menu's (nothing reaches the menus' movies then), and a later
// press gets `then`.
Check HomeClosed(int open, int close, const char* then) {
    return [=](const Played& p, int) {
        EXPECT_EQ(open, p.trace.First("hbm open", open - 2)) << p.trace.Excerpt(open - 2, close + 10);
        const int closed = p.trace.First("hbm close", open);
        EXPECT_NEAR(close, closed, 2) << p.trace.Excerpt(open - 2, close + 10);
        EXPECT_FALSE(p.trace.Has("bridge", closed, closed + 8)) << p.trace.Excerpt(closed, closed + 8);
        ExpectFollows(p, then, closed + 8);
    };
}

// A file the player cannot go on without: the run does not wait silently. A
// line on standard error names the file, and either the run ends with the
// fatal status or the screen still shows something at `frame`.
Check NamesTheFile(const char* name, int frame) {
    return [=](const Played& p, int) {
        EXPECT_NE(std::string::npos, p.err.find(name)) << "nothing names " << name << "; stderr: " << p.err;
        if (p.status == 226) return;
        EXPECT_EQ(0, p.status) << p.err;
        const tour::Picture picture = p.At(frame);
        ASSERT_FALSE(picture.Empty()) << "no frame " << frame;
        EXPECT_GT(picture.LitShare(), 0.02) << "a black screen at " << frame;
    };
}

// The trace holds each of `texts`, in order, from `from` on.
Check Follows(int from, std::vector<const char*> texts) {
    return [=](const Played& p, int) {
        int at = from;
        for (const char* t : texts) {
            const int found = p.trace.First(t, at);
            ASSERT_GE(found, at) << "no \"" << t << "\" after frame " << at << "; the trace from there:\n"
                                 << p.trace.Excerpt(at, at + 300);
            at = found;
        }
    };
}

// A menu button sounds: in the tenth of a second from the frame the trace
// shows `call` (after `from`), the tone of `hz` is heard (above -50 dBFS) and
// stands 12 dB above its level in the tenth of a second before.
Check Sounds(int from, const char* call, double hz) {
    return [=](const Played& p, int) {
        const int at = p.trace.First(call, from);
        ASSERT_GE(at, from) << "no \"" << call << "\" after frame " << from;
        const double before = p.sound.ToneLevel(at - 7, at - 1, hz), after = p.sound.ToneLevel(at, at + 6, hz);
        EXPECT_GT(after, std::max(before + 12.0, -50.0))
            << hz << " Hz at frame " << at << ": " << after << " dBFS, before it " << before;
    };
}

// The trace holds no `text` from `from` on.
Check Never(int from, const char* text) {
    return [=](const Played& p, int) {
        EXPECT_EQ(-1, p.trace.First(text, from)) << p.trace.Excerpt(from, from + 300);
    };
}

// -------------------------------------------------------------- the table

// What is played: the input lines, the frames, the console language (1
// English, 2 German, 3 French, 4 Spanish, 5 Italian), the flash folder and
// the disc. Several situations may be judged on one road.
struct Road {
    const char* name;
    int language;
    std::string input;
    int frames;
    Flash flash = Flash::Fresh;
    DiscChange disc = {};
};

std::string Line(const std::string& text) { return text + "\n"; }
std::string Home(int frame) { return Line(std::to_string(frame) + " 0 home") + Line(std::to_string(frame + 1) + " 0 none"); }
std::string Button(int frame, const char* button) {
    return Line(std::to_string(frame) + " 0 " + button) + Line(std::to_string(frame + 1) + " 0 none");
}

const std::vector<Road>& Roads() {
    static const std::vector<Road> roads = {
        // Start-up: the first screen waits for A.
        {"StartUpRetry", 1, Line("100 disc retry 20") + Skips(240), 250},
        {"StartUpNoDisk", 1, Line("100 disc nodisk 20") + Skips(240), 250},
        {"StartUpWrong", 1, Line("100 disc wrong 20") + Skips(240), 250},
        {"StartUpFatal", 1, Line("100 disc fatal 400") + Line("160 power"), 200},
        {"StartUpResetInAnError", 1, Line("100 disc retry 200") + Line("130 reset"), 300},
        {"StartUpGerman", 2, Line("100 disc retry 20"), 120},
        {"StartUpFrench", 3, Line("100 disc retry 20"), 120},
        {"StartUpSpanish", 4, Line("100 disc retry 20"), 120},
        {"StartUpItalian", 5, Line("100 disc retry 20"), 120},
        // The menus: the main menu from frame 516.
        {"MenusGerman", 2, ToMenu(), 600},
        {"MenusRetry", 1, ToMenu() + Line("640 disc retry 30") + Workouts(760), 810},
        {"MenusNoDiskThenReset", 1, ToMenu() + Line("600 disc nodisk 30") + Workouts(720) + Line("740 reset"), 800},
        {"MenusFatal", 1, ToMenu() + Line("600 disc fatal 400") + Line("660 power"), 700},
        // The HOME Menu closed by HOME, by B, by its first box, then its console's menu box.
        {"MenusHome", 1, ToMenu() + Home(640) + Home(680) + Home(700) + Button(740, "b") + Home(760) +
             Press(800, "a", kBackBoxX, 0) + Workouts(840) + Home(860) + Press(900, "a", kMenuBoxX, 0), 940},
        {"MenusHomeReset", 1, ToMenu() + Home(600) + Press(640, "a", kResetBoxX, 0), 700},
        {"MenusRemotesLost", 1, ToMenu() + Line("600 0 none dev=253") + Line("600 1 none dev=253") +
             Line("680 0 none dev=0") + Press(700, "a", kOkX, kOkY) + Workouts(760), 780},
        {"MenusSaveCut", 1, ToMenu() + Press(600, "a", kOkX, kOkY) + Workouts(660), 680, Flash::Cut},
        {"MenusSaveDamaged", 1, ToMenu() + Press(600, "a", kOkX, kOkY) + Workouts(660), 680, Flash::Damaged},
        {"MenusSaveUnwritable", 1, ToMenu() + Press(570, "a", kOptionsX, kOptionsY) +
             Press(630, "a", kUnitsX, kUnitsY) + Press(720, "a", kOkX, kOkY), 740, Flash::Unwritable},
        {"MenusCameraPlugged", 1, ToMenu() + Line("600 camera attach 0") + Workouts(680), 700},
        // A workout: running from frame 623.
        {"WorkoutLoadingRetry", 1, ToMenu() + Press(570, "a", kWorkoutsX, kWorkoutsY) + Press(620, "a", kRowX, kRowY) +
             Line("621 disc retry 30"), 780},
        {"WorkoutRetry", 1, ToWorkout() + Line("700 disc retry 40") + Press(800, "a"), 1060},
        // Plus, or a disc error, in the frame the workout becomes ready (622),
        // before its first frame is drawn.
        {"WorkoutPlusAsItBecomesReady", 1, ToWorkout() + Button(622, "plus"), 660},
        {"WorkoutRetryAsItBecomesReady", 1, ToWorkout() + Line("622 disc retry 10"), 700},
        {"WorkoutNoDisk", 1, ToWorkout() + Line("700 disc nodisk 40"), 720},
        {"WorkoutHome", 1, ToWorkout() + Home(700) + Button(740, "b") + Press(800, "a"), 1010},
        {"WorkoutHomeOverThePause", 1, ToWorkout() + Button(700, "plus") + Home(730) + Home(760) + Press(800, "a"), 1010},
        {"WorkoutPauseThenPower", 1, ToWorkout() + Button(700, "plus") + Press(800, "a") + Line("1000 power"), 1010},
        {"WorkoutRemoteLostThenReset", 1, ToWorkout() + Line("700 0 none dev=253") + Line("760 0 none dev=0") +
             Press(800, "a") + Line("820 reset"), 840},
        {"WorkoutCameraUnplugged", 1, Line("0 camera attach 0") + ToWorkout() + Line("700 camera unplug 0"), 780},
        // Changed disc files.
        {"MainMovieCut", 1, ToMenu(), 640, Flash::Fresh, {"wii/UI/menus/main.zwk", 200, 0}},
        {"WorkoutsMovieCut", 1, ToMenu() + Workouts(570), 640, Flash::Fresh, {"wii/UI/menus/workouts.zwk", -2, 0}},
        {"DefinitionsCutInHalf", 1, ToMenu(), 600, Flash::Fresh, {"datafiles/definitions.dat", -2, 0}},
        {"PauseMovieGarbled", 1, ToWorkout(), 700, Flash::Fresh, {"wii/UI/menus/pause.zwk", -1, 60}},
        // The resume at 760 starts the garbled song: its stream fails as a disc
        // error would, the workout pauses, and the player resumes again at 830.
        {"SongGarbled", 1, ToWorkout() + Button(700, "plus") + Press(760, "a") + Press(830, "a"), 1060, Flash::Fresh,
         {"wii/Sound/SOUNDBANKS/song0.VORNA", -1, 60}},
    };
    return roads;
}

// One situation a row: the road it is met on and the check it must pass.
struct Situation {
    const char* name;
    const char* road;
    Check check;
};

const std::vector<Situation>& Situations() {
    static const std::vector<Situation> rows = {
        // Each disc-error kind: the message legible, then the game goes on.
        {"DiscRetryAtStartUp", "StartUpRetry", DiscMessage(110, kReadEn, "create InstallerState")},
        {"DiscNoDiskAtStartUp", "StartUpNoDisk", DiscMessage(110, kInsertEn, "create InstallerState")},
        {"DiscWrongAtStartUp", "StartUpWrong", DiscMessage(110, kInsertEn, "create InstallerState")},
        {"DiscFatalAtStartUp", "StartUpFatal", DiscMessage(150, kFatalEn, nullptr)},
        {"DiscFatalEndsAtPower", "StartUpFatal", Ends(0, "osexit shutdown")},
        {"DiscRetryInTheMenus", "MenusRetry", DiscMessage(650, kReadEn, kWorkoutsAnswered)},
        {"DiscNoDiskInTheMenus", "MenusNoDiskThenReset", DiscMessage(610, kInsertEn, kWorkoutsAnswered)},
        {"DiscFatalInTheMenus", "MenusFatal", DiscMessage(650, kFatalEn, nullptr)},
        {"DiscRetryWhileAWorkoutLoads", "WorkoutLoadingRetry", DiscMessage(630, kReadEn, "\"msg_new_beat\"")},
        {"DiscRetryInAWorkout", "WorkoutRetry", DiscMessage(710, kReadEn, nullptr)},
        {"DiscNoDiskInAWorkout", "WorkoutNoDisk", DiscMessage(710, kInsertEn, nullptr)},
        // After a disc error: the pause over the workout, the music on its beat, no jump in the sound.
        {"DiscErrorInAWorkoutEndsInThePause", "WorkoutRetry", PauseShown(785, "onResume")},
        {"DiscErrorInAWorkoutKeepsTheBeat", "WorkoutRetry", OnTheBeat(805, 1050)},
        {"DiscErrorInTheMenusRampsTheMusicBack", "MenusRetry", NoJump(635, 800)},
        // Each language's disc message; the console's German in the menus.
        {"DiscRetryInGerman", "StartUpGerman", DiscMessage(110, kReadDe, nullptr)},
        {"DiscRetryInFrench", "StartUpFrench", DiscMessage(110, kReadFr, nullptr)},
        {"DiscRetryInSpanish", "StartUpSpanish", DiscMessage(110, kReadEs, nullptr)},
        {"DiscRetryInItalian", "StartUpItalian", DiscMessage(110, kReadIt, nullptr)},
        {"MainMenuInGerman", "MenusGerman", Shows(590, 16, 10, 822, 60, 24, "MainMenu_title", nullptr)},
        // The HOME Menu: each way to close it, each box, the sound around it.
        {"HomeClosedByHome", "MenusHome", HomeClosed(640, 680, "hbm open")},
        {"HomeClosedByB", "MenusHome", HomeClosed(700, 740, "hbm open")},
        {"HomeClosedByTheBackBox", "MenusHome", HomeClosed(760, 800, kWorkoutsAnswered)},
        {"HomeTheConsolesMenuBox", "MenusHome", Ends(4, "osexit menu")},
        {"HomeTheResetBox", "MenusHomeReset", Ends(3, "osexit restart")},
        {"HomeInTheMenusRampsTheSound", "MenusHome", NoJump(635, 755)},
        {"HomeInAWorkoutShowsThePause", "WorkoutHome", PauseShown(780, "onResume")},
        {"HomeInAWorkoutStartsASongOnlyAtTheResume", "WorkoutHome", OneSongAtTheResume(640, 1000, 800)},
        {"HomeInAWorkoutKeepsTheBeat", "WorkoutHome", OnTheBeat(805, 1000)},
        {"HomeOverThePauseKeepsTheBeat", "WorkoutHomeOverThePause", OnTheBeat(805, 1000)},
        // Reset and power.
        {"ResetInAnError", "StartUpResetInAnError", Ends(3, "osexit restart")},
        {"ResetInTheMenus", "MenusNoDiskThenReset", Ends(3, "osexit restart")},
        {"ResetInAWorkout", "WorkoutRemoteLostThenReset", Ends(3, "osexit restart")},
        {"PowerInAWorkout", "WorkoutPauseThenPower", Ends(0, "osexit shutdown")},
        // Remotes lost and found.
        {"RemotesLostInTheMenus", "MenusRemotesLost", Message(660, "cont_10", kWorkoutsAnswered)},
        {"RemoteLostInAWorkoutPausesIt", "WorkoutRemoteLostThenReset", PauseShown(780, "onResume")},
        // Saves cut, damaged and unwritable.
        {"SaveCut", "MenusSaveCut", Message(560, "nand_07", kWorkoutsAnswered)},
        {"SaveDamaged", "MenusSaveDamaged", Message(560, "nand_07", kWorkoutsAnswered)},
        {"SaveUnwritable", "MenusSaveUnwritable", Message(690, "nand_12", "onDialogClose")},
        // Pause and resume.
        {"PauseShowsItsMenu", "WorkoutPauseThenPower", PauseShown(730, "onResume")},
        {"PauseKeepsTheMusicPlaying", "WorkoutPauseThenPower", Heard(705, 795)},
        // What opens the pause before the workout is drawn opens it, and stops
        // the workout, once it is.
        {"PlusAsTheWorkoutBecomesReadyShowsThePause", "WorkoutPlusAsItBecomesReady", PauseShown(640, nullptr)},
        {"PlusAsTheWorkoutBecomesReadyStopsIt", "WorkoutPlusAsItBecomesReady",
         Follows(620, {"onPauseMenu \"button\"", "onWorkoutPaused true"})},
        {"DiscErrorAsTheWorkoutBecomesReadyShowsThePause", "WorkoutRetryAsItBecomesReady", PauseShown(690, nullptr)},
        {"DiscErrorAsTheWorkoutBecomesReadyStopsIt", "WorkoutRetryAsItBecomesReady",
         Follows(650, {"dvd-resolved", "onPauseMenu \"disc\"", "onWorkoutPaused true"})},
        {"ResumeKeepsTheBeat", "WorkoutPauseThenPower", OnTheBeat(805, 995)},
        // The camera.
        // The search looks for the camera in the first five seconds only: one
        // plugged in at start-up is found and its picture opened in the
        // workout; one plugged in later is not, and the menus go on.
        {"CameraFoundAtStartUp", "WorkoutCameraUnplugged", Follows(0, {"camera found 0", "camera open"})},
        {"CameraPluggedLaterIsNotSearchedFor", "MenusCameraPlugged", Never(600, "camera found")},
        {"CameraPluggedLaterTheMenusGoOn", "MenusCameraPlugged", Follows(600, {kWorkoutsAnswered})},
        // The menus' buttons sound (the select blip at 1,500 Hz).
        {"AButtonSounds", "MenusCameraPlugged", Sounds(600, kWorkoutsAnswered, 1500.0)},
        {"CameraUnpluggedInAWorkout", "WorkoutCameraUnplugged", Follows(700, {"camera lost", "\"msg_new_beat\""})},
        // Changed disc files: never a silent wait.
        {"MainMenuMovieCut", "MainMovieCut", NamesTheFile("main.zwk", 630)},
        {"WorkoutsMovieCut", "WorkoutsMovieCut", NamesTheFile("workouts.zwk", 630)},
        {"DefinitionsCutInHalf", "DefinitionsCutInHalf", Ends(226, nullptr, "definitions.dat")},
        {"PauseMovieGarbled", "PauseMovieGarbled", NamesTheFile("pause.zwk", 690)},
        {"SongGarbledResumeGoesOn", "SongGarbled", OnTheBeat(840, 1050)},
    };
    return rows;
}

class PlayerTour : public ::testing::TestWithParam<size_t> {
protected:
    void TearDown() override {
        // HALC_TOUR_KEEP=DIR keeps each road's folder (input, trace, frames,
        // sound, flash) as DIR/ROAD for a look; else its tens of megabytes of
        // pictures go with it.
        std::error_code ignored;
        if (folder.empty()) return;
        if (const char* keep = std::getenv("HALC_TOUR_KEEP")) {
            const std::filesystem::path to = std::filesystem::path(keep) / Roads()[GetParam()].name;
            std::filesystem::remove_all(to, ignored);
            std::filesystem::create_directories(to.parent_path(), ignored);
            std::filesystem::rename(folder, to, ignored);
            if (ignored) std::filesystem::copy(folder, to, std::filesystem::copy_options::recursive, ignored);
        }
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

// Plays one road and judges every situation met on it.
TEST_P(PlayerTour, Road) {
    const Road& road = Roads()[GetParam()];
    const Played p = tour::Play(road.name, road.input, road.frames, road.language, road.flash, road.disc);
    folder = p.folder;
    ASSERT_FALSE(p.trace.lines.empty()) << "no trace; status " << p.status << "; stderr: " << p.err.substr(0, 600);
    int judged = 0;
    for (const Situation& s : Situations()) {
        if (std::string(s.road) != road.name) continue;
        SCOPED_TRACE(std::string("situation ") + s.name + " (status " + std::to_string(p.status) +
                     "; stderr: " + p.err.substr(0, 300) + ")");
        s.check(p, road.language);
        ++judged;
    }
    EXPECT_GT(judged, 0) << "no situation is met on this road";
}

INSTANTIATE_TEST_SUITE_P(Roads, PlayerTour, ::testing::Range<size_t>(0, Roads().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(Roads()[info.param].name); });

// Every situation names a road that is played.
TEST(PlayerTourTable, EverySituationsRoadIsPlayed) {
    for (const Situation& s : Situations()) {
        bool found = false;
        for (const Road& r : Roads()) found = found || std::string(s.road) == r.name;
        EXPECT_TRUE(found) << s.name << " names " << s.road;
    }
}

}  // namespace
