// What a newcomer meets when a command is wrong: each bad invocation of the
// programs and of halctool ends with its exit status and one line on stderr
// that says what is wrong in the user's terms, and writes no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A program of bin/ run in Folder with stdout and stderr caught apart.
tooltest::run_result RunIn(const std::string& Command, const fs::path& Folder) {
    const fs::path out = Folder.string() + ".out", err = Folder.string() + ".err";
    const std::string line = "cd '" + Folder.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                             tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) + "/bin/" + Command + " >'" +
                             out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(line.c_str());
    tooltest::run_result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, tooltest::Slurp(out), tooltest::Slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

std::vector<std::string> Listing(const fs::path& Folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Folder)) {
        names.push_back(fs::relative(entry.path(), Folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The inputs the cases use, written by hand here.
void WriteInputs(const fs::path& Dir) {
    tooltest::Spit(Dir / "file.txt", "not a folder\n");
    fs::create_directories(Dir / "empty");
    tooltest::Spit(Dir / "cut.xml", "<Section id=\"root\">\n  <int id=\"a\">1</int>\n  <Section id=\"inner\">\n");
    tooltest::Spit(Dir / "unbalanced.xml", "<Section id=\"root\">\n  <int id=\"a\">1</Section>\n</int>\n");
    tooltest::Spit(Dir / "binary.bin", std::string("RIFF\0\0\0\0WAVE", 12));
    // A 16-bit stereo WAV whose data chunk declares 400 bytes and holds 8.
    std::string wav("RIFF\x24\x01\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x1c\x7d\0\0\x70\xf4\x01\0\x04\0\x10\0data\x90\x01\0\0", 44);
    wav += std::string(8, '\x11');
    tooltest::Spit(Dir / "cut.wav", wav);
    tooltest::Spit(Dir / "damaged.profile", std::string(65536, 'x'));
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<Section id=\"s\">";
    for (int i = 0; i < 300; ++i) deep += "</Section>";
    tooltest::Spit(Dir / "deep.xml", deep + "\n");
}

struct bad_invocation {
    const char* Command;                // below bin/, run in the work folder; DIR stands for its path
    int Status;
    std::vector<const char*> Words;     // what the stderr line must hold; DIR as above
};

std::string Expand(std::string Text, const fs::path& Dir) {
    for (std::size_t at = Text.find("DIR"); at != std::string::npos; at = Text.find("DIR", at)) {
        Text.replace(at, 3, Dir.string());
        at += Dir.string().size();
    }
    return Text;
}

}  // namespace

TEST(BadInvocationTest, EachEndsWithItsStatusAndOneLineSayingWhatIsWrong) {
    const bad_invocation cases[] = {
        // The programs: usage errors are 2, before anything starts.
        {"fitness --headless --frames 30 --data DIR/nonexistent --nand DIR/nand", 2,
         {"fitness: ", "--data DIR/nonexistent", "no such folder"}},
        {"fitness --headless --frames 30 --data DIR/file.txt --nand DIR/nand", 2, {"--data DIR/file.txt", "not a folder"}},
        {"fitness --headless --frames 30 --data DIR/empty --nand DIR/nand", 2,
         {"--data DIR/empty", "not a disc", "datafiles/definitions.dat"}},
        {"fitness --headless --frames 30 --nand /proc/nope", 2, {"--nand /proc/nope", "cannot create the folder"}},
        {"fitness --headless --frames 30 --nand DIR/file.txt", 2, {"--nand DIR/file.txt"}},
        {"fitness --tv secam", 2, {"--tv", "secam", "fitness --help"}},
        {"fitness --bogus", 2, {"unknown option", "--bogus"}},
        {"bringup --headless --frames 3 --data DIR/nonexistent --nand DIR/nand", 2,
         {"bringup: ", "--data DIR/nonexistent", "no such folder"}},
        // halctool: bad input is 1, a bad command line 2.
        {"halctool bml from-xml cut.xml out.bml", 1, {"cut.xml", "XML cut short"}},
        {"halctool bml from-xml unbalanced.xml out.bml", 1, {"unbalanced.xml", "not well-formed XML", "line 2"}},
        {"halctool bml from-xml binary.bin out.bml", 1, {"binary.bin", "not an XML file"}},
        {"halctool sdsbnk build binary.bin out.sdsbnk", 1, {"binary.bin", "not an XML file"}},
        {"halctool sdsbnk build cut.xml out.sdsbnk", 1, {"cut.xml", "XML cut short"}},
        {"halctool vorna encode cut.wav out.vorna", 1, {"cut.wav", "cut short", "8 of the 400 bytes"}},
        {"halctool profile dump damaged.profile", 1, {"damaged.profile", "damaged save block"}},
        {"halctool marrow write sample out.txt", 1, {"out.txt", ".mrw, .mrwz, .mrr or .mrrz"}},
        {"halctool marrow write nosuch out.mrw", 1, {"unknown sample", "nosuch"}},
        {"halctool marrow write trainer out.mrr --order be", 1, {"out.mrr", "raw image", "--order be"}},
        {"halctool marrow write sample out.mrr", 1, {"out.mrr", "does not fit one raw image"}},
        {"halctool marrow write sample out.mrrz --compress kompa0", 1, {"out.mrrz", "raw image", "--compress"}},
        {"halctool nosuchcommand", 2, {"unknown command", "nosuchcommand"}},
        {"halctool bml from-xml deep.xml out.bml", 1, {"deep.xml", "nested deeper than 256"}},
        // A folder where a file is read: refused, not an uncaught exception.
        {"halctool vrn dump empty", 1, {"empty"}},
        {"halctool zwk dump empty", 1, {"empty"}},
        {"halctool vorna info empty", 1, {"empty"}},
        {"halctool gimg dump empty", 1, {"empty"}},
        {"halctool vfd dump empty", 1, {"empty"}},
        {"halctool particles empty --frames 1", 1, {"empty"}},
        {"halctool kompa decode --algo 0 empty out.bin", 1, {"empty"}},
        {"halctool profile dump empty", 1, {"empty"}},
    };
    const fs::path dir = tooltest::WorkFolder("bad_invocation");
    WriteInputs(dir);
    const std::vector<std::string> inputs = Listing(dir);
    for (const bad_invocation& c : cases) {
        const std::string command = Expand(c.Command, dir);
        const tooltest::run_result r = RunIn(command, dir);
        EXPECT_EQ(c.Status, r.Status) << command << "\n" << r.Err;
        const std::string firstLine = r.Err.substr(0, r.Err.find('\n'));
        for (const char* word : c.Words) {
            EXPECT_NE(std::string::npos, firstLine.find(Expand(word, dir))) << command << "\n" << r.Err;
        }
        if (c.Status == 2 && std::string(c.Command).rfind("halctool", 0) == 0) {
            continue;  // halctool's usage errors list the commands after the line
        }
        EXPECT_EQ(1, tooltest::Lines(r.Err)) << command << "\n" << r.Err;
        EXPECT_EQ(inputs, Listing(dir)) << command << ": no file may be written";
    }
}

TEST(BadInvocationTest, DamagedProfileKeepsItsStateLineOnStdout) {
    const fs::path dir = tooltest::WorkFolder("bad_profile");
    tooltest::Spit(dir / "b", std::string(65536, 'x'));
    const tooltest::run_result r = RunIn("halctool profile dump b", dir);
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ(0u, r.Out.rfind("block 0x78787878 ", 0)) << r.Out;
    EXPECT_EQ(1, tooltest::Lines(r.Out)) << r.Out;
    EXPECT_EQ(1, tooltest::Lines(r.Err)) << r.Err;
}

TEST(BadInvocationTest, EachProgramNamesItselfInItsHelp) {
    const fs::path dir = tooltest::WorkFolder("help_names");
    for (const char* program : {"fitness", "bringup"}) {
        const tooltest::run_result r = RunIn(std::string(program) + " --help", dir);
        EXPECT_EQ(0, r.Status) << program;
        EXPECT_EQ(0u, r.Out.find(std::string("Usage: ") + program + " [options]\n")) << r.Out;
        EXPECT_NE(std::string::npos, r.Out.find("Exit status")) << r.Out;
    }
}

// halctool --help: every form at two spaces starting with its command, option
// lines that go on at four, descriptions at six; nothing else.
TEST(BadInvocationTest, HalctoolHelpHasOneLayout) {
    const fs::path dir = tooltest::WorkFolder("halctool_help");
    const tooltest::run_result r = RunIn("halctool --help", dir);
    ASSERT_EQ(0, r.Status);
    std::size_t at = r.Out.find("commands:\n");
    ASSERT_NE(std::string::npos, at) << r.Out;
    at += 10;
    int forms = 0;
    std::vector<std::string> commands;
    for (std::size_t end = r.Out.find('\n', at); end != std::string::npos; at = end + 1, end = r.Out.find('\n', at)) {
        const std::string line = r.Out.substr(at, end - at);
        const std::size_t indent = line.find_first_not_of(' ');
        ASSERT_NE(std::string::npos, indent) << "blank line in the list";
        ASSERT_TRUE(indent == 2 || indent == 4 || indent == 6) << line;
        EXPECT_EQ(std::string::npos, line.find("  ", indent)) << "a second column: " << line;
        if (indent == 2) {
            ++forms;
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
        if (indent == 4) {
            EXPECT_EQ('[', line[4]) << line;
        }
    }
    EXPECT_GT(forms, 30);
    for (const char* command : {"bml", "crc32", "marrow", "profile", "q5", "sdsbnk", "vorna", "zwk", "workouts"}) {
        EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), command)) << command;
    }
    // Each form names the command it belongs to in order: no stray text.
    EXPECT_TRUE(std::is_sorted(commands.begin(), commands.end()));
}

// A window run without a sound device: one line says where the sound goes,
// none of the sound library's own lines reach the terminal.
TEST(BadInvocationTest, NoSoundDeviceIsOneLine) {
    const fs::path dir = tooltest::WorkFolder("no_sound");
    const std::string nand = "--nand '" + (dir / "nand").string() + "'";
    for (const char* driver : {"nosuchdriver", "alsa"}) {
        const std::string line = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + driver + " " +
                                 std::string(HALC_BINARY_DIR) + "/bin/fitness --frames 2 " + nand + " >/dev/null 2>'" +
                                 (dir / "err.txt").string() + "'";
        const int raw = std::system(line.c_str());
        const std::string err = tooltest::Slurp(dir / "err.txt");
        EXPECT_EQ(0, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) << driver << "\n" << err;
        EXPECT_EQ(std::string::npos, err.find("ALSA lib")) << driver << "\n" << err;
        EXPECT_LE(tooltest::Lines(err), 1) << driver << "\n" << err;
        if (std::string(driver) == "nosuchdriver") {
            EXPECT_NE(std::string::npos, err.find("no sound device")) << err;
            EXPECT_NE(std::string::npos, err.find("--dump-audio")) << err;
            EXPECT_EQ(1, tooltest::Lines(err)) << err;
        }
    }
}

// marrow write picks the form by the output's name as marrow build does: the
// packed and raw forms dump like the plain file. (The sample of several
// sections has no raw image; the trainer's one section has.)
TEST(BadInvocationTest, MarrowWriteFormFollowsTheName) {
    const fs::path dir = tooltest::WorkFolder("marrow_write_form");
    struct form {
        std::string Sample, Options, Name;
    };
    const form cases[] = {{"sample", "", "s.mrwz"},
                          {"sample", " --compress kompa1", "s.mrwz"},
                          {"trainer", "", "s.mrr"},
                          {"trainer", "", "s.mrrz"}};
    for (const auto& [sample, options, name] : cases) {
        ASSERT_EQ(0, RunIn("halctool marrow write " + sample + " s.mrw" + options, dir).Status) << options;
        const tooltest::run_result written = RunIn("halctool marrow write " + sample + " " + name + options, dir);
        ASSERT_EQ(0, written.Status) << name << options << written.Err;
        EXPECT_NE(tooltest::Slurp(dir / "s.mrw"), tooltest::Slurp(dir / name)) << name << options;
        const tooltest::run_result plain = RunIn("halctool marrow dump s.mrw", dir);
        const tooltest::run_result other = RunIn("halctool marrow dump " + name, dir);
        ASSERT_EQ(0, other.Status) << name << options << other.Err;
        EXPECT_EQ(plain.Out, other.Out) << name << options;
    }
}
