// The menu pages as a player works them, from short headless runs: A presses
// what the pointer is on and the + pad's marker only with the pointer off the
// screen; B goes back from every page that has a way back; the options' note
// shows only the notes of its own settings; the options change the music,
// the speech and the camera, heard, seen and kept after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/tour/TourRun.h"

namespace menupages {

// Remote aims of the menus' buttons: a pixel (px, py) of the 854 x 480 stage
// is at ((px - 427) / 427, 0.75 (py - 240) / 240).
constexpr double kWorkoutsX = -0.6253, kWorkoutsY = -0.1875;  // main menu (160, 180)
constexpr double kProfileX = -0.6253, kProfileY = 0.09375;    // main menu (160, 270)
constexpr double kOptionsX = -0.6253, kOptionsY = 0.375;      // main menu (160, 360)
constexpr double kListBackX = -0.6253, kListBackY = 0.5312;   // the list's Back (160, 410)
constexpr double kEmptyX = 0.6, kEmptyY = 0.0;                 // nothing on any page (683, 240)
constexpr double kOffX = 1.2, kOffY = 0.0;                     // beyond the screen's right edge
constexpr double kMusicDownX = -0.2037, kMusicDownY = -0.3656; // the options' music "-" (340, 124)
constexpr double kMusicUpX = -0.0820, kMusicUpY = -0.3656;     // music "+" (392, 124)
constexpr double kSpeechDownX = -0.2037, kSpeechDownY = -0.2219; // speech "-" (340, 169)
constexpr double kCameraX = -0.6721, kCameraY = -0.0750;      // Camera (140, 216)
constexpr double kUnitsX = -0.6721, kUnitsY = 0.06875;        // Units (140, 262)

// Start-up: A every 30 frames until 510; the main menu is ready at 516.
std::string StartUp() {
    std::string in;
    for (int f = 30; f <= 510; f += 30) in += std::to_string(f) + " 0 a\n" + std::to_string(f + 1) + " 0 none\n";
    return in;
}

std::string At(double x, double y) { return " " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

// `buttons` pressed at `frame` with the pointer at (x, y) from ten frames
// before, held six frames (a panel sees the pointer's press from its second
// held update).
std::string Press(int frame, const char* buttons, double x, double y) {
    return std::to_string(frame - 10) + " 0 none" + At(x, y) + std::to_string(frame) + " 0 " + buttons + At(x, y) +
           std::to_string(frame + 6) + " 0 none" + At(x, y);
}

tour::Played Play(const std::string& name, const std::string& input, int frames, int language = 1,
                  const std::filesystem::path& nandFrom = {}) {
    if (nandFrom.empty()) return tour::Play(name, input, frames, language, tour::Flash::Fresh, {});
    // A restart: the flash folder a run left, copied in before the run.
    const std::filesystem::path folder = tooltest::WorkFolder("tour_" + name);
    std::filesystem::create_directories(folder / "nand");
    std::filesystem::copy(nandFrom, folder / "nand", std::filesystem::copy_options::recursive |
                                                         std::filesystem::copy_options::overwrite_existing);
    return tour::Play(name, input, frames, language, tour::Flash::Fresh, {});
}

// The text the menus drew at size 16 in the stage box (x, y, w, h).
std::string TextAt(const tour::Played& p, int frame, double x, double y, double w, double h) {
    const tour::Picture picture = p.At(frame);
    if (picture.Empty()) return "<no frame " + std::to_string(frame) + ">";
    const tour::GlyphFont font = tour::MenuFontGlyphs(tour::DemoDisc() / "wii/UI/menus/ui_font.png");
    const tour::TextReader reader(tour::Subset(font, ""), tour::kStageX, tour::kStageY);  // English: ASCII
    return reader.Text(picture, tour::StageBox(x, y, w, h));
}

// Letters to change to make `seen` of `want` (the reader misreads about one
// letter in eight of the menus' small, smoothed glyphs).
size_t Misread(const std::string& want, const std::string& seen) {
    std::vector<size_t> row(seen.size() + 1);
    for (size_t j = 0; j <= seen.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= want.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= seen.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (want[i - 1] == seen[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[seen.size()];
}
#define EXPECT_READS(want, seen)                                                       \
    do {                                                                              \
        const std::string w_ = (want), s_ = (seen);                                   \
        EXPECT_LE(Misread(w_, s_) * 8, w_.size()) << "reads \"" << s_ << "\", not \"" << w_ << "\""; \
    } while (0)

// The main menu's badge (magenta, at (714, 320)) is on the screen: the main
// menu is, not a page of it.
bool MainMenuShown(const tour::Played& p, int frame) {
    const tour::Picture picture = p.At(frame);
    if (picture.Empty()) return false;
    const tour::Box b = tour::StageBox(714, 320, 1, 1);
    const size_t i = (size_t(b.y0) * picture.width + size_t(b.x0)) * 3;
    return picture.rgb[i] > 150 && picture.rgb[i + 1] < 80 && picture.rgb[i + 2] > 100;
}

TEST(MenuPagesTest, APressesWhatThePointerIsOnAndBGoesBackFromEveryPage) {
    std::string in = StartUp();
    in += Press(570, "a", kWorkoutsX, kWorkoutsY);
    in += Press(620, "a", kListBackX, kListBackY);  // A on Back: Back
    in += Press(680, "a", kWorkoutsX, kWorkoutsY);
    in += Press(740, "a", kEmptyX, kEmptyY);         // A beside every button: nothing
    in += Press(770, "b", kEmptyX, kEmptyY);         // B: back
    in += Press(830, "a", kProfileX, kProfileY);
    in += Press(890, "b", kEmptyX, kEmptyY);
    in += Press(950, "a", kOptionsX, kOptionsY);
    in += Press(1010, "b", kEmptyX, kEmptyY);
    in += Press(1070, "a", kWorkoutsX, kWorkoutsY);
    in += Press(1130, "a", kOffX, kOffY);            // the pointer off the screen: the marked row
    const tour::Played p = Play("pages_a_b", in, 1150);
    ASSERT_EQ(0, p.status) << p.err;
    // A and B act as their press begins.
    EXPECT_EQ((std::vector<int>{620, 770, 890, 1010}), p.trace.Frames("send onBack \"main\"", 0, 1150));
    EXPECT_EQ((std::vector<int>{1130}), p.trace.Frames("send onWorkoutChosen \"demo_workout\"", 0, 1150));
    // The list, the profile and the options before B; the main menu after.
    for (int pressed : {770, 890, 1010}) {
        EXPECT_FALSE(MainMenuShown(p, pressed - 2)) << "before B at " << pressed;
        EXPECT_TRUE(MainMenuShown(p, pressed + 20)) << "after B at " << pressed;
    }
    EXPECT_TRUE(MainMenuShown(p, 650)) << "after A on Back";
    EXPECT_FALSE(MainMenuShown(p, 760)) << "A beside the buttons leaves the list";
}

// The options page shows the notes of its settings and no other of the
// game's notes to every screen (the HOME Menu's closing, a disc error's end).
TEST(MenuPagesTest, TheOptionsNoteShowsOnlyTheNotesOfItsSettings) {
    std::string in = StartUp();
    in += Press(570, "a", kOptionsX, kOptionsY);
    in += "620 0 home\n621 0 none\n660 0 b\n661 0 none\n";  // the HOME Menu over the options
    in += "700 disc nodisk 20\n";                            // and a disc error
    in += Press(800, "a", kUnitsX, kUnitsY);
    const tour::Played p = Play("options_note", in, 840);
    ASSERT_EQ(0, p.status) << p.err;
    ASSERT_FALSE(p.trace.Frames("\"notify\" \"msg_home_menu_closed\"", 600, 700).empty());
    const std::string beforeUnits = TextAt(p, 795, 40, 304, 774, 28);
    EXPECT_EQ("", beforeUnits);
    EXPECT_READS("Now in feet and pounds", TextAt(p, 830, 40, 304, 774, 28));
}

// Music, speech and camera change on the options page: the music's level at
// once, the trainer's sample at the speech's level, the labels, and the
// stored options, which the next start-up takes (the music quieter from the
// first menu on, the camera off in the workout).
TEST(MenuPagesTest, TheOptionsChangeMusicSpeechAndCameraAndKeepThemAfterARestart) {
    std::string in = StartUp();
    in += Press(570, "a", kOptionsX, kOptionsY);
    for (int f : {620, 640, 660}) in += Press(f, "a", kMusicDownX, kMusicDownY);  // 80 to 50
    // 100 to 50 (the sample of the first press plays on through the others).
    for (int f : {700, 712, 724, 736, 748}) in += Press(f, "a", kSpeechDownX, kSpeechDownY);
    in += Press(800, "a", kMusicUpX, kMusicUpY);  // 50 to 60: the sample at speech 50
    in += Press(830, "a", kCameraX, kCameraY);    // on to off
    in += "850 0 none" + At(kEmptyX, kEmptyY);
    const tour::Played first = Play("options_change", in, 900);
    ASSERT_EQ(0, first.status) << first.err;
    EXPECT_READS("Music volume 60", TextAt(first, 880, 40, 104, 270, 40));
    EXPECT_READS("Speech volume 50", TextAt(first, 880, 40, 150, 270, 40));
    EXPECT_READS("Camera off", TextAt(first, 880, 40, 196, 380, 40));
    // The trainer's sample (its voice near 125 Hz) after the first music
    // press at speech 100 and after the music press at speech 50: the same
    // part of the line 6 dB lower.
    auto voice = [](const tour::Sound& sound, double from) {
        double level = -120.0;
        for (double hz : {120.0, 125.0, 130.0}) level = std::max(level, sound.ToneLevel(from, from + 12, hz));
        return level;
    };
    ASSERT_FALSE(first.sound.Empty());
    ASSERT_GT(voice(first.sound, 626), -30.0) << "the sample at the first press";
    EXPECT_LT(voice(first.sound, 600), -45.0) << "no voice before";
    EXPECT_NEAR(20.0 * std::log10(50.0 / 100.0), voice(first.sound, 806) - voice(first.sound, 626), 1.0);

    // The restart, a camera plugged in: the same start-up, then the options,
    // then the workout chosen by A with the pointer off the screen.
    std::string again = "0 camera attach 0\n" + StartUp();
    again += Press(570, "a", kOptionsX, kOptionsY);
    again += Press(630, "b", kEmptyX, kEmptyY);
    again += Press(690, "a", kWorkoutsX, kWorkoutsY);
    again += Press(750, "a", kOffX, kOffY);
    const tour::Played second = Play("options_kept", again, 820, 1, first.folder / "nand");
    ASSERT_EQ(0, second.status) << second.err;
    EXPECT_READS("Music volume 60", TextAt(second, 620, 40, 104, 270, 40));
    EXPECT_READS("Speech volume 50", TextAt(second, 620, 40, 150, 270, 40));
    EXPECT_READS("Camera off", TextAt(second, 620, 40, 196, 380, 40));
    ASSERT_EQ((std::vector<int>{750}), second.trace.Frames("send onWorkoutChosen", 0, 820));
    EXPECT_TRUE(second.trace.Frames("camera open", 0, 820).empty());

    // The menu's song on the main menu and the options before any press: at
    // 60 / 80 of the first run's level at the same place (-2.5 dB).
    ASSERT_FALSE(second.sound.Empty());
    const std::vector<double> before = first.sound.Loudness(590, 615);
    const std::vector<double> after = second.sound.Loudness(590, 615);
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_GT(before[i], -60.0) << "the song plays, window " << i;
        EXPECT_NEAR(20.0 * std::log10(60.0 / 80.0), after[i] - before[i], 0.3) << "window " << i;
    }
}

}  // namespace menupages
