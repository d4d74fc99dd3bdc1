// The menus' road heard (MenuRoad.h's run, its recording): each button the
// state-machine script takes sounds where the trace has the movie's call, the
// chosen ones at 1,500 Hz ("UI/Select") and Back at 1,000 Hz ("UI/Back");
// the trainer speaks in the workout, from the German voice archive (the
// road's console is German): the intro as the workout is prepared, then the
// lines of its timeline while it runs, and never in the menus. The voice's
// pitch (near 125 Hz) and the blips' are notes nothing else on the demo disc
// plays: the songs' notes lie from 174 to 330 Hz, their bar clicks at 2 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/ui_menu_frames/MenuRoad.h"

namespace {

using menuroad::TheRoad;

constexpr double kRate = 32028.0;

size_t SampleAt(double frame) { return size_t(frame * kRate / 60.0); }
double FrameAt(size_t sample) { return double(sample) * 60.0 / kRate; }

// The amplitude of a tone of hz in the recording over [from, from + count).
double Tone(const std::vector<short>& sound, size_t from, size_t count, double hz) {
    if (from + count > sound.size()) return 0.0;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * M_PI * hz * double(i) / kRate;
        re += sound[from + i] * std::cos(phase);
        im += sound[from + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

// The voice's pitch falls 8% over a line around 125 Hz: the strongest of
// three notes across that range, over 100 ms.
double Voice(const std::vector<short>& sound, size_t from) {
    const size_t window = SampleAt(6);
    return std::max({Tone(sound, from, window, 120.0), Tone(sound, from, window, 125.0),
                     Tone(sound, from, window, 130.0)});
}

int FrameOf(const std::string& line) { return std::stoi(line.substr(0, line.find(' '))); }

// The trace's first line from `after` on whose text starts with `text`.
int FirstFrame(const menuroad::Run& run, const std::string& text, int after = 0) {
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (run.texts[i].rfind(text, 0) == 0 && FrameOf(run.lines[i]) >= after) return FrameOf(run.lines[i]);
    }
    return -1;
}

}  // namespace

TEST(MenuRoadVoiceTest, EachButtonTheScriptTakesSoundsWhereTheTraceHasItsCall) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(0, run.status);
    ASSERT_GT(run.left.size(), SampleAt(2800));
    const struct {
        const char* call;
        double hz;  // the button's blip; its other pitch stays quiet
        double other;
    } buttons[] = {
        {"onMainMenuSelect", 1500.0, 1000.0}, {"onLanguageChosen", 1500.0, 1000.0},
        {"onWorkoutChosen", 1500.0, 1000.0},  {"onResume", 1500.0, 1000.0},
        {"onResultsDone", 1500.0, 1000.0},    {"onBack", 1000.0, 1500.0},
        {"onPageButton", 1500.0, 1000.0},
    };
    int heard = 0;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& text = run.texts[i];
        for (const auto& b : buttons) {
            if (text.find(std::string(" send ") + b.call + " ") == std::string::npos || text.rfind("bridge ", 0) != 0) {
                continue;
            }
            const int frame = FrameOf(run.lines[i]);
            const size_t window = SampleAt(1);  // 1/60 s
            // Quiet in its pitch through the frames before the call...
            for (int f = frame - 12; f < frame; ++f) {
                EXPECT_LT(Tone(run.left, SampleAt(f), window, b.hz), 2000.0) << text << " at " << f;
            }
            // ...then the blip within two frames, loud for its 60 ms, alone.
            int start = -1;
            for (int f = frame; f <= frame + 2 && start < 0; ++f) {
                if (Tone(run.left, SampleAt(f), window, b.hz) > 4000.0) start = f;
            }
            ASSERT_GE(start, 0) << text << " at " << frame;
            for (int f = start; f < start + 3; ++f) {
                EXPECT_GT(Tone(run.left, SampleAt(f), window, b.hz), 4000.0) << text << " at " << f;
                EXPECT_LT(Tone(run.left, SampleAt(f), window, b.other), 2000.0) << text << " at " << f;
            }
            ++heard;
        }
    }
    // Profile, options, Units, German, workouts, the row, Resume, the
    // rating, Done; two Backs.
    EXPECT_EQ(11, heard);
}

namespace {

// The first voice from `from` on: the frame (in sixths) where a 20 ms window
// first carries the voice's pitch; -1 when none does before `to`.
double VoiceOnset(const std::vector<short>& sound, double from, double to) {
    for (double f = from; f < to; f += 1.0 / 6.0) {
        const size_t at = SampleAt(f);
        const size_t window = 641;  // 20 ms
        const double v = std::max({Tone(sound, at, window, 120.0), Tone(sound, at, window, 125.0),
                                   Tone(sound, at, window, 130.0)});
        if (v > 1500.0) return f;
    }
    return -1.0;
}

}  // namespace

// The workout is prepared (its clock starts) on the frame of the trace's
// "initasync WorkoutState": the intro "los gehts" (571 ms) starts there. The
// wave's link file starts an exercise on each step's first beat; the second
// step's (beat 8, after the first ended on beat 7) is announced 4 beats
// before it, at beat 4 (2,000 ms at 120 BPM), the fourth step's (beat 20,
// after beat 15) when the one before ended, at beat 15 (7,500 ms); lines
// start 300 ms early: 102 and 432 frames into the workout. The first
// announcement is the German "win-ke mit den ar-men" (1,596 ms).
TEST(MenuRoadVoiceTest, TheTrainerSpeaksInTheWorkoutWhereItsTimelinePutsTheLines) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(0, run.status);
    const int prepared = FirstFrame(run, "initasync WorkoutState");
    const int finished = FirstFrame(run, "event WorkoutFinished");
    ASSERT_GT(prepared, 0);
    ASSERT_GT(finished, prepared + 600);
    ASSERT_GT(run.left.size(), SampleAt(finished + 120));

    // The voice's stretches: 100 ms windows every 50 ms above 1,500.
    std::vector<std::pair<double, double>> spoken;  // first and last window's frame
    for (size_t at = 0; at + SampleAt(6) <= run.left.size(); at += SampleAt(3)) {
        if (Voice(run.left, at) < 1500.0) continue;
        if (!spoken.empty() && FrameAt(at) - spoken.back().second <= 9.0) {
            spoken.back().second = FrameAt(at);
        } else {
            spoken.push_back({FrameAt(at), FrameAt(at)});
        }
    }
    // Only in the workout: none in the menus before or after it.
    ASSERT_GE(spoken.size(), 4u);
    for (const auto& s : spoken) {
        EXPECT_GE(s.first, prepared - 6) << "voice in the menus at frame " << s.first;
        EXPECT_LE(s.second, finished + 6) << "voice after the workout at frame " << s.second;
    }
    const double intro = VoiceOnset(run.left, prepared - 6, prepared + 30);
    EXPECT_GE(intro, prepared);
    EXPECT_LE(intro, prepared + 2);
    const double first = VoiceOnset(run.left, prepared + 60, prepared + 200);
    EXPECT_GE(first, prepared + 102);
    EXPECT_LE(first, prepared + 104);
    const double second = VoiceOnset(run.left, first + 120, prepared + 500);
    EXPECT_GE(second, prepared + 432);
    EXPECT_LE(second, prepared + 434);
    // The stretch that starts with the first announcement lasts its 96 frames
    // (the last 100 ms window starts 6 before its end).
    for (const auto& s : spoken) {
        if (s.first < first - 6 || s.first > first + 3) continue;
        EXPECT_NEAR(s.second + 6 - first, 96.0, 6.0);
    }
}
