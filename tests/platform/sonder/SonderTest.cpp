// The Sonder runtime stand-in: memory, text, file layer, providers, DCT, WAV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderDct.h"
#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderWav.h"

namespace fs = std::filesystem;

namespace {

// Checks the runtime layer through its calls alone, against answers worked out here: a string
// built alongside the writer, a patterned file on disk, a direct cosine sum and header bytes
// written out by hand. Tests that change shared state put it back: the allocation hook returns to
// null, the drive fault is cleared and the provider library is unloaded. The file tests share a
// fixture that builds a small disc root, while the others need no set-up.
int s_HookAllocs = 0;
void* CountingAlloc(u32 bytes) {
    ++s_HookAllocs;
    return std::malloc(bytes);
}

TEST(SonderMemory, HooksServeEveryBlockAndWriterYieldsOneBlock) {
    SDR_mem_use_malloc(CountingAlloc);
    HMEMDUMP w = SDR_mem_create();
    ASSERT_NE(w, nullptr);
    std::string expected;
    // 0 to 199 with their semicolons take 10 x 2 + 90 x 3 + 100 x 4 = 690 characters; the x below
    // makes 691.
    for (int i = 0; i < 200; ++i) {  // grows past the first buffer
        SDR_mem_printf(w, "%d;", i);
        expected += std::to_string(i) + ";";
    }
    SDR_mem_printc(w, 'x');
    // A null string adds nothing: expected gains only the x.
    SDR_mem_prints(w, nullptr);
    expected += "x";
    EXPECT_EQ(SDR_mem_size(w), expected.size());
    char* text = SDR_mem_close(w);
    // The hook stays until the close has returned, so anything the close allocates is counted too.
    SDR_mem_use_malloc(nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), expected);
    EXPECT_GE(s_HookAllocs, 2);
    SDR_mem_free_lock(text);
    EXPECT_EQ(SDR_mem_close(nullptr), nullptr);
}

void* FailingAlloc(u32) { return nullptr; }

TEST(SonderMemory, FailedAllocationFailsTheWriter) {
    HMEMDUMP w = SDR_mem_create();
    ASSERT_NE(w, nullptr);
    // The hook goes in after the writer is made, so creation succeeds and the first write is what
    // runs out of memory.
    SDR_mem_use_malloc(FailingAlloc);
    EXPECT_EQ(SDR_mem_prints(w, "text"), 0);
    SDR_mem_use_malloc(nullptr);
    EXPECT_EQ(SDR_mem_prints(w, "more"), 0);  // stays failed
    EXPECT_EQ(SDR_mem_close(w), nullptr);
}

TEST(SonderText, FtoaWritesSixDecimalsWhateverTheLocale) {
    struct {
        double value;
        const char* text;
    } cases[] = {{1.0, "1.000000"},     {0.5, "0.500000"},          {-2.25, "-2.250000"},
                 {0.0000004, "0.000000"}, {123456.789, "123456.789000"}, {1e20, "100000000000000000000.000000"}};
    // A comma locale must not change the runtime's texts.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases) {
        char text[SDR_FTOA_MAX];
        EXPECT_EQ(SDR_ftoa(text, sizeof text, c.value), std::strlen(c.text));
        EXPECT_STREQ(text, c.text);
        const char* end = nullptr;
        // The tolerance is absolute up to 1 and relative above it: 0.0000004 comes back as 0, off
        // by 4e-7, and 1e20 may be off by 1e14.
        EXPECT_NEAR(SDR_strtod(c.text, &end), c.value, 1e-6 * std::max(1.0, std::fabs(c.value)));
        EXPECT_EQ(*end, 0);
    }
    // Null when the machine lacks that locale: the cases then ran under the current one and there
    // is nothing to restore.
    if (old) std::setlocale(LC_NUMERIC, "C");
    char tiny[4];
    // "1.000000" needs nine bytes with its terminator; in four, the answer is 0 and an empty text,
    // not a cut number.
    EXPECT_EQ(SDR_ftoa(tiny, sizeof tiny, 1.0), 0u);
    EXPECT_STREQ(tiny, "");
}

TEST(SonderText, StrtodReportsWhereTheNumberEnds) {
    const char* end = nullptr;
    EXPECT_DOUBLE_EQ(SDR_strtod("+1.5e2x", &end), 150.0);
    EXPECT_STREQ(end, "x");
    // With no number at the start, the end pointer stays at the first character, which tells this
    // 0 from a real one.
    EXPECT_DOUBLE_EQ(SDR_strtod("abc", &end), 0.0);
    EXPECT_STREQ(end, "abc");
}

TEST(SonderText, SprintfIsBoundedAndComparisonsIgnoreAsciiCaseOnly) {
    char small[6];
    // Six bytes hold five characters and the terminator; a cut text answers -1, a fitting one its
    // length.
    EXPECT_EQ(SDR_sprintf(small, sizeof small, "%s", "hello world"), -1);
    EXPECT_STREQ(small, "hello");
    EXPECT_EQ(SDR_sprintf(small, sizeof small, "%d", 42), 2);
    EXPECT_EQ(SDR_stricmp("UI.SDSBNK", "ui.sdsbnk"), 0);
    EXPECT_NE(SDR_stricmp("\xC4", "\xE4"), 0);  // not ASCII: case is not folded
    // As raw bytes 'a' (0x61) comes after 'B' (0x42); only folding both to one case puts it first.
    EXPECT_LT(SDR_stricmp("a", "B"), 0);
    EXPECT_EQ(SDR_strnicmp("SNDBFile", "sndbfilE-more", 8), 0);
    EXPECT_NE(SDR_strnicmp("SNDBFile", "SNDBFilx", 8), 0);
}

TEST(SonderText, LastErrorBelongsToItsThread) {
    SDR_set_error("main");
    std::string other;
    std::thread t([&] {
        SDR_set_error("worker");
        // Copied inside the thread, since the returned text belongs to that thread and may not
        // outlast it.
        other = SDR_last_error();
    });
    t.join();
    EXPECT_STREQ(SDR_last_error(), "main");
    EXPECT_EQ(other, "worker");
    SDR_set_error(std::string(400, 'x').c_str());
    EXPECT_EQ(std::strlen(SDR_last_error()), 255u);
}

// Each test gets a fresh root holding Dir/Data.bin, with the same 1000 bytes kept in memory for
// comparison. The process id in the path keeps runs side by side apart.
class SonderFileTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("sonder-test-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Dir");
        bytes.resize(1000);
        // Modulo 256, so byte 36 is 255 and byte 37 is 6. As 7 is odd, any 256 neighbouring bytes
        // all differ, and a read from a slightly wrong offset shows.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = u8(i * 7 + 3);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the root is set.
        std::ofstream(root / "Dir" / "Data.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        DVDSetRoot(root.c_str());
    }
    void TearDown() override {
        // Cleared here as well, so a test that stops early at an ASSERT does not leave the next
        // one a failing drive.
        DVDInjectError(DVD_STATE_END);
        fs::remove_all(root);
    }
    fs::path root;
    std::vector<u8> bytes;
};

TEST_F(SonderFileTest, ReadsAnyOffsetAndLength) {
    u32 h = 0;
    ASSERT_EQ(SDS_open("dir/data.BIN", &h), 1);  // disc paths ignore case
    EXPECT_EQ(SDS_length(h), 1000u);
    // Offsets on both sides of a 32-byte boundary, with a length that is no multiple of 32; from
    // 997 only 3 of the 77 bytes are left.
    for (s32 offset : {0, 1, 3, 31, 33, 997}) {
        EXPECT_EQ(SDS_seek(h, offset, 0), offset);
        u8 buffer[100];
        const s32 got = SDS_read(h, buffer, 77);
        EXPECT_EQ(got, std::min(77, 1000 - offset));
        EXPECT_EQ(std::memcmp(buffer, bytes.data() + offset, size_t(got)), 0) << offset;
    }
    EXPECT_EQ(SDS_seek(h, 1001, 0), -1);
    // Origin 2 counts from the end: 1000 - 1 = 999.
    EXPECT_EQ(SDS_seek(h, -1, 2), 999);
    SDS_close(h);
    u8 b;
    EXPECT_EQ(SDS_read(h, &b, 1), 0);  // closed handle
}

TEST_F(SonderFileTest, SubFileNamesOpenAClippedWindow) {
    // The names read *file*length*offset.extension. A window is cut at the file's end: 5000 bytes
    // from 900 leave 1000 - 900 = 100.
    struct {
        const char* name;
        s32 opens;
        u32 length;
        u32 offset;
    } cases[] = {
        {"*Dir/Data.bin*100*50.vorna", 1, 100, 50},
        {"*Dir/Data.bin*5000*900.vorna", 1, 100, 900},   // clipped to the file
        {"*Dir/Data.bin*10*1000.vorna", 1, 0, 1000},     // at the end: empty
        {"*Dir/Data.bin*10*1001.vorna", 0, 0, 0},        // past the end
        {"*Dir/Data.bin*-5*0.vorna", 0, 0, 0},
        {"*Dir/Data.bin*x*0.vorna", 0, 0, 0},
        {"*Dir/Data.bin*10*99999999999.vorna", 0, 0, 0},
        {"*Dir/Data.bin*10", 0, 0, 0},
        {"**10*0.vorna", 0, 0, 0},
        {"*Dir/Missing.bin*10*0.vorna", 0, 0, 0},
    };
    for (const auto& c : cases) {
        u32 h = 0;
        ASSERT_EQ(SDS_open(c.name, &h), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(h, SDS_INVALID_HANDLE);
            continue;
        }
        EXPECT_EQ(SDS_length(h), c.length) << c.name;
        // Ten bytes more than the window are asked for, so a read running on into the rest of the
        // file would return too many.
        std::vector<u8> got(c.length + 10);
        EXPECT_EQ(SDS_read(h, got.data(), s32(got.size())), s32(c.length));
        EXPECT_EQ(std::memcmp(got.data(), bytes.data() + c.offset, c.length), 0) << c.name;
        SDS_close(h);
    }
}

TEST_F(SonderFileTest, DriveErrorIsAFailedReadAndTheHandleRecovers) {
    u32 h = 0;
    ASSERT_EQ(SDS_open("Dir/Data.bin", &h), 1);
    DVDInjectError(DVD_STATE_NO_DISK);
    u8 buffer[64];
    EXPECT_EQ(SDS_read(h, buffer, 64), 0);
    DVDInjectError(DVD_STATE_END);
    // The failed read must not move the position: this one still gets the file's first 64 bytes.
    EXPECT_EQ(SDS_read(h, buffer, 64), 64);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 64), 0);
    SDS_close(h);
}

// A disc spinning up holds every read: the read fails (as a drive error
// would) once the drive has done what it can, instead of waiting for frames
// that only its caller's thread could bring. Played in a child bounded by an
// alarm, so that a read that waits for ever fails the test.
TEST_F(SonderFileTest, AReadTheSpinningDriveHoldsFailsAndTheHandleRecovers) {
    // The exit code names the step that failed: 2 the open, 3 the held read, 4 the read after it.
    // std::_Exit skips destructors and TearDown, so the child does not delete the parent's files.
    EXPECT_EXIT(
        {
            alarm(60);
            u32 h = 0;
            if (SDS_open("Dir/Data.bin", &h) != 1) std::_Exit(2);
            DVDInjectSpinUp(1);
            u8 buffer[64];
            if (SDS_read(h, buffer, 64) != 0) std::_Exit(3);
            DVDInjectSpinUp(0);
            if (SDS_read(h, buffer, 64) != 64 || std::memcmp(buffer, bytes.data(), 64) != 0) std::_Exit(4);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A provider of our own for the registry's look-up.
s32 TestProperty(u32 token, void* out, const void*, void*) {
    if (token != 0) return 0;
    *static_cast<const char**>(out) = "Test files\0*.TST\0";
    return 1;
}
void* TestOpen(uintptr_t user, SCI_FETCH, u32) { return reinterpret_cast<void*>(user); }
// An unusual answer, by which the test knows that the function it was handed is this one.
s32 TestProcess(void*, void*, s32) { return 7; }
s32 TestStreamProperty(void*, u32, void*, const void*, void*) { return 0; }
s32 TestSeek(void*, s32) { return 0; }
s32 TestClose(void*) { return 0; }
int s_TestMainCalls = 0;
s32 TestMain(HPROVIDER p, s32 up) {
    ++s_TestMainCalls;
    if (!up) return 1;
    const PRB_INTERFACE_ENTRY codec[] = {
        {PRB_FUNCTION, "PROVIDER_property", reinterpret_cast<uintptr_t>(&TestProperty), 0},
        {PRB_ATTRIBUTE, "Input file types", 0, 0x80000007}};
    const PRB_INTERFACE_ENTRY stream[] = {
        {PRB_FUNCTION, "SCI_stream_open", reinterpret_cast<uintptr_t>(&TestOpen), 0},
        {PRB_FUNCTION, "SCI_stream_process", reinterpret_cast<uintptr_t>(&TestProcess), 0},
        {PRB_FUNCTION, "SCI_stream_property", reinterpret_cast<uintptr_t>(&TestStreamProperty), 0},
        {PRB_FUNCTION, "SCI_stream_seek", reinterpret_cast<uintptr_t>(&TestSeek), 0},
        {PRB_FUNCTION, "SCI_stream_close", reinterpret_cast<uintptr_t>(&TestClose), 0}};
    PRB_register_interface(p, "SCI codec", 2, codec);
    PRB_register_interface(p, "SCI stream", 2, stream);
    // Adds the last three entries under the same name and must not replace the first two: the test
    // calls SCI_stream_process from the first group.
    PRB_register_interface(p, "SCI stream", 3, stream + 2);
    return 1;
}

TEST(SonderProvider, StreamProviderIsFoundByExtensionIgnoringCase) {
    const HPROVIDER p = PRB_load_static_provider_library(TestMain, "Test");
    ASSERT_NE(p, PRB_NO_PROVIDER);
    EXPECT_EQ(PRB_load_static_provider_library(TestMain, "Test"), p);  // loaded once
    SCI_STREAM_FUNCTIONS f{};
    EXPECT_EQ(PRB_find_stream_provider("Sounds/a.tst", &f), 1);
    EXPECT_EQ(f.process(nullptr, nullptr, 0), 7);
    // A sub-file name is matched by its extension too, in any case; a bare "tst" without a dot has
    // none.
    EXPECT_EQ(PRB_find_stream_provider("*Bank*10*0.TsT", &f), 1);
    EXPECT_EQ(PRB_find_stream_provider("a.tsx", &f), 0);
    EXPECT_EQ(PRB_find_stream_provider("tst", &f), 0);
    // A null interface name with no entries takes out all that the provider registered.
    PRB_unregister_interface(p, nullptr, 0, nullptr);
    EXPECT_EQ(PRB_find_stream_provider("a.tst", &f), 0);
    EXPECT_EQ(PRB_find_entry(p, "SCI stream", "SCI_stream_open"), 0u);
    // The library goes too: a repeat of this test loads it afresh (every
    // other test loads what it uses for itself).
    PRB_unload_all_providers();
}

TEST(SonderDct, MatchesTheDirectFormula) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const double pi = std::acos(-1.0);
    for (s32 n : {2, 8, 64, 512, 1024, 2048}) {
        std::vector<double> c(static_cast<size_t>(n));
        for (auto& v : c) v = value(rng);
        std::vector<float> f(c.begin(), c.end());
        // One table made for 2048 serves every smaller power of two here.
        ASSERT_EQ(sdr_ddctf(n, f.data(), 2048, sdr_dct_table_2048()), 1);
        double worst = 0.0, peak = 0.0;
        for (s32 k = 0; k < n; ++k) {
            double x = 0.0;
            // The j = 0 term counts in full, not halved. Going through float gives the sum the
            // same rounded inputs as the transform.
            for (s32 j = 0; j < n; ++j) x += double(float(c[size_t(j)])) * std::cos(pi * j * (k + 0.5) / n);
            worst = std::max(worst, std::fabs(x - f[size_t(k)]));
            peak = std::max(peak, std::fabs(x));
        }
        // The error is measured against the largest output, as float rounding grows with it: a
        // peak of 10000 allows 0.2.
        EXPECT_LT(worst, peak * 2e-5) << n;
    }
    float c[4] = {1, 2, 3, 4};
    // Refused in turn: a length that is no power of two, one above the table's, and a table size
    // other than 2048. The array holds four floats, so 4096 must be refused before any is touched.
    EXPECT_EQ(sdr_ddctf(3, c, 2048, sdr_dct_table_2048()), 0);
    EXPECT_EQ(sdr_ddctf(4096, c, 2048, sdr_dct_table_2048()), 0);
    EXPECT_EQ(sdr_ddctf(4, c, 1024, sdr_dct_table_2048()), 0);
    EXPECT_EQ(c[0], 1.0f);
}

TEST(SonderWav, HeaderAndParserAgreeAndHostileChunksFail) {
    // 3 frames of stereo, written by hand after the canonical header.
    std::vector<u8> file(SDR_WAV_HEADER_SIZE);
    ASSERT_EQ(SDR_wav_header(file.data(), 32028, 2, 3), 1);
    // Little-endian fields: 3 frames x 4 bytes = 12 of data, 36 + 12 = 48 for RIFF, 32028 =
    // 0x7D1C, and 32028 x 4 = 128112 = 0x1F470 bytes a second.
    const u8 expected[44] = {'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                             16, 0, 0, 0, 1, 0, 2, 0, 0x1C, 0x7D, 0, 0, 0x70, 0xF4, 1, 0,
                             4, 0, 16, 0, 'd', 'a', 't', 'a', 12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data(), expected, 44), 0);
    for (int i = 0; i < 12; ++i) file.push_back(u8(i));
    SDR_WAV_INFO info{};
    ASSERT_EQ(SDR_wav_parse(file.data(), u32(file.size()), &info), 1);
    EXPECT_EQ(info.rate, 32028u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.frames, 3u);
    // The samples point into the caller's buffer, which must outlive the info.
    EXPECT_EQ(info.samples, file.data() + 44);
    // Cut short: the whole frames that are there.
    ASSERT_EQ(SDR_wav_parse(file.data(), u32(file.size() - 5), &info), 1);
    // 12 - 5 = 7 bytes of data hold one whole frame of 4.
    EXPECT_EQ(info.frames, 1u);
    // Every truncation and a huge chunk size are refused or bounded, never read past.
    for (size_t cut = 0; cut < 44; ++cut) {
        // A copy of exactly that length, so reading past it would leave the vector's own elements.
        std::vector<u8> head(file.begin(), file.begin() + long(cut));
        SDR_wav_parse(head.data(), u32(head.size()), &info);
    }
    std::vector<u8> bad = file;
    // The format chunk's size becomes 0xFFFFFFFF; added to position 20 in 32 bits it would wrap to
    // 19.
    bad[16] = 0xFF, bad[17] = 0xFF, bad[18] = 0xFF, bad[19] = 0xFF;
    EXPECT_EQ(SDR_wav_parse(bad.data(), u32(bad.size()), &info), 0);
    bad = file;
    bad[34] = 8;  // 8-bit samples
    EXPECT_EQ(SDR_wav_parse(bad.data(), u32(bad.size()), &info), 0);
}

}  // namespace
