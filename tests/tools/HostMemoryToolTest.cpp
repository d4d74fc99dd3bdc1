// halctool's writers are host tools: what they pack and write is bound by the
// host's memory, not by the console's heaps that the program (and halctool's
// readers) run on. Fixtures stay small by giving the process a small first
// arena (HALC_MEM1_SIZE) instead of writing files of tens of megabytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

// The default heap lives in the first arena: 4 MB leaves it well under the
// descriptions' working sets below.
const std::string kSmallConsole = "HALC_MEM1_SIZE=4";

std::string Noise(std::size_t n) {
    std::string bytes(n, '\0');
    unsigned seed = 7;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return bytes;
}

// One mesh of `vertices` positions, a triangle per three.
std::string ModelDescription(int vertices) {
    std::string values, triangles;
    for (int i = 0; i < vertices; ++i) values += std::to_string(i % 97) + " 0 " + std::to_string(i % 89) + " ";
    for (int i = 0; i + 2 < vertices; i += 3) {
        triangles += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " ";
    }
    return "<gimg><material name='m' shader='ColorShader'/><model name='M'><mesh name='a'>"
           "<attribute usage='9' type='0' count='3' values='" + values + "'/>"
           "<batch material='m' triangles='" + triangles + "'/></mesh></model></gimg>";
}

// One skinned mesh of `vertices` vertices on a one-bone skeleton.
std::string AnimationDescription(int vertices) {
    std::string text =
        "<marrow><skeleton name='S'><bone name='root' position='0 0 0'/></skeleton>"
        "<mesh name='M' members='Position BoneWeights BoneIndices'>";
    for (int i = 0; i < vertices; ++i) {
        text += "<vertex Position='" + std::to_string(i % 50) +
                " 0 1' BoneWeights='255 0 0 0' BoneIndices='0 0 0 0'/>";
    }
    text += "<bind bone='root'/><triangles material='0' indices='";
    for (int i = 0; i + 2 < vertices; i += 3) {
        text += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " ";
    }
    return text + "'/></mesh><model name='Mo' skeleton='S'><mesh name='M'/></model></marrow>";
}

// A movie of `count` radial gradients that no shape uses.
std::string GradientMovie(int count) {
    std::string text = "<movie name='many' width='64' height='32' fps='30'>";
    for (int i = 0; i < count; ++i) {
        text += "<gradient mode='1'><stop ratio='0' color='#000000FF'/><stop ratio='1' color='#" +
                std::to_string(10 + i % 90) + "FF00FF'/></gradient>";
    }
    return text + "</movie>";
}

// A 16-bit stereo WAV of `frames` frames at 32,000 Hz: a slow sine, which
// the encoder packs about fourteen to one.
std::string SineWav(uint32_t frames) {
    const auto le = [](uint32_t v, int n) {
        std::string bytes;
        for (int i = 0; i < n; ++i) bytes += char(v >> (8 * i));
        return bytes;
    };
    std::string data;
    data.reserve(std::size_t(frames) * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const int v = int(8000 * std::sin(0.05 * i));
        data += le(uint32_t(v) & 0xFFFF, 2) + le(uint32_t(-v) & 0xFFFF, 2);
    }
    return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
           le(32000, 4) + le(32000 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(uint32_t(data.size()), 4) + data;
}

}  // namespace

// A 6.4 MB member, stored and compressed: packed, listed and given back
// byte for byte (the archive and the packer's copies are twice the member).
TEST(HostMemoryToolTest, AnArchiveTakesAndGivesBackAMemberOfSixMegabytes) {
    const auto dir = tooltest::WorkFolder("host_memory_dat");
    std::filesystem::create_directories(dir / "content");
    const std::string member = Noise(6400000);
    tooltest::Spit(dir / "content" / "big.bin", member);
    for (const char* option : {"", " --compress"}) {
        const tooltest::run_result pack = tooltest::RunHalctool(std::string("dat create content a.dat") + option, dir);
        ASSERT_EQ(0, pack.Status) << option << pack.Err;
        const tooltest::run_result list = tooltest::RunHalctool("dat list a.dat", dir);
        ASSERT_EQ(0, list.Status) << option << list.Err;
        EXPECT_NE(std::string::npos, list.Out.find(" 6400000 " + std::string(*option ? "1" : "0") + " big.bin\n"))
            << list.Out;
        const tooltest::run_result cat = tooltest::RunHalctool("dat cat a.dat big.bin", dir);
        ASSERT_EQ(0, cat.Status) << option << cat.Err;
        EXPECT_TRUE(cat.Out == member) << option << ": " << cat.Out.size() << " bytes given back";
    }
}

// Each writer on a console of a 4 MB first arena, then the matching reader
// (on that console's heaps) takes what it wrote.
TEST(HostMemoryToolTest, WritersAreNotBoundByTheConsoleHeaps) {
    const auto dir = tooltest::WorkFolder("host_memory_writers");
    tooltest::Spit(dir / "model.xml", ModelDescription(60000));
    tooltest::Spit(dir / "arm.xml", AnimationDescription(6000));
    tooltest::Spit(dir / "zeros.bin", std::string(6000000, '\0'));  // a few hundred bytes packed
    std::string materials = "<gimg>";
    for (int i = 0; i < 40000; ++i) materials += "<material name='m' shader='ColorShader'/>";
    tooltest::Spit(dir / "materials.xml", materials + "</gimg>");  // 1.2 MB written, 40,000 names printed
    struct Case {
        const char* write;
        const char* read;
        const char* expected;  // in the reader's output
    };
    const Case cases[] = {
        {"gimg write model.xml m.gimg", "gimg dump m.gimg", "mesh a "},
        {"gimg write materials.xml mm.gimg", "gimg dump mm.gimg", "material m ColorShader"},
        {"marrow build arm.xml a.mrw", "marrow dump a.mrw", "Mo"},
        {"marrow build arm.xml a.mrrz", "marrow dump a.mrrz", "Mo"},
        {"kompa encode --algo 1 model.xml m.kmp", "kompa decode --algo 1 m.kmp back.xml", ""},
        {"kompa encode --algo 0 zeros.bin z.kmp", "kompa decode --algo 0 z.kmp zeros.back", ""},
    };
    for (const Case& c : cases) {
        const tooltest::run_result write = tooltest::RunHalctool(c.write, dir, kSmallConsole);
        EXPECT_EQ(0, write.Status) << c.write << ": " << write.Err;
        const tooltest::run_result read = tooltest::RunHalctool(c.read, dir, kSmallConsole);
        EXPECT_EQ(0, read.Status) << c.read << ": " << read.Err;
        EXPECT_NE(std::string::npos, read.Out.find(c.expected)) << c.read << ": " << read.Out.substr(0, 400);
    }
}

// A reader stays on the console's heaps, as the program reads: a file larger
// than they can take is refused with one line, never the end of the tool.
TEST(HostMemoryToolTest, ReadersRefuseAFileTheirHeapsCannotHold) {
    const auto dir = tooltest::WorkFolder("host_memory_readers");
    tooltest::Spit(dir / "big.bin", std::string(5000000, '\0'));
    for (const char* command : {"gimg dump big.bin", "zwk dump big.bin", "zwk run big.bin --frames 1",
                                "vorna info big.bin", "profile dump big.bin"}) {
        const tooltest::run_result read = tooltest::RunHalctool(command, dir, kSmallConsole);
        EXPECT_EQ(1, read.Status) << command << ": " << read.Err;
        EXPECT_EQ(1, tooltest::Lines(read.Err)) << command << ": " << read.Err;
    }
}

// The recording host that plays a movie for the tool keeps a log line and an
// object for each of 20,000 gradients (more than a 4 MB console holds): the
// tool's own tables, on host memory, while the movie plays on the console.
TEST(HostMemoryToolTest, TheRecordingHostKeepsItsLogAndObjectsOnHostMemory) {
    const auto dir = tooltest::WorkFolder("host_memory_recording");
    tooltest::Spit(dir / "many.xml", GradientMovie(20000));
    const tooltest::run_result build = tooltest::RunHalctool("zwk build many.xml many.zwk", dir, kSmallConsole);
    ASSERT_EQ(0, build.Status) << build.Err;
    const tooltest::run_result run = tooltest::RunHalctool("zwk run many.zwk --frames 2", dir, kSmallConsole);
    EXPECT_EQ(0, run.Status) << run.Err;
    // One call-out per gradient and the frame's own.
    EXPECT_NE(std::string::npos, run.Out.find("frame 1 status 0 calls 20009 ")) << run.Out.substr(0, 400);
    EXPECT_NE(std::string::npos, run.Out.find("frame 2 status 0 ")) << run.Out.substr(0, 400);
    const tooltest::run_result dump = tooltest::RunHalctool("zwk dump many.zwk", dir, kSmallConsole);
    EXPECT_EQ(0, dump.Status) << dump.Err;
    EXPECT_NE(std::string::npos, dump.Out.find("\nframe 1\n")) << dump.Out.substr(dump.Out.size() - 200);
}

// A step that traces 20,000 lines of 256 characters (5 MB of printout, more
// than a 4 MB console holds): the lines the tool keeps until it prints them
// are its own, on host memory, under both players.
TEST(HostMemoryToolTest, AStepsPrintoutIsKeptOnHostMemory) {
    const auto dir = tooltest::WorkFolder("host_memory_printout");
    tooltest::Spit(dir / "trace.xml",
                   "<movie name='t' width='64' height='32' fps='30'><script>var s = '0123456789abcdef'; var k = 0;"
                   " while (k &lt; 4) { s = s + s; k++; } var i = 0; while (i &lt; 20000) { trace(s); i++; } stop();"
                   "</script></movie>");
    const tooltest::run_result build = tooltest::RunHalctool("zwk build trace.xml trace.zwk", dir, kSmallConsole);
    ASSERT_EQ(0, build.Status) << build.Err;
    for (const char* command : {"zwk run trace.zwk --frames 1", "vesk run trace.zwk --frames 1"}) {
        const tooltest::run_result run = tooltest::RunHalctool(command, dir, kSmallConsole);
        EXPECT_EQ(0, run.Status) << command << ": " << run.Err;
        std::size_t traces = 0;
        for (std::size_t at = run.Out.find("trace 0123"); at != std::string::npos; at = run.Out.find("trace 0123", at + 1)) {
            ++traces;
        }
        EXPECT_EQ(20000u, traces) << command;
    }
}

// A picture the tool makes of what it read is its own output: a 1024 x 1024
// texture (a 512 KB file the console holds) read into a 4 MB picture and its
// encoder's buffer, more than a 4 MB console holds beside it.
TEST(HostMemoryToolTest, APictureOfATextureIsMadeOnHostMemory) {
    const auto dir = tooltest::WorkFolder("host_memory_picture");
    // The engine's texture header: signature, I4 (0), 1024 x 1024, one level
    // of 512 KB, no flags, big-endian words.
    std::string file = "fitness q5 texture  ";
    for (unsigned v : {0u, 1024u, 1024u, 1u, 0u}) {
        for (int k = 0; k < 4; ++k) file.push_back(char(v >> (24 - 8 * k)));
    }
    file.append(24, '\0');
    for (int k = 0; k < 4; ++k) file.push_back(char((1024u * 1024u / 2u) >> (24 - 8 * k)));
    file += Noise(1024 * 1024 / 2);
    tooltest::Spit(dir / "i4.q5", file);
    const tooltest::run_result read = tooltest::RunHalctool("q5 read i4.q5 i4.tga", dir, kSmallConsole);
    EXPECT_EQ(0, read.Status) << read.Err;
    EXPECT_EQ(18u + 1024u * 1024u * 4u, tooltest::Slurp(dir / "i4.tga").size());
}

// Decoding is read then written: the stream decodes as the game's does, and
// the WAV it fills (2 MB from a file of about 150 KB) is the tool's output.
TEST(HostMemoryToolTest, AnAudioFileDecodesIntoAWavOnHostMemory) {
    const auto dir = tooltest::WorkFolder("host_memory_decode");
    const std::string wav = SineWav(32000 * 16);
    tooltest::Spit(dir / "s.wav", wav);
    const tooltest::run_result encode = tooltest::RunHalctool("vorna encode s.wav s.vorna", dir, kSmallConsole);
    ASSERT_EQ(0, encode.Status) << encode.Err;
    const tooltest::run_result decode = tooltest::RunHalctool("vorna decode s.vorna back.wav", dir, kSmallConsole);
    EXPECT_EQ(0, decode.Status) << decode.Err;
    EXPECT_EQ(wav.size(), tooltest::Slurp(dir / "back.wav").size());
}

// The mix a play captures is the tool's output: 40 s at 32,028 Hz stereo is
// 5 MB, more than a 4 MB console holds, while the bank plays as the game's.
TEST(HostMemoryToolTest, ACapturedMixIsKeptOnHostMemory) {
    const auto dir = tooltest::WorkFolder("host_memory_mix");
    const std::string bank = std::string(HALC_BINARY_DIR) + "/disc/wii/Sound/SOUNDBANKS/UI.SDSBNK";
    const tooltest::run_result play = tooltest::RunHalctool(
        "sdsbnk play '" + bank + "' Global/PreloadWii --ms 40000 --wav mix.wav", dir, kSmallConsole);
    EXPECT_EQ(0, play.Status) << play.Err;
    EXPECT_EQ(44u + 40u * 32028u * 4u, tooltest::Slurp(dir / "mix.wav").size());
}
