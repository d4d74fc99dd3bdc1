// The demo disc's voice tools (tools/voicegen): the archive and link-file
// writers against bytes worked out by hand, read back by the game's own
// readers; the synthesized lines' lengths and pitch; and the localisation's
// wavLen of each voice line against the line voicegen speaks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <regex>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "sound/CSound_VoiceArchive.h"
#include "tools/voicegen/DemoVoiceLines.h"
#include "tools/voicegen/LinkFileWriter.h"
#include "tools/voicegen/VoiceArchiveWriter.h"
#include "tools/voicegen/VoiceSynth.h"

using voicegen::LinkFileWriter;
using voicegen::VoiceArchiveWriter;
using voicegen::VoiceSynth;

namespace {

using Bytes = std::vector<u8>;

// The magnitude of frequency hz in pcm[from, from + count), per sample.
double Tone(const std::vector<s16>& pcm, size_t from, size_t count, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * M_PI * hz * double(i) / VoiceSynth::kRate;
        re += pcm[from + i] * std::cos(phase);
        im += pcm[from + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

}  // namespace

TEST(DemoVoiceArchiveWriter, WritesTheIndexThenTheFilesInOrder) {
    const std::vector<VoiceArchiveWriter::Entry> entries = {{"ab", {0x01, 0x02, 0x03}}, {"c", {0xFF}}};
    Bytes out;
    ASSERT_TRUE(VoiceArchiveWriter::Write(entries, out, nullptr));
    Bytes expected = {0, 0, 0, 2, 'a', 'b'};
    expected.insert(expected.end(), 22, 0);
    expected.push_back('c');
    expected.insert(expected.end(), 23, 0);
    expected.insert(expected.end(), {0, 0, 0, 3, 0, 0, 0, 1, 0x01, 0x02, 0x03, 0xFF});
    EXPECT_EQ(expected, out);

    // The game's reader finds each file where it was put: 4 + 28 x 2 = 60.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("demo-voices-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    std::ofstream(root / "ALLVOICES.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    const std::string previousRoot = DVDGetRoot();
    DVDSetRoot(root.c_str());
    CSound::VoiceIndex index;
    EXPECT_TRUE(CSound::VoiceArchive::ReadIndex("ALLVOICES.BIN", index));
    DVDSetRoot(previousRoot.c_str());
    const CSound::SNonDlcVoiceHelper* ab = index.Find(CSound::VoiceArchive::Key("ab"));
    const CSound::SNonDlcVoiceHelper* c = index.Find(CSound::VoiceArchive::Key("c"));
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(60u, ab->offset);
    EXPECT_EQ(3u, ab->size);
    EXPECT_EQ(63u, c->offset);
    EXPECT_EQ(1u, c->size);
    std::filesystem::remove_all(root);
}

TEST(DemoVoiceArchiveWriter, RefusesNamesTheIndexCannotHold) {
    const std::string longest(23, 'n');
    Bytes out;
    EXPECT_TRUE(VoiceArchiveWriter::Write({{longest, {1}}}, out, nullptr));
    ASSERT_EQ(4u + 28u + 1u, out.size());
    EXPECT_EQ(0, out[4 + 23]);  // the terminator still fits
    for (const std::string& bad : {std::string(), longest + "n", std::string("a\0b", 3)}) {
        std::string error;
        EXPECT_FALSE(VoiceArchiveWriter::Write({{"fine", {1}}, {bad, {2}}}, out, &error)) << bad.size();
        EXPECT_NE(std::string::npos, error.find("voice name")) << error;
    }
}

TEST(DemoLinkFileWriter, WritesRecordsThenTheTrailer) {
    LinkFileWriter::Link link;
    link.records = {{0x8000000000000005ull, 0x12345678u}, {1, 303}};
    link.startBeat = 1;
    link.endBeat = 2;
    link.announceLineId = 301;
    const Bytes expected = {
        0x80, 0, 0, 0, 0, 0, 0, 0x05, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0,  // bits 0, 2 and 63; line 0x12345678
        0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x01, 0x2F, 0, 0, 0, 0,           // beat 0; line 303
        1, 2, 0, 0, 0x01, 0x2D,                                            // start 1, end 2, line 301
    };
    EXPECT_EQ(expected, LinkFileWriter::Write(link));
    // No records: the trailer alone, as a step that only starts an exercise.
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0}), LinkFileWriter::Write(LinkFileWriter::Link{}));
}

TEST(DemoLinkFileWriter, NamesTheFileAfterTheAnimation) {
    const struct {
        const char* animation;
        const char* file;
    } rows[] = {{"KNEE_LIFT_A1", "KNEE_LIFT_RRZ.LINK"}, {"wave", "WARRZ.LINK"}, {"ab", "RRZ.LINK"}, {"a", ""}};
    for (const auto& r : rows) EXPECT_EQ(r.file, LinkFileWriter::FileName(r.animation)) << r.animation;
}

// One syllable "ba": 25 ms of noise for the b (801 frames), 190 ms of vowel
// (6,085), then 70 ms of silence after the word (2,242): 9,128 frames, just
// over 285 ms (285 ms are 9,127.98 frames), so 286 rounded up.
TEST(DemoVoiceSynth, ASyllableIsItsConsonantItsVowelAndAPause) {
    const std::vector<s16> pcm = VoiceSynth::Speak("ba");
    ASSERT_EQ(9128u, pcm.size());
    EXPECT_EQ(286u, VoiceSynth::LengthMs("ba"));
    int loudest = 0;
    for (s16 s : pcm) loudest = std::max(loudest, std::abs(int(s)));
    EXPECT_EQ(14000, loudest);
    for (size_t i = 801 + 6085; i < pcm.size(); ++i) ASSERT_EQ(0, pcm[i]) << i;
    // The vowel's middle: the voice's pitch (a single syllable sits on it)
    // and the a's first formant, with little between them.
    const size_t mid = 801 + 1000;
    const size_t window = 3203;  // 100 ms
    const double pitch = Tone(pcm, mid, window, VoiceSynth::kPitchHz);
    EXPECT_GT(pitch, 1500.0);
    EXPECT_GT(Tone(pcm, mid, window, 750.0), 1500.0);  // the harmonic nearest 730 Hz
    EXPECT_LT(Tone(pcm, mid, window, 187.5), pitch / 10);
    // No vowel, no voice; words and syllables add up.
    EXPECT_TRUE(VoiceSynth::Speak("").empty());
    EXPECT_TRUE(VoiceSynth::Speak("st").empty());
    EXPECT_EQ(VoiceSynth::Speak("ba-ba").size(), 2u * 9128 - 2242 + 801);  // a 25 ms gap inside a word
}

// Every voice line of the demo disc's localisation names a line voicegen
// speaks, with that line's length in the language of its file.
TEST(DemoVoiceLines, TheLocalisationsLengthsAreTheSpokenLines) {
    auto slurp = [](const char* file) {
        std::ifstream in(std::string(HALC_SOURCE_DIR) + "/data/common/Localization/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::map<std::string, const voicegen::DemoVoiceLines::Line*> lines;
    for (const auto& line : voicegen::DemoVoiceLines::All()) lines[line.name] = &line;
    const std::string master = slurp("palvo__global.xml");
    const std::regex voiced("<line id=\"(\\d+)\"[^>]* wav=\"([^\"]*)\" wavLen=\"(\\d+)\"");
    std::map<std::string, std::string> nameOfId;
    for (std::sregex_iterator it(master.begin(), master.end(), voiced), end; it != end; ++it) {
        const std::string wav = (*it)[2];
        if (wav.find('.') != std::string::npos) continue;  // not the demo's voice (no file of that name)
        ASSERT_EQ(1u, lines.count(wav)) << wav;
        EXPECT_EQ(VoiceSynth::LengthMs(lines[wav]->english), u32(std::stoul((*it)[3]))) << wav;
        nameOfId[(*it)[1]] = wav;
    }
    std::set<std::string> spoken;
    for (const auto& [id, name] : nameOfId) spoken.insert(name);
    EXPECT_EQ(lines.size(), spoken.size()) << "every line voicegen speaks is named";
    // Each language's file gives its own length to every voiced id, as a
    // replacement or as a line of its own.
    const std::vector<std::pair<const char*, const char* voicegen::DemoVoiceLines::Line::*>> languages = {
        {"palvo_german.xml", &voicegen::DemoVoiceLines::Line::german},
        {"palvo_french.xml", &voicegen::DemoVoiceLines::Line::french},
        {"palvo_spanish.xml", &voicegen::DemoVoiceLines::Line::spanish},
        {"palvo_italian.xml", &voicegen::DemoVoiceLines::Line::italian},
    };
    const std::regex translated("<(?:t|line) id=\"(\\d+)\"[^>]* wavLen=\"(\\d+)\"");
    for (const auto& [file, words] : languages) {
        const std::string text = slurp(file);
        std::map<std::string, u32> lengthOfId;
        for (std::sregex_iterator it(text.begin(), text.end(), translated), end; it != end; ++it) {
            lengthOfId[(*it)[1]] = u32(std::stoul((*it)[2]));
        }
        for (const auto& [id, name] : nameOfId) {
            ASSERT_EQ(1u, lengthOfId.count(id)) << file << " gives line " << id << " (" << name << ") no length";
            EXPECT_EQ(VoiceSynth::LengthMs(lines[name]->*words), lengthOfId[id]) << file << ": " << id << " " << name;
        }
    }
}
