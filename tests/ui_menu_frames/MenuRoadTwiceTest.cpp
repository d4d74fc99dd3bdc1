// The menus' road played a second time, without --dump-frames: a headless
// run is the same run whatever the host does beside it (writing thousands of
// pictures takes the main thread's time, not the game's), so its trace and its
// sound are the first run's, byte for byte. It is the program as it plays
// that must be the same run: the release build's (the sanitizer builds route
// no heap, and the road played once more under them costs minutes and finds
// no memory fault the first run would not).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/memory/HeapSanitizer.h"
#include "tests/ui_menu_frames/MenuRoad.h"

namespace {

// The first line where a and b differ ("" when they are the same).
std::string FirstDifferentLine(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "";
    const size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return "framed: " + a.substr(from, a.find('\n', from) - from) + " / plain: " + b.substr(from, b.find('\n', from) - from);
}

TEST(MenuRoadTwiceTest, WithoutFramesTheRoadGivesTheSameTraceAndSound) {
#if defined(HALC_HEAP_ASAN)
    GTEST_SKIP() << "the release build plays the road twice";
#endif
    const menuroad::Run& framed = menuroad::TheRoad();
    ASSERT_EQ(0, framed.status);
    const std::filesystem::path dir = tooltest::WorkFolder("menu_road_plain");
    // The second run's trace and sound (megabytes) in the second bank, as the
    // road's own: the default heap of the test program has no room for them.
    const MemoryHint secondBank(1, 0);
    const int raw = std::system(menuroad::RoadCommand(dir, false).c_str());
    ASSERT_EQ(0, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "frames"));

    std::string framedTrace;
    for (const std::string& line : framed.lines) framedTrace += line + "\n";
    const std::string plainTrace = tooltest::Slurp(dir / "t.txt");
    EXPECT_EQ(framedTrace.size(), plainTrace.size());
    EXPECT_EQ("", FirstDifferentLine(framedTrace, plainTrace));

    const std::string plainSound = tooltest::Slurp(dir / "sound.wav");
    ASSERT_GT(framed.sound.size(), 44u);
    EXPECT_EQ(framed.sound.size(), plainSound.size());
    const auto [a, b] = std::mismatch(framed.sound.begin(), framed.sound.end(), plainSound.begin(), plainSound.end());
    if (a != framed.sound.end() || b != plainSound.end()) {
        // Where the sounds part, as the road's frame (4 bytes a sample, 32,028 a second).
        const size_t at = size_t(a - framed.sound.begin());
        ADD_FAILURE() << "the sounds differ from byte " << at << ", frame "
                      << (at < 44 ? 0 : (at - 44) / 4 * 60 / 32028);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
