// The HOME button stand-in: ready at its first update, polls the reset
// service, and its data-file reader stops on a file that does not open.
#include "game/console/HomeButton.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/FatalError.h"
#include "game/services/ResetHandling.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReset.h"

namespace {

std::string gFatal;
void KeepFatal(const char* message) { gFatal = message; }

std::vector<int> gEvents;
void KeepEvent(HomeButton::Event event) { gEvents.push_back(event); }

class HomeButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHandling::HostReset();
        gFatal.clear();
        gEvents.clear();
    }
    void TearDown() override { ResetHandling::HostReset(); }
};

}  // namespace

TEST_F(HomeButtonTest, ReadyAtTheFirstUpdateAfterLoadData) {
    HomeButton button;
    EXPECT_EQ(HomeButton::STATE_IDLE, button.state);
    button.Update(1.0f / 60.0f);
    EXPECT_EQ(HomeButton::STATE_IDLE, button.state);  // nothing to load yet
    button.LoadData("wii/Startup/Homebutton/HomeButton2");
    EXPECT_EQ(HomeButton::STATE_LOADING, button.state);
    EXPECT_STREQ("wii/Startup/Homebutton/HomeButton2", button.dataPath.c_str());
    button.Update(1.0f / 60.0f);
    EXPECT_EQ(HomeButton::STATE_READY, button.state);
}

TEST_F(HomeButtonTest, ShowOnlyWhenReadyAndTellsTheCallback) {
    HomeButton button;
    button.SetEventCallback(Delegate<void, HomeButton::Event>(&KeepEvent));
    button.Show();  // idle: ignored
    EXPECT_TRUE(gEvents.empty());
    button.LoadData("x");
    button.Update(0.0f);
    button.Show();
    EXPECT_EQ(HomeButton::STATE_SHOWING, button.state);
    ASSERT_EQ(1u, gEvents.size());
    EXPECT_EQ(HomeButton::EVENT_OPENED, gEvents[0]);
}

TEST_F(HomeButtonTest, ConstructionArmsTheResetServiceAndUpdatePollsIt) {
    HomeButton button;
    button.LoadData("x");
    button.Update(0.0f);
    EXPECT_FALSE(ResetHandling::HasExited());
    OSHostPressReset();  // the host's Escape key
    button.Update(0.0f);
    EXPECT_TRUE(ResetHandling::HasExited());
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
}

TEST_F(HomeButtonTest, ADataFileThatDoesNotOpenIsFatalAndNamesIt) {
    const auto previous = FatalError::SetFatalErrorHandler(&KeepFatal);
    HomeButton button;
    unsigned size = 99;
    EXPECT_EQ(nullptr, button.ReadDvdFile("wii/Startup/Homebutton/HomeButton2/missing.csv", size));
    FatalError::SetFatalErrorHandler(previous);
    EXPECT_EQ(0u, size);
    EXPECT_EQ("HOME Menu data file \"wii/Startup/Homebutton/HomeButton2/missing.csv\" does not open", gFatal);
}

TEST_F(HomeButtonTest, ADataFileIsReadWholeIntoARoundedAlignedBuffer) {
    const auto root = std::filesystem::temp_directory_path() / ("hb-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    DVDSetRoot(root.c_str());
    const std::string text(45, 'h');
    std::ofstream(root / "config.txt", std::ios::binary) << text;

    HomeButton button;
    unsigned size = 0;
    u8* buffer = button.ReadDvdFile("config.txt", size);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(64u, size);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer) % 32);
    EXPECT_EQ(text, std::string(reinterpret_cast<char*>(buffer), 45));
    for (unsigned i = 45; i < size; ++i) EXPECT_EQ(0, buffer[i]) << i;
    HomeButton::FreeDvdBuffer(buffer);
    std::filesystem::remove_all(root);
}
