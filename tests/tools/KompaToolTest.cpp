// halctool kompa and the compressed forms of halctool marrow write, run as a
// user would: round trips over a corpus, damaged files, and one tree written
// in every layout dumping the same text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::run_result;
using tooltest::Slurp;
using tooltest::Spit;

// Drives halctool's kompa and marrow commands through files in one shared work folder and checks
// exit codes, messages and bytes. Each command asks for the folder again, so it has to keep its
// contents between calls: an encode leaves x there for the decode that follows. Tests reuse short
// names such as x, y and s.mrw, so each one writes its inputs before it reads them.
std::string WorkDir() {
    const std::filesystem::path dir = tooltest::WorkFolder("kompa_tool_test");
    std::filesystem::create_directories(dir / "corpus");
    return dir.string();
}

run_result Halc(const std::string& Arguments) { return tooltest::RunHalctool(Arguments, WorkDir()); }

// Writes the inputs and returns their names relative to the work folder, as the commands take
// them. The generator has a fixed seed and is drawn from in a fixed order, first for random and
// then for mixed, so the bytes are the same on each run. The set covers no bytes, one byte, a long
// run of zeros, noise, repeated text and odd lengths.
std::vector<std::string> MakeCorpus() {
    const std::string dir = WorkDir() + "/corpus/";
    std::mt19937 rng(17);
    std::string random(70000, '\0');
    for (char& c : random) {
        c = char(rng());
    }
    std::string text;
    while (text.size() < 150001) {
        text += "lift your knees, keep your back straight, and breathe out on the way up. ";
    }
    text.resize(150001);
    std::string mixed;
    for (int i = 0; i < 50000; ++i) {
        // Every seventh byte is noise and the rest cycle through three letters: i = 0 is random, 1
        // to 6 give b c a b c a, and 7 is random again. Matches are therefore short and often
        // broken off.
        mixed += char(i % 7 == 0 ? rng() : 'a' + i % 3);
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"one", "x"}, {"zeros", std::string(1 << 20, '\0')}, {"random", random},
        {"text", text}, {"odd", text.substr(0, 4099)}, {"mixed", mixed}};
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        Spit(dir + name, bytes);
        names.push_back("corpus/" + name);
    }
    run_result written = Halc("marrow write sample corpus/sample.mrw");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions returning
    // void. After a failure the name is still listed, and the caller goes on with it.
    EXPECT_EQ(written.Status, 0) << written.Err;
    names.push_back("corpus/sample.mrw");
    return names;
}

TEST(KompaToolTest, EncodeThenDecodeRestoresEveryCorpusFile) {
    for (const std::string& file : MakeCorpus()) {
        for (const char* algo : {"0", "1"}) {
            SCOPED_TRACE(file + " algo " + algo);
            run_result encoded = Halc(std::string("kompa encode --algo ") + algo + " " + file + " x");
            // Stops at the first failure: x and y are reused, so going on could compare output
            // left by an earlier round.
            ASSERT_EQ(encoded.Status, 0) << encoded.Err;
            run_result decoded = Halc(std::string("kompa decode --algo ") + algo + " x y");
            ASSERT_EQ(decoded.Status, 0) << decoded.Err;
            EXPECT_EQ(Slurp(WorkDir() + "/y"), Slurp(WorkDir() + "/" + file));
        }
    }
}

TEST(KompaToolTest, DamagedFilesExitOneWithAMessage) {
    MakeCorpus();
    for (const char* algo : {"0", "1"}) {
        // x stays intact for the whole round; the damaged copies go to bad, and the check with the
        // other algorithm needs the good file.
        ASSERT_EQ(Halc(std::string("kompa encode --algo ") + algo + " corpus/text x").Status, 0);
        const std::string good = Slurp(WorkDir() + "/x");
        std::vector<std::pair<std::string, std::string>> damaged = {
            {"truncated", good.substr(0, good.size() / 2)},
            {"header only", good.substr(0, 8)},
            {"no header", good.substr(0, 3)},
        };
        std::string bad = good;
        bad[0] = 'Z';
        damaged.push_back({"wrong magic", bad});
        bad = good;
        // Bytes 4 to 7 hold the unpacked size, lowest byte first. For this text of 150001 bytes
        // (0x000249F1) the change gives 0x7F0249F1, which has to end in an error message and not
        // in a crash.
        bad[7] = char(0x7F);  // asks for about 2 GB
        damaged.push_back({"huge size", bad});
        bad = good;
        // Starts past the eight-byte header, so magic and size stay valid and the error has to be
        // found in the stream itself. XOR with a nonzero value changes every byte it touches.
        for (std::size_t i = 20; i < bad.size(); i += 97) {
            bad[i] = char(bad[i] ^ 0x5A);
        }
        damaged.push_back({"scrambled", bad});
        bad = good;
        // The low byte goes from 0xF1 to 0xF2 without a carry, so the header asks for 150002
        // bytes.
        bad[4] = char(bad[4] + 1);  // one byte more than the stream holds
        damaged.push_back({"size too large", bad});
        for (const auto& [what, bytes] : damaged) {
            Spit(WorkDir() + "/bad", bytes);
            run_result result = Halc(std::string("kompa decode --algo ") + algo + " bad y");
            EXPECT_EQ(result.Status, 1) << algo << " " << what << ": " << result.Err;
            EXPECT_NE(result.Err.find("halctool: "), std::string::npos) << what;
        }
        // The other algorithm's file is refused.
        EXPECT_EQ(Halc(std::string("kompa decode --algo ") + (algo[0] == '0' ? "1" : "0") + " x y").Status, 1);
    }
    // An unknown algorithm number is a usage error with status 2, while a file that can't be read
    // or decoded gives 1.
    EXPECT_EQ(Halc("kompa decode --algo 2 x y").Status, 2);
    EXPECT_EQ(Halc("kompa decode --algo 0 missing y").Status, 1);
}

TEST(KompaToolTest, EveryLayoutAndCompressionDumpsTheSameTree) {
    const std::vector<std::string> variants = {"",
                                               "--compress kompa0",
                                               "--compress kompa1",
                                               "--compress kompa1 --order be",
                                               "--pointer-size 32",
                                               "--pointer-size 32 --order be",
                                               "--pointer-size 32 --order be --compress kompa0",
                                               "--pointer-size 64 --order be --compress kompa1"};
    std::string expected;
    for (const std::string& options : variants) {
        SCOPED_TRACE(options);
        run_result written = Halc("marrow write sample s.mrw " + options);
        ASSERT_EQ(written.Status, 0) << written.Err;
        run_result dumped = Halc("marrow dump s.mrw");
        ASSERT_EQ(dumped.Status, 0) << dumped.Err;
        // The first variant, with no options, sets the reference for the others. The size check
        // keeps the test from passing on dumps that are all empty or nearly so.
        if (expected.empty()) {
            expected = dumped.Out;
            EXPECT_GT(expected.size(), 100u);
        }
        EXPECT_EQ(dumped.Out, expected);
    }
    // Here an unknown compression name gives status 1, unlike the unknown --algo of kompa.
    EXPECT_EQ(Halc("marrow write sample s.mrw --compress zip").Status, 1);
}

TEST(KompaToolTest, ADamagedCompressedSectionFailsTheDump) {
    ASSERT_EQ(Halc("marrow write sample s.mrw --compress kompa1").Status, 0);
    std::string bytes = Slurp(WorkDir() + "/s.mrw");
    // Section 0's stored bytes follow the header; scramble their stream.
    const std::size_t dataOffset = std::size_t(u_char(bytes[108])) | std::size_t(u_char(bytes[109])) << 8;
    // The offset is read low byte first, through u_char so that bytes from 0x80 up don't turn
    // negative. Bytes 0x40 and 0x01 give 320, and the loop then fills 356 to 519, or up to the end
    // of a shorter file. The section's first 36 bytes stay as written.
    for (std::size_t i = dataOffset + 36; i < dataOffset + 200 && i < bytes.size(); ++i) {
        bytes[i] = char(0xFF);
    }
    Spit(WorkDir() + "/bad.mrw", bytes);
    run_result result = Halc("marrow dump bad.mrw");
    EXPECT_EQ(result.Status, 1) << result.Out;
    EXPECT_NE(result.Err.find("halctool: "), std::string::npos);
}

}  // namespace
