// The demo disc's UI sound bank from outside: every event runs on the
// stand-in driver without failing, the start-up chime plays through, and so
// do the buttons' blips the menus' script plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/ToolTestSupport.h"

TEST(DemoSoundBankTest, EveryEventRunsAndTheChimePlaysThrough) {
    // A copy: the tool's output files must not appear on the shared disc.
    const std::filesystem::path disc = tooltest::WorkFolder("demo_sound_bank");
    std::filesystem::create_directories(disc / "wii/Sound/SOUNDBANKS");
    std::filesystem::copy_file(std::filesystem::path(HALC_BINARY_DIR) / "disc/wii/Sound/SOUNDBANKS/UI.SDSBNK",
                               disc / "wii/Sound/SOUNDBANKS/UI.SDSBNK",
                               std::filesystem::copy_options::overwrite_existing);
    const char* events[] = {"Global/PreloadWii", "Global/PauseAll", "Global/ResumeAll",
                            "UI/Chime",          "UI/Clock",        "UI/ClockStop",
                            "UI/Select",         "UI/Back"};
    for (const char* event : events) {
        const tooltest::run_result r =
            tooltest::RunHalctool(std::string("sdsbnk play wii/Sound/SOUNDBANKS/UI.SDSBNK ") + event, disc);
        EXPECT_EQ(r.Status, 0) << event << ": " << r.Err;
    }
    const tooltest::run_result chime =
        tooltest::RunHalctool("sdsbnk play wii/Sound/SOUNDBANKS/UI.SDSBNK Global/PreloadWii", disc);
    EXPECT_NE(chime.Out.find("1 ms UI.SDSBNK/UI/Chime.wav playing"), std::string::npos) << chime.Out;
    EXPECT_NE(chime.Out.find("601 ms UI.SDSBNK/UI/Chime.wav complete"), std::string::npos) << chime.Out;
    for (const char* button : {"Select", "Back"}) {
        const tooltest::run_result blip =
            tooltest::RunHalctool(std::string("sdsbnk play wii/Sound/SOUNDBANKS/UI.SDSBNK UI/") + button, disc);
        const std::string sound = std::string("UI.SDSBNK/UI/") + button + ".wav";
        EXPECT_NE(blip.Out.find("1 ms " + sound + " playing"), std::string::npos) << blip.Out;
        EXPECT_NE(blip.Out.find("91 ms " + sound + " complete"), std::string::npos) << blip.Out;
    }
    const tooltest::run_result dump = tooltest::RunHalctool("sdsbnk dump wii/Sound/SOUNDBANKS/UI.SDSBNK", disc);
    for (const char* preset : {"Ramps/Down0", "Ramps/Up8000", "Ramps/Up20", "Ramps/Up100"}) {
        EXPECT_NE(dump.Out.find(std::string("preset ") + preset + " "), std::string::npos) << preset;
    }
    std::filesystem::remove_all(disc);
}
