/*
 * Feeds argument lists to the command-line parser and checks the options it leaves behind, the
 * refusals and the usage text. The parser reports success and fills an error string, while the
 * parsed values are read separately through HostGetOptions, so one parse replaces what the
 * previous one stored. A refused parse leaves the stored options as they were. The default save
 * folder depends on environment variables, which have to be set before parsing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"

namespace {

// Puts a program name in front, as argv[0] would be, so that tests list just the options. The list
// is taken by value, which leaves the caller's own first element in place for failure messages.
bool Parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "fitness");
    return HostParseOptions(static_cast<int>(args.size()), args.data(), error);
}

}  // namespace

TEST(HostOptionsTest, EveryOptionIsRead) {
    std::string error;
    ASSERT_TRUE(Parse({"--headless", "--frames", "3", "--dump-frames", "/tmp/f", "--data", "disc", "--nand",
                       "/tmp/n", "--language", "2", "--tv", "eurgb60", "--help", "--version", "--trace", "t.txt"},
                      error))
        << error;
    const HostOptions& o = HostGetOptions();
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.version);
    EXPECT_EQ(3, o.frames);
    EXPECT_EQ("/tmp/f", o.dumpFramesDir);
    EXPECT_EQ("disc", o.dataDir);
    EXPECT_EQ("/tmp/n", o.nandDir);
    EXPECT_EQ("t.txt", o.traceFile);
    EXPECT_EQ(2, o.language);
    EXPECT_EQ(HostTvFormat::Eurgb60, o.tv);
}

TEST(HostOptionsTest, DefaultsAndNandUnderXdgDataHome) {
    std::string error;
    // The variable stays set in this process after the test, so a later test that relies on the
    // default folder must set it itself.
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ASSERT_TRUE(Parse({"--tv", "pal"}, error));
    const HostOptions& o = HostGetOptions();
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(-1, o.frames);
    EXPECT_EQ(-1, o.language);
    EXPECT_EQ(HostTvFormat::Pal, o.tv);
    EXPECT_TRUE(o.dumpFramesDir.empty());
    EXPECT_EQ("/xdg/data/fitness/nand", o.nandDir);

    // A relative XDG_DATA_HOME is invalid and ignored in favour of ~/.local/share.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/player", 1);
    ASSERT_TRUE(Parse({}, error));
    EXPECT_EQ("/home/player/.local/share/fitness/nand", HostGetOptions().nandDir);
    EXPECT_EQ(HostTvFormat::Ntsc, HostGetOptions().tv);  // a new parse starts from defaults
}

TEST(HostOptionsTest, BadInputIsRefusedAndKeepsPreviousOptions) {
    std::string error;
    ASSERT_TRUE(Parse({"--frames", "7"}, error));
    // Covers a missing value, an empty one, trailing characters, a negative count, numbers out of
    // range (256 for the language, twenty digits for the frames), an unknown name and a stray
    // word.
    const std::vector<std::vector<const char*>> bad = {
        {"--frames"},          {"--frames", "-1"},    {"--frames", "3x"},  {"--frames", ""},
        {"--frames", "99999999999999999999"},         {"--tv", "secam"},   {"--tv"},
        {"--language", "abc"}, {"--language", "256"}, {"--data", ""},      {"--nand"},
        {"--trace"},           {"--trace", ""},
        {"--bogus"},           {"positional"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
    // The 7 parsed first must outlast every refusal above, including those where the bad value
    // belonged to --frames itself.
    EXPECT_EQ(7, HostGetOptions().frames);
}

TEST(HostOptionsTest, UsageNamesEveryOption) {
    std::string usage = HostUsageText("bringup");
    // A result of 0 means the text begins with this line, carrying the program name that was
    // passed in.
    EXPECT_EQ(0u, usage.find("Usage: bringup [options]\n"));
    for (const char* option : {"--help", "--version", "--headless", "--frames", "--dump-frames", "--data", "--nand",
                               "--language", "--tv", "--trace"}) {
        EXPECT_NE(std::string::npos, usage.find(option)) << option;
    }
}
