// halctool crc32 / adler32 on files written by the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Result RunTool(const std::string& arguments, const std::filesystem::path& dir) {
    std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    std::string cmd = std::string(HALC_BINARY_DIR) + "/bin/halctool " + arguments + " >" + out +
                      " 2>" + err;
    int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X\n", value);
    return text;
}

class ChecksumTool : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("halctool-checksum-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path Write(const char* name, const std::vector<unsigned char>& bytes) {
        std::filesystem::path path = dir / name;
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
    for (Case c : {Case{"digits", &digits}, Case{"big", &big}, Case{"empty", &empty}}) {
        std::string path = Write(c.name, *c.bytes).string();
        uInt n = uInt(c.bytes->size());
        Result crc = RunTool("crc32 " + path, dir);
        EXPECT_EQ(crc.status, 0) << crc.err;
        EXPECT_EQ(crc.out, Hex(unsigned(crc32(0, c.bytes->data(), n)))) << c.name;
        Result adler = RunTool("adler32 " + path, dir);
        EXPECT_EQ(adler.status, 0) << adler.err;
        EXPECT_EQ(adler.out, Hex(unsigned(adler32(1, c.bytes->data(), n)))) << c.name;
    }
    EXPECT_EQ(RunTool("crc32 " + (dir / "digits").string(), dir).out, "0xCBF43926\n");
}

TEST_F(ChecksumTool, UnreadableFileFailsWithOneLine) {
    for (const std::string& target : {(dir / "missing").string(), dir.string()}) {
        for (const char* command : {"crc32 ", "adler32 "}) {
            Result r = RunTool(command + target, dir);
            EXPECT_EQ(r.status, 1) << command << target;
            EXPECT_TRUE(r.out.empty());
            ASSERT_FALSE(r.err.empty());
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
        }
    }
}

TEST_F(ChecksumTool, WrongArgumentCountIsAUsageError) {
    EXPECT_EQ(RunTool("crc32", dir).status, 2);
    EXPECT_EQ(RunTool("adler32 a b", dir).status, 2);
}

}  // namespace
