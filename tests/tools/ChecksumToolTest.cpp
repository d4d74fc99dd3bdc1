// halctool crc32 / adler32 on files written by the test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

using Result = tooltest::run_result;

Result RunTool(const std::string& arguments, const std::filesystem::path& dir) {
    return tooltest::RunHalctool(arguments, dir);
}

// Builds the whole stdout the tool should give, newline included: 1 becomes "0x00000001" and a
// line end, 11 characters that fit the buffer with their terminator.
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X\n", value);
    return text;
}

class ChecksumTool : public testing::Test {
protected:
    void SetUp() override {
        dir = tooltest::WorkFolder("halctool-checksum");
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path Write(const char* name, const std::vector<unsigned char>& bytes) {
        std::filesystem::path path = dir / name;
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before the path goes to the tool.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::filesystem::path dir;
};

TEST_F(ChecksumTool, MatchesZlib) {
    std::mt19937 rng(7);
    // Larger than the tool's read chunk, so chaining across reads is checked.
    std::vector<unsigned char> big(3 * (1 << 20) + 12345);
    for (auto& b : big) b = static_cast<unsigned char>(rng());
    const std::vector<unsigned char> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    struct Case {
        const char* name;
        const std::vector<unsigned char>* bytes;
    };
    const std::vector<unsigned char> empty;
    // The empty file must give the starting values, 0x00000000 for crc32 and 0x00000001 for
    // adler32, which zlib also returns for a null pointer with length 0.
    for (Case c : {Case{"digits", &digits}, Case{"big", &big}, Case{"empty", &empty}}) {
        std::string path = Write(c.name, *c.bytes).string();
        uInt n = uInt(c.bytes->size());
        Result crc = RunTool("crc32 " + path, dir);
        EXPECT_EQ(crc.Status, 0) << crc.Err;
        EXPECT_EQ(crc.Out, Hex(unsigned(crc32(0, c.bytes->data(), n)))) << c.name;
        Result adler = RunTool("adler32 " + path, dir);
        EXPECT_EQ(adler.Status, 0) << adler.Err;
        EXPECT_EQ(adler.Out, Hex(unsigned(adler32(1, c.bytes->data(), n)))) << c.name;
    }
    // The published check value for "123456789", so one result does not depend on the zlib linked
    // into the test. The loop's "digits" file is still there.
    EXPECT_EQ(RunTool("crc32 " + (dir / "digits").string(), dir).Out, "0xCBF43926\n");
}

TEST_F(ChecksumTool, UnreadableFileFailsWithOneLine) {
    for (const std::string& target : {(dir / "missing").string(), dir.string()}) {
        for (const char* command : {"crc32 ", "adler32 "}) {
            Result r = RunTool(command + target, dir);
            EXPECT_EQ(r.Status, 1) << command << target;
            EXPECT_TRUE(r.Out.empty());
            ASSERT_FALSE(r.Err.empty());
            // The emptiness assertion above is needed: for an empty string size() - 1 wraps round
            // to npos, which is also what find returns, and this would pass.
            EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;  // exactly one line
        }
    }
}

TEST_F(ChecksumTool, WrongArgumentCountIsAUsageError) {
    // One argument too few, then one too many. Status 2 marks a usage error, apart from the 1 of
    // an unreadable file.
    EXPECT_EQ(RunTool("crc32", dir).Status, 2);
    EXPECT_EQ(RunTool("adler32 a b", dir).Status, 2);
}

}  // namespace
