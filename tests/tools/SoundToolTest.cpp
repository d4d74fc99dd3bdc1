// halctool sdsbnk and vorna, run as a user would: a bank built from XML dumps
// every definition; damaged banks and Vorn-audio files exit 1 with a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/Checksum.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::run_result;
using tooltest::Slurp;
using tooltest::Spit;

// Each use calls WorkFolder again, so the tests rely on every call giving the same folder with its
// files kept: one call places s.wav there, a later one runs the tool on it.
std::filesystem::path Dir() { return tooltest::WorkFolder("sound_tool_test"); }

// Runs with Dir() as the working folder, which lets the arguments and the XML name files without a
// path.
run_result Halc(const std::string& arguments) { return tooltest::RunHalctool(arguments, Dir()); }

// Builds a 16-bit PCM WAV in memory: interleaved samples first, then a 44-byte header whose sizes
// come from the finished data.
std::string Wav(uint32_t rate, uint32_t channels, uint32_t frames) {
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            // The two sines together peak below 12,000, inside the 16-bit range. The slow one runs
            // (c + 1) times as fast in channel c, so left and right differ and a swap of channels
            // would change the data.
            const int v = int(9000 * std::sin(0.01 * i * (c + 1)) + 3000 * std::sin(0.2 * i));
            data += char(v & 0xFF);
            data += char((v >> 8) & 0xFF);
        }
    }
    // Gives the low n bytes of v, lowest first, as RIFF fields are stored: le(16, 4) is 10 00 00
    // 00 in hex.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    // The RIFF size leaves out its own first 8 bytes, hence 36 + data. For 30,000 stereo frames
    // the data is 120,000 bytes, the size field 120,036 and the file 120,044.
    return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) +
           le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" +
           le(uint32_t(data.size()), 4) + data;
}

// Several values are picked for what the dump makes of them: delayMin above delayMax, a loopCount
// of 255, a marker position padded with zeros, and one song file used both stored in the bank and
// separate from it.
const char* Description = R"(<sdsbnk>
  <events entry="Music.evt">
    <event name="shape1">9;3;4;hello;</event>
    <event name="start"><start soundList="UI.SDSBNK/A:1:" labels="Music" delayMin="300" delayMax="200" loopCount="1" evictionMode="5"/></event>
    <event name="stop"><control query="Music" loopCount="255" action="3"/></event>
  </events>
  <presets entry="UI.pst">
    <preset name="Loud" mask="0x41"><property name="Volume" value="1.5"/></preset>
    <preset name="Soft" mask="0x1"/>
  </presets>
  <environments entry="Rooms.env">
    <environment name="Hall"><property name="Reverb" value="0.3"/></environment>
  </environments>
  <sound name="Music/Song" file="s.VORNA" align="32"/>
  <sound name="Music/Apart" file="s.VORNA" separate="1"/>
  <markers sound="Music/Song"><marker name="LoopStart" position="0000000000000000100"/><marker name="LoopEnd" position="900"/></markers>
</sdsbnk>
)";

TEST(SoundTool, VornaEncodeDecodeInfo) {
    Spit(Dir() / "s.wav", Wav(22050, 2, 30000));
    ASSERT_EQ(Halc("vorna encode s.wav s.VORNA").Status, 0);
    run_result info = Halc("vorna info s.VORNA");
    ASSERT_EQ(info.Status, 0) << info.Err;
    // rfind with position 0 tests for a prefix, so whatever follows the last space is left open.
    // 30,000 samples at 22,050 Hz last 1360.5 ms, printed as 1360; 32 frames at 16 per seek point
    // give 2 points.
    EXPECT_EQ(info.Out.rfind("rate=22050 channels=2 samples=30000 ms=1360 frames=32 seekpoints=2 perseek=16 version=2 ", 0),
              0u)
        << info.Out;
    ASSERT_EQ(Halc("vorna decode s.VORNA o.wav").Status, 0);
    // Equal sizes show that the decoder gives back exactly 30,000 frames, with no padding left at
    // the end. The sample values are not compared here.
    EXPECT_EQ(Slurp(Dir() / "o.wav").size(), Slurp(Dir() / "s.wav").size());
    ASSERT_EQ(Halc("vorna encode s.wav v0.VORNA --version 0 --seek-frames 4").Status, 0);
    info = Halc("vorna info v0.VORNA");
    // The same 32 frames with a seek point every 4 give 8 points; a version 0 file reports perseek
    // as 0.
    EXPECT_NE(info.Out.find("seekpoints=8 perseek=0 version=0"), std::string::npos) << info.Out;

    // Damaged files: truncated, a broken header, garbage.
    const std::string good = Slurp(Dir() / "s.VORNA");
    Spit(Dir() / "cut.VORNA", good.substr(0, good.size() / 2));
    // Keeps the four-byte tag and the file's length and overwrites bytes 4 to 7 only, so the tag
    // alone must not be enough to accept the header.
    Spit(Dir() / "head.VORNA", "1FCB" + std::string(4, '\x09') + good.substr(8));
    Spit(Dir() / "junk.VORNA", std::string(500, 'j'));
    // missing.VORNA is not written by this test: a file that cannot be opened must end like a
    // damaged one, with status 1 and a single line.
    for (const char* bad : {"cut.VORNA", "head.VORNA", "junk.VORNA", "missing.VORNA"}) {
        const run_result r = Halc(std::string("vorna decode ") + bad + " x.wav");
        EXPECT_EQ(r.Status, 1) << bad;
        EXPECT_EQ(tooltest::Lines(r.Err), 1) << bad << ": " << r.Err;
        EXPECT_EQ(Halc(std::string("vorna info ") + bad).Status, 1) << bad;
    }
    // Wrong arguments exit 2, apart from the 1 that bad files give.
    EXPECT_EQ(Halc("vorna encode s.wav x.VORNA --version 3").Status, 2);
    EXPECT_EQ(Halc("vorna").Status, 2);
}

// Reads a little-endian word. The uint8_t casts come before the widening because a signed char of
// 0x80 or more would otherwise fill the upper bits with ones. The caller must keep at + 3 inside
// the string.
uint32_t Le32At(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
// Overwrites four bytes in place, the inverse of Le32At; the string must already reach past at +
// 3, and its length stays the same.
void Put32At(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Cut at a frame boundary, the header's size and sample count no longer match
// the file; garbage in front of the first frame is passed over by decoding.
TEST(SoundTool, VornaFilesFoundDamagedFromOutside) {
    Spit(Dir() / "f.wav", Wav(16000, 1, 16000));
    ASSERT_EQ(Halc("vorna encode f.wav f.VORNA").Status, 0);
    const std::string good = Slurp(Dir() / "f.VORNA");
    // Frames start after the 24-byte header and a seek table of two-byte entries, whose count is
    // at byte 20. With 2 entries the first frame is at 28.
    const size_t first = 24 + 2 * size_t(uint8_t(good[20]) | uint8_t(good[21]) << 8);
    size_t boundary = first;
    // Each frame has a 4-byte header with its payload length in bytes 2 and 3, so a payload of 300
    // moves the boundary on by 304. Ending exactly between frames keeps a half-read frame from
    // being the reason for the refusal.
    for (int i = 0; i < 10; ++i) boundary += 4 + (uint8_t(good[boundary + 2]) | uint8_t(good[boundary + 3]) << 8);
    std::string cut = good.substr(0, boundary);
    Spit(Dir() / "cut.VORNA", cut);
    // The size field at byte 16 still holds the whole file's length, which is what gives this copy
    // away.
    run_result r = Halc("vorna info cut.VORNA");
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_EQ(tooltest::Lines(r.Err), 1) << r.Err;
    // The size set to match: ten frames hold 4,800 of the 16,000 samples.
    Put32At(cut, 16, uint32_t(cut.size()));
    Spit(Dir() / "cut2.VORNA", cut);
    r = Halc("vorna info cut2.VORNA");
    EXPECT_EQ(r.Status, 1) << r.Out;
    // With the size field right, only counting the frames shows the loss: ten frames of 480
    // samples against the 16,000 in the header.
    EXPECT_NE(r.Err.find("10 frames hold 4800 samples, the header gives 16000"), std::string::npos) << r.Err;
    // A seek table of half a billion entries in a 258-byte file.
    std::string huge = good.substr(0, 24);
    huge[4] = 1;
    Put32At(huge, 16, 0xFFFFFFFFu);
    // This is 536,608,768 entries. Its low 16 bits are zero, so a reader taking only two bytes
    // would see an empty table. Both words are set while the string is 24 bytes long, before
    // resize adds the filler.
    Put32At(huge, 20, 0x1FFC0000u);
    huge.resize(258, '\x10');
    Spit(Dir() / "huge.VORNA", huge);
    EXPECT_EQ(Halc("vorna info huge.VORNA").Status, 1);
    EXPECT_EQ(Halc("vorna decode huge.VORNA h.wav").Status, 1);

    // The 37 stray bytes go between the seek table and the first frame, and the size field is then
    // raised to match, leaving the garbage as the only thing wrong.
    std::string garbage = good.substr(0, first) + std::string(37, '\x55') + good.substr(first);
    Put32At(garbage, 16, uint32_t(garbage.size()));
    Spit(Dir() / "g.VORNA", garbage);
    r = Halc("vorna decode g.VORNA g.wav");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(Halc("vorna decode f.VORNA f2.wav").Status, 0);
    // Identical output means that skipping the garbage neither loses a sample nor adds one.
    EXPECT_EQ(Slurp(Dir() / "g.wav"), Slurp(Dir() / "f2.wav"));
    EXPECT_EQ(Halc("vorna info g.VORNA").Status, 1);  // info reads frames strictly
}

// Entry names are keys: the writer refuses two entries of one name, but a
// bank holding them (patched in) opens, each entry with its own definitions.
// Bytes after a complete bank are not refused: the container fixes no file
// length.
TEST(SoundTool, SdsbnkEntryNamesAreUniqueWhenWrittenAndTrailingBytesAreKept) {
    // The two names differ only in case, so the refusal also shows that entry names are compared
    // without regard to case.
    Spit(Dir() / "two.xml", R"(<sdsbnk>
  <events entry="A.evt"><event name="x">9;3;</event></events>
  <events entry="a.EVT"><event name="y">9;3;</event></events>
</sdsbnk>
)");
    run_result r = Halc("sdsbnk build two.xml two.SDSBNK");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(tooltest::Lines(r.Err), 1) << r.Err;
    EXPECT_NE(r.Err.find("two entries are named a.EVT"), std::string::npos) << r.Err;

    Spit(Dir() / "one.xml", R"(<sdsbnk>
  <events entry="Alpha.evt"><event name="x">9;3;</event></events>
  <events entry="Bravo.evt"><event name="y">)" + std::string(3000, '9') + R"(</event></events>
</sdsbnk>
)");
    ASSERT_EQ(Halc("sdsbnk build one.xml one.SDSBNK").Status, 0);
    const std::string bank = Slurp(Dir() / "one.SDSBNK");
    r = Halc("sdsbnk dump one.SDSBNK");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string dumped = r.Out;
    Spit(Dir() / "tail.SDSBNK", bank + std::string(100, '\x7F'));
    r = Halc("sdsbnk dump tail.SDSBNK");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The first line of a dump names the bank file, which differs between the two runs, so the
    // comparison starts at the first line break.
    EXPECT_EQ(r.Out.substr(r.Out.find('\n')), dumped.substr(dumped.find('\n')));

    // Bravo.evt renamed in the directory, its block sealed again.
    for (const std::string second : {"alpha", "Alpha"}) {
        std::string dup = bank;
        const size_t block = Le32At(dup, 100);
        // The word at block + 20 is an offset counted from its own position, and the second
        // entry's name lies 52 bytes beyond the place it leads to. The assertion below stops the
        // test if the layout moves, before wrong bytes are patched.
        const size_t at = block + 20 + Le32At(dup, block + 20) + 52;
        ASSERT_EQ(dup.substr(at, 9), "Bravo.evt");
        // Both replacements have five letters like Bravo, so nothing after the name shifts and the
        // stored offsets stay valid.
        dup.replace(at, 5, second);
        // The checksum at block + 8 lies inside the range it covers and counts as zero there. It
        // must be cleared before the block is copied out and summed, or the new seal would not
        // match.
        Put32At(dup, block + 8, 0);
        const std::string stored = dup.substr(block, Le32At(dup, block + 4));
        Put32At(dup, block + 8, MathUtil::Crc32(stored.data(), int(stored.size()), 0));
        Spit(Dir() / "dup.SDSBNK", dup);
        r = Halc("sdsbnk dump dup.SDSBNK");
        ASSERT_EQ(r.Status, 0) << second << ": " << r.Err;
        std::vector<std::string> lines;
        // Starts after the bank's own line and keeps 24 characters of each line, as entry lines go
        // on with further fields and Bravo's event text is 3,000 digits long.
        for (size_t from = r.Out.find('\n') + 1; from < r.Out.size();) {
            const size_t end = r.Out.find('\n', from);
            lines.push_back(r.Out.substr(from, end - from).substr(0, 24));
            from = end + 1;
        }
        // The renamed entry keeps file=Bravo.evt, since only its directory name was patched. Its
        // event must show Bravo's digits: a lookup by name alone could give Alpha's 9;3; twice.
        std::vector<std::string> expected = {"entry Alpha.evt file=Alpha.evt", "event Alpha/x = 9;3;",
                                             "entry " + second + ".evt file=Bravo.evt",
                                             "event " + second + "/y = 9999999999999999999999"};
        for (std::string& line : expected) line = line.substr(0, 24);
        EXPECT_EQ(lines, expected) << second;
    }
}

TEST(SoundTool, SdsbnkBuildAndDump) {
    Spit(Dir() / "s.wav", Wav(16000, 1, 2000));
    ASSERT_EQ(Halc("vorna encode s.wav s.VORNA").Status, 0);
    Spit(Dir() / "d.xml", Description);
    run_result r = Halc("sdsbnk build d.xml UI.SDSBNK");
    ASSERT_EQ(r.Status, 0) << r.Err;
    r = Halc("sdsbnk dump UI.SDSBNK");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string& out = r.Out;
    EXPECT_EQ(out.rfind("bank UI.SDSBNK: 6 entries, ", 0), 0u) << out;
    // In the start event both delays read 00c8, hex for 200: the minimum of 300 is brought down to
    // the maximum. The loopCount of 255 shows as ff, and the padded marker position as 100. The
    // file between the asterisks tells the separate song from the one stored in the bank.
    for (const char* line : {
             "event Music/shape1 = 9;3;4;hello;\n",
             "event Music/start = 9;3;1;UI.SDSBNK/A:1:;;;;;Music;0;1;00c8;00c8;80;01;;1.000000;1.000000;1.000000;"
             "1.000000;0;\n",
             "event Music/stop = 9;3;2;Music;;;;;ff;3;\n",
             "preset UI/Loud mask=0x41\n",
             "preset UI/Soft mask=0x1\n",
             "environment Rooms/Hall\n",
             "markers Music/Song LoopStart=100 LoopEnd=900\n",
             "sound Music/Apart *s.VORNA*",
             "sound Music/Song *UI.SDSBNK*",
             "entry Music.evt file=Music.evt type= flags=0 stored=",
             "entry Music/Song file=s.VORNA type=.VORNA flags=0 stored=",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // The sub-file of the stored sound decodes like the file itself.
    const size_t at = out.find("sound Music/Song ");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of the search text "sound Music/Song ", so sub is the rest of that line. It
    // is quoted in the command because a shell would expand its asterisks.
    const std::string sub = out.substr(at + 17, out.find('\n', at) - at - 17);
    r = Halc("vorna decode '" + sub + "' sub.wav");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(Halc("vorna decode s.VORNA whole.wav").Status, 0);
    EXPECT_EQ(Slurp(Dir() / "sub.wav"), Slurp(Dir() / "whole.wav"));

    // A truncated copy, and one with a CRC-covered byte flipped.
    const std::string bank = Slurp(Dir() / "UI.SDSBNK");
    Spit(Dir() / "cut.SDSBNK", bank.substr(0, bank.size() - 10));
    r = Halc("sdsbnk dump cut.SDSBNK");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Failed to read expected amount of data (e.g., file truncated)"), std::string::npos) << r.Err;
    std::string flipped = bank;
    // Flipping one bit leaves the length unchanged, so only the checksum can notice it.
    flipped[120] ^= 0x20;  // inside the event text
    Spit(Dir() / "flip.SDSBNK", flipped);
    r = Halc("sdsbnk dump flip.SDSBNK");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("File is corrupt (failed CRC or other integrity check)"), std::string::npos) << r.Err;
    EXPECT_EQ(tooltest::Lines(r.Err), 1);
    // A flipped byte in a sound's data fails that entry's check too.
    std::string sound = bank;
    // Music/Apart stays outside the bank, so the first tag found belongs to Music/Song, the entry
    // the message must name.
    const size_t data = bank.find("1FCB");
    ASSERT_NE(data, std::string::npos);
    sound[data + 40] ^= 1;
    Spit(Dir() / "snd.SDSBNK", sound);
    r = Halc("sdsbnk dump snd.SDSBNK");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Music/Song: File is corrupt"), std::string::npos) << r.Err;

    // A priority of 300 is an error that stops the build, unlike the delayMin of 300 above, which
    // is merely lowered.
    Spit(Dir() / "bad.xml", "<sdsbnk><events entry=\"A.evt\"><event name=\"x\"><start priority=\"300\"/></event></events></sdsbnk>");
    r = Halc("sdsbnk build bad.xml B.SDSBNK");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(tooltest::Lines(r.Err), 1);
    EXPECT_EQ(Halc("sdsbnk dump").Status, 2);
}

}  // namespace

namespace {

// A song streamed from the bank plays from the first millisecond: the mix
// written equals "vorna decode" of the song for the whole run.
TEST(SoundTool, SdsbnkPlayRunsTheEventsAndWritesTheMix) {
    // Two seconds of sound, longer than the 1.5 s run below, so the song is still playing when the
    // mix ends.
    Spit(Dir() / "song.wav", Wav(32028, 2, 32028 * 2));
    ASSERT_EQ(Halc("vorna encode song.wav song.VORNA").Status, 0);
    Spit(Dir() / "play.xml", R"(<sdsbnk>
  <events entry="Music.evt">
    <event name="shape1"><start soundList="P.SDSBNK/Music/Song:1:" labels="WorkoutMusic" stream="1" loopCount="1"/></event>
    <event name="note">9;3;4;a comment;</event>
  </events>
  <sound name="Music/Song" file="song.VORNA" align="32"/>
</sdsbnk>
)");
    ASSERT_EQ(Halc("sdsbnk build play.xml P.SDSBNK").Status, 0);
    run_result r = Halc("sdsbnk play P.SDSBNK Music/shape1 --ms 1500 --wav m.wav");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("0 ms P.SDSBNK/Music/Song pending\n1 ms P.SDSBNK/Music/Song playing\nBase Directory: ", 0), 0u)
        << r.Out;
    EXPECT_NE(r.Out.find("\tP.SDSBNK/Music/Song, labelled (WorkoutMusic) - status playing\n"), std::string::npos)
        << r.Out;
    ASSERT_EQ(Halc("vorna decode song.VORNA d.wav").Status, 0);
    const std::string mix = Slurp(Dir() / "m.wav"), decoded = Slurp(Dir() / "d.wav");
    // 32,028 x 1.5 is 48,042 frames of 4 bytes each, after a 44-byte header.
    ASSERT_EQ(mix.size(), 44u + 4u * 48042);  // 1.5 s at 32,028 Hz
    // The explicit length of 4 keeps the two zero bytes, at which a plain literal would end.
    // 0x7D1C is 32,028.
    EXPECT_TRUE(mix.compare(24, 4, std::string("\x1C\x7D\0\0", 4)) == 0);  // 32,028 Hz
    ASSERT_GT(decoded.size(), mix.size());
    // Both sides start at byte 44 because the headers differ: they carry the lengths of 1.5 s and
    // of the whole song.
    EXPECT_TRUE(mix.compare(44, std::string::npos, decoded, 44, mix.size() - 44) == 0);
    // One millisecond is about 32 frames, or 128 bytes. A few leading zeros are allowed, since the
    // sines start at zero; an all-silent mix gives npos and fails.
    EXPECT_TRUE(mix.find_first_not_of('\0', 44) < 44 + 4 * 32u);  // sound in the first millisecond

    // Without --ms the run ends when the song has.
    r = Halc("sdsbnk play P.SDSBNK Music/shape1 Music/note");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const size_t done = r.Out.find(" ms P.SDSBNK/Music/Song complete\n");
    ASSERT_NE(done, std::string::npos) << r.Out;
    // Goes back to the start of the line holding the match, and stoi stops at the blank after the
    // number: "2003 ms ..." would give 2003. On the first line rfind gives npos, and adding 1
    // wraps to 0, the right start.
    const int doneMs = std::stoi(r.Out.substr(r.Out.rfind('\n', done) + 1));
    EXPECT_GE(doneMs, 2000);
    EXPECT_LT(doneMs, 2100);
    // The finished song must also be released: the report at the end counts no instance left.
    EXPECT_NE(r.Out.find("Sound Instance Count: 0\n"), std::string::npos) << r.Out;

    // An event the bank does not hold and a bank that does not exist are both failures of the run,
    // status 1 with one line.
    for (const char* bad : {"sdsbnk play P.SDSBNK Music/none", "sdsbnk play missing.SDSBNK Music/shape1"}) {
        r = Halc(bad);
        EXPECT_EQ(r.Status, 1) << bad;
        EXPECT_EQ(tooltest::Lines(r.Err), 1) << bad << ": " << r.Err;
    }
    EXPECT_EQ(Halc("sdsbnk play P.SDSBNK").Status, 2);
    // 600,001 ms is one past ten minutes and is refused as a wrong argument, with 2, like the call
    // above that names no event.
    EXPECT_EQ(Halc("sdsbnk play P.SDSBNK Music/shape1 --ms 600001").Status, 2);
}

}  // namespace
