// halctool particles: a particle system read from XML or binary XML, stepped
// and printed; the outputs are worked out by hand from the emission rate and
// the seeded draws (seed 1: rand 16838, 5758, 10113).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolTestSupport.h"

namespace {

// The emission count is a running sum whose whole part is emitted and whose fraction is carried.
// At 100 a second and 1/60 s a frame each step adds 1.666667: frame 1 emits 1 and carries
// 0.666667, and frame 2 reaches 2.333333, emits 2 and carries 0.333333. A build that dropped the
// fraction would show 2 live particles in frame 2 instead of 3.
TEST(ParticlesToolTest, HundredPerSecondCarriesTheFractionFrameByFrame) {
    const std::filesystem::path work = tooltest::WorkFolder("halctool-particles");
    tooltest::Spit(work / "f.xml",
                   "<FastParticleSystem><V id=\"numParticles\" val=\"100\"/><V id=\"emitter\" val=\"100\"/>"
                   "<Section id=\"lifeTime\"><V id=\"Type\" val=\"0\"/>"
                   "<Section id=\"emitter\"><V id=\"Value\" val=\"1\"/></Section></Section></FastParticleSystem>");
    // Without --dt the expected numbers rest on a step of 1/60 s. The first number after the index
    // is the life left, and the frame of birth already costs one step: 1 - 1/60 = 0.983333.
    const tooltest::run_result result = tooltest::RunHalctool("particles f.xml --frames 2", work);
    EXPECT_EQ(result.Status, 0) << result.Err;
    // Frame 2: particle 0 has fallen 1/60 s at the velocity gravity gave it in frame 1 (9.81 / 3600).
    EXPECT_EQ(result.Out,
              "frame 1 live 1 carry 0.666667\n"
              "particle 0 0.983333 0.000000 0.000000 0.000000\n"
              "frame 2 live 3 carry 0.333333\n"
              "particle 0 0.966667 0.000000 -0.002725 0.000000\n"
              "particle 1 0.983333 0.000000 0.000000 0.000000\n"
              "particle 2 0.983333 0.000000 0.000000 0.000000\n");
}

TEST(ParticlesToolTest, SeededBoxFromBinaryXmlAsFromXml) {
    const std::filesystem::path work = tooltest::WorkFolder("halctool-particles-box");
    // Typed values for bml from-xml; the same file, untyped, for the XML reader.
    const std::string typed =
        "<Root><s32 id=\"numParticles\" val=\"4\"/><float id=\"emitter\" val=\"2\"/>"
        "<vec3 id=\"gravity\" x=\"0\" y=\"0\" z=\"0\"/>"
        "<Section id=\"position\"><s32 id=\"Type\" val=\"1\"/><Section id=\"emitter\">"
        "<vec3 id=\"Position\" x=\"10\" y=\"0\" z=\"0\"/><vec3 id=\"Size\" x=\"1\" y=\"2\" z=\"4\"/></Section></Section>"
        "<Section id=\"lifeTime\"><s32 id=\"Type\" val=\"0\"/><Section id=\"emitter\"><float id=\"Value\" val=\"1\"/>"
        "</Section></Section></Root>";
    tooltest::Spit(work / "typed.xml", typed);
    std::string plain = typed;
    for (const std::string type : {"s32", "float", "vec3"}) {
        // The search restarts from the front after each replacement and ends because a renamed tag
        // no longer matches. The trailing space in the pattern limits it to opening tags, which is
        // enough as the typed values close themselves.
        for (size_t at = plain.find("<" + type + " "); at != std::string::npos; at = plain.find("<" + type + " ")) {
            // Skips the "<" and swaps only the type name, so <s32 id= becomes <V id=.
            plain.replace(at + 1, type.size(), "V");
        }
    }
    tooltest::Spit(work / "plain.xml", plain);
    const tooltest::run_result convert = tooltest::RunHalctool("bml from-xml typed.xml box.bml", work);
    ASSERT_EQ(convert.Status, 0) << convert.Err;
    // dt 0.5 x 2/s = 1 particle; x = 10 + 455 / 16384.5, y = 2 x -10625 / 16384.5, z = 4 x -6270 / 16384.5.
    const std::string expected =
        "frame 1 live 1 carry 0.000000\n"
        "particle 0 0.500000 10.027770 -1.296957 -1.530715\n";
    for (const char* file : {"box.bml", "plain.xml"}) {
        // The seed fixes the three draws, taken in the order x, y, z: 16838 - 16383 = 455 gives
        // the x offset.
        const tooltest::run_result result =
            tooltest::RunHalctool(std::string("particles ") + file + " --frames 1 --dt 0.5 --seed 1", work);
        EXPECT_EQ(result.Status, 0) << file << ": " << result.Err;
        EXPECT_EQ(result.Out, expected) << file;
    }
}

TEST(ParticlesToolTest, UnreadableFilesAndBadArguments) {
    const std::filesystem::path work = tooltest::WorkFolder("halctool-particles-bad");
    tooltest::Spit(work / "cut.xml", "<FastParticleSystem><V id=\"numParticles\" val=\"4\"/>");
    // The explicit length is needed because the first byte is a NUL, which would otherwise end the
    // string at once.
    tooltest::Spit(work / "cut.bml", std::string("\0lmb\x18\x00", 6));
    struct Case {
        const char* arguments;
        int status;
    };
    // Status 1 is for files that cannot be read, 2 for a bad command line. The cut.xml rows
    // expecting 2 also pin the order: bad arguments win over the unreadable file.
    const Case cases[] = {
        {"particles missing.xml --frames 1", 1}, {"particles cut.xml --frames 1", 1},
        {"particles cut.bml --frames 1", 1},     {"particles cut.xml", 2},
        {"particles cut.xml --frames x", 2},     {"particles --frames 1", 2},
    };
    for (const Case& c : cases) {
        const tooltest::run_result result = tooltest::RunHalctool(c.arguments, work);
        EXPECT_EQ(result.Status, c.status) << c.arguments;
        EXPECT_TRUE(result.Out.empty()) << c.arguments;
        if (c.status == 1) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(result.Err.rfind("halctool: ", 0), 0u) << c.arguments << ": " << result.Err;
        }
    }
}

}  // namespace
