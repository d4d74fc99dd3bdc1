// Sound bank contents: definitions, presets, markers, sub-file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"
#include "sound/SoundTestSupport.h"
#include "platform/sonder/SonderSample.h"
#include "sound/events/SoundBank.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

using soundbuild::bank_entry;
using soundbuild::BankWriter;

bank_entry SoundBankEntry(const std::string& name, const std::string& data, u32 align = 1) {
    bank_entry e;
    e.Name = name;
    e.FileName = name;
    e.Data.assign(data.begin(), data.end());
    e.AssetLength = data.size();
    e.Alignment = align;
    return e;
}

class SoundBankTest : public soundtest::DiscTest {
protected:
    SDSSOUNDBANK* Open(const BankWriter& writer, const std::string& path = "UI.SDSBNK") {
        Write(path, writer.Write());
        return SDR_open_soundbank(path.c_str());
    }
};

TEST_F(SoundBankTest, EventsAreIndexedByFullName) {
    BankWriter w;
    w.Add(SoundBankEntry("Sounds.evt", "Click=9;3;\r\nBeep=9;3;\n"));
    SDSSOUNDBANK* bank = Open(w);
    ASSERT_NE(bank, nullptr) << SDR_last_error();
    const char* text = nullptr;
    ASSERT_EQ(SDR_get_event_contents(bank, "Sounds/Click", &text), 1);
    EXPECT_EQ(std::strncmp(text, "9;3;\r\n", 6), 0);
    ASSERT_EQ(SDR_get_event_contents(bank, "Sounds/Beep", &text), 1);
    EXPECT_EQ(std::strncmp(text, "9;3;\n", 5), 0);
    EXPECT_EQ(SDR_get_event_contents(bank, "Sounds/Other", &text), 0);
    EXPECT_STREQ(SDR_last_error(), "Event Not Found.");
    EXPECT_EQ(SDR_get_event_contents(bank, nullptr, &text), 0);
    // 1048, the text (22 + 5), and each definition (10 + name + 26).
    EXPECT_EQ(SDR_get_soundbank_mem_usage(bank), 1048 + 27 + 41 + 40);
    EXPECT_STREQ(SDR_get_soundbank_filename(bank, 1), "UI.SDSBNK");
    SDR_close_soundbank(bank);
}

TEST_F(SoundBankTest, DefinitionTextsThatDoNotParseFailTheBank) {
    struct {
        const char* name;
        const char* text;
        bool opens;
    } cases[] = {
        {"Sounds.evt", "Click=9;3;\nBeep=9;3;", false},  // last line without a line end
        {"Sounds.evt", "", true},                         // stored size 0
        {"Sounds.evt", "NoEquals\n", false},
        {"Sounds.evt", "=9;3;\n", true},                  // an empty name ends the entry's definitions
        {"P.pst", "A=0x41\nVolume=0.5\n=\n\nB=0x1\n=\n\n", true},
        {"P.pst", "A=0x41\nVolume=\n=\n\n", false},      // runs into an empty value
        {"P.pst", "A=0x41\nVolume=0.5\n", true},          // runs out: the group is dropped, not an error
        {"P.pst", "A=0x41\n", true},                      // a lone last line is accepted
        {"P.pst", "A=0x41\nB=1\n=\n", true},              // the step past the terminator stops at the end
        {"E.env", "Room=0x0\nReverb=1\n=\r\n", true},
        {"E.ENV", "Room=0x0\nReverb=1\n=\n\n", true},      // extensions ignore case
    };
    for (const auto& c : cases) {
        BankWriter w;
        w.Add(SoundBankEntry(c.name, c.text));
        SDSSOUNDBANK* bank = Open(w);
        EXPECT_EQ(bank != nullptr, c.opens) << c.name << ": " << c.text;
        if (!c.opens) {
            EXPECT_STREQ(SDR_last_error(), "Failed to parse sound bank preset resource.") << c.text;
        }
        SDR_close_soundbank(bank);
    }
}

TEST_F(SoundBankTest, PresetsAndEnvironments) {
    BankWriter w;
    w.Add(SoundBankEntry("P.pst", "A=0x41\nVolume=0.5\n=\n\nB=0x1\n=\n\n"));
    w.Add(SoundBankEntry("Rooms.env", "Hall=0x0\nReverb=0.3\n=\n\n"));
    SDSSOUNDBANK* bank = Open(w);
    ASSERT_NE(bank, nullptr) << SDR_last_error();
    const char* a = SDR_find_sound_preset(bank, "P/A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::strncmp(a, "A=0x41\nVolume=0.5\n=\n", 20), 0);
    const char* b = SDR_find_sound_preset(bank, "P/B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::strncmp(b, "B=0x1\n", 6), 0);
    EXPECT_EQ(SDR_find_sound_preset(bank, "P/Volume"), nullptr);
    EXPECT_STREQ(SDR_last_error(), "Sound Preset Not Found.");
    EXPECT_NE(SDR_find_environment_preset(bank, "Rooms/Hall"), nullptr);
    EXPECT_EQ(SDR_find_environment_preset(bank, "P/A"), nullptr);
    EXPECT_STREQ(SDR_last_error(), "Environment Preset Not Found.");
    EXPECT_EQ(SDR_find_sound_preset(bank, "Rooms/Hall"), nullptr);
    SDR_close_soundbank(bank);
}

TEST_F(SoundBankTest, ApplySoundPresetByName) {
    BankWriter w;
    w.Add(SoundBankEntry("P.pst", "Half=0x1000\nVolume=0.5\n=\n\n"));
    SDSSOUNDBANK* bank = Open(w);
    ASSERT_NE(bank, nullptr);
    HSAMPLE sample = SDR_allocate_sample_handle(nullptr);
    EXPECT_EQ(SDR_apply_sound_preset(sample, bank, "P/Half"), 1);
    EXPECT_FLOAT_EQ(sample->volume, 0.5f);
    EXPECT_EQ(SDR_apply_sound_preset(sample, bank, "P/None"), 0);
    EXPECT_STREQ(SDR_last_error(), "Sound Preset Not Found.");
    EXPECT_EQ(SDR_apply_sound_preset(nullptr, bank, "P/Half"), 0);
    SDR_release_sample_handle(sample);
    SDR_close_soundbank(bank);
}

TEST_F(SoundBankTest, MarkerSets) {
    const std::string markers = "# user markers=2\nLoopStart=100\nLoopEnd=900\n";
    BankWriter w;
    w.Add(SoundBankEntry("Sfx/Clap.wav", "RIFF...."));
    w.Add(SoundBankEntry("Sfx/Clap.wav.markup", markers));
    w.Add(SoundBankEntry("Sfx/Lost.wav.markup", markers));                       // no sound entry
    w.Add(SoundBankEntry("Sfx/Many.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Many.wav.markup", "# user markers=99\nA=1\n"));     // count beyond the lines
    w.Add(SoundBankEntry("Sfx/Neg.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Neg.wav.markup", "# user markers=-3\nA=1\n"));
    w.Add(SoundBankEntry("Sfx/Zero.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Zero.wav.markup", "Other=1\n# user markers=1\n=\n"));  // terminating line as a marker
    // Values read to their line end, however many leading zeros.
    w.Add(SoundBankEntry("Sfx/Long.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Long.wav.markup", "# user markers=1\nLong=0000000000000000100\r\n"));
    w.Add(SoundBankEntry("Sfx/Pad.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Pad.wav.markup",
                         "# user markers=00000000000000000002\nA=-0000000000000000042x7\nB=+12\r34\n"));
    SDSSOUNDBANK* bank = Open(w);
    ASSERT_NE(bank, nullptr);
    const MarkerSet* set = SDR_get_marker_list(bank, "Sfx/Clap.wav");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 2);
    EXPECT_EQ(SDR_find_marker_in_list(set, "loopend"), 900);
    EXPECT_EQ(SDR_find_marker_in_list(set, "LoopStart"), 100);
    EXPECT_EQ(SDR_find_marker_in_list(set, "Middle"), -1);
    EXPECT_EQ(SDR_find_marker_in_list(nullptr, "LoopEnd"), -1);
    EXPECT_EQ(SDR_get_marker_list(bank, "Sfx/Lost.wav"), nullptr);
    EXPECT_EQ(SDR_get_marker_list(bank, "Sfx/Many.wav"), nullptr);
    EXPECT_EQ(SDR_get_marker_list(bank, "Sfx/Neg.wav"), nullptr);
    EXPECT_EQ(SDR_get_marker_list(bank, "Sfx/Zero.wav"), nullptr);
    EXPECT_EQ(SDR_find_marker_in_list(SDR_get_marker_list(bank, "Sfx/Long.wav"), "Long"), 100);
    const MarkerSet* padded = SDR_get_marker_list(bank, "Sfx/Pad.wav");
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->count, 2);
    EXPECT_EQ(SDR_find_marker_in_list(padded, "A"), -42);  // other characters end the number
    EXPECT_EQ(SDR_find_marker_in_list(padded, "B"), 12);   // a lone CR too
    SDR_close_soundbank(bank);
}

// Every marker set finds its sound and its own entry by name. A bank may
// name its sounds so that they all share one bucket of the container's
// table: the finds still cost log n comparisons each (before: a walk of
// the bucket each, 1,500 sounds x 1,500 walks). A name that repeats finds
// the one read last; one spelt in another case that hashes to another
// bucket is not found.
TEST_F(SoundBankTest, MarkerSetsFindTheirNamesInLogTimeWhateverTheirBuckets) {
    BankWriter w;
    std::vector<std::string> sounds;
    for (int i = 0; sounds.size() < 1500; ++i) {
        const std::string name = "S/" + std::to_string(i) + ".wav";
        if (BankNameBucket(name.c_str()) == 0) sounds.push_back(name);
    }
    for (const std::string& name : sounds) w.Add(SoundBankEntry(name, "x"));
    for (const std::string& name : sounds) w.Add(SoundBankEntry(name + ".markup", "# user markers=1\nAt=7\n"));
    w.Add(SoundBankEntry("Sfx/Two.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Two.wav.markup", "# user markers=1\nAt=1\n"));
    w.Add(SoundBankEntry("Sfx/Two.wav.markuq", "# user markers=1\nAt=2\n"));  // read last: found by both
    w.Add(SoundBankEntry("Sfx/Case.wav", "x"));
    w.Add(SoundBankEntry("Sfx/Case.wav.markup", "# user markers=1\nAt=1\n"));
    w.Add(SoundBankEntry("SFX/case.WAV.MARKUP", "# user markers=1\nAt=2\n"));  // another bucket: no sound
    // The writer refuses a name twice: the second is patched in.
    std::vector<u8> bytes = w.Write();
    const std::string patched = "Sfx/Two.wav.markuq";
    const auto at = std::search(bytes.begin(), bytes.end(), patched.begin(), patched.end());
    ASSERT_NE(at, bytes.end());
    at[patched.size() - 1] = 'p';
    soundtest::SealBlock(bytes, soundtest::Le32(bytes, 100));
    Write("UI.SDSBNK", bytes);
    SDSSOUNDBANK* bank = SDR_open_soundbank("UI.SDSBNK");
    ASSERT_NE(bank, nullptr) << SDR_last_error();
    for (const std::string& name : sounds) {
        ASSERT_EQ(SDR_find_marker_in_list(SDR_get_marker_list(bank, name.c_str()), "At"), 7) << name;
    }
    EXPECT_EQ(SDR_find_marker_in_list(SDR_get_marker_list(bank, "Sfx/Two.wav"), "At"), 2);
    EXPECT_EQ(SDR_find_marker_in_list(SDR_get_marker_list(bank, "Sfx/Case.wav"), "At"), 1);
    // Two finds per marker set, each within 2 + log2 of the 3,006 entries.
    const u64 finds = 2 * (sounds.size() + 4);
    EXPECT_LE(bank->container->nameComparisons, finds * 14);  // before: over 2,000,000
    EXPECT_EQ(bank->container->sortedNames, nullptr);         // the index lives while the bank opens
    SDR_close_soundbank(bank);
}

TEST_F(SoundBankTest, SoundSubFileNamesOpenTheSoundsBytes) {
    std::string song(5000, 0);
    for (size_t i = 0; i < song.size(); ++i) song[i] = char(i * 13);
    BankWriter w;
    bank_entry inside = SoundBankEntry("Music/Song2", song, 4096);
    inside.FileName = "Song2.vorna";
    inside.Type = ".vorna";
    w.Add(inside);
    bank_entry separate;
    separate.Name = "Music/Song1";
    separate.FileName = "Song1.vorna";
    separate.AssetLength = 5000;
    w.Add(separate);
    bank_entry noType = SoundBankEntry("Sfx/Hit", "abc");
    noType.FileName = "Hit.wav";
    w.Add(noType);
    bank_entry longType = SoundBankEntry("Sfx/Long", "abc");
    longType.Type = ".toolong";
    w.Add(longType);
    Write("DATA/SOUNDBANKS/Song1.vorna", std::vector<u8>(song.begin(), song.end()));
    SDSSOUNDBANK* bank = Open(w, "DATA/SOUNDBANKS/UI.SDSBNK");
    ASSERT_NE(bank, nullptr) << SDR_last_error();
    char name[SOUNDBANK_SUBFILE_NAME_MAX];
    EXPECT_EQ(SDR_sound_asset_filename(bank, "Music/Song1", name), 5000);
    EXPECT_STREQ(name, "*DATA/SOUNDBANKS/Song1.vorna*5000*0.vorna");
    EXPECT_EQ(SDR_sound_asset_filename(bank, "Music/Song2", name), 5000);
    EXPECT_STREQ(name, "*DATA/SOUNDBANKS/UI.SDSBNK*5000*4096.vorna");
    EXPECT_EQ(SDR_sound_asset_filename(bank, "Sfx/Hit", name), 3);
    EXPECT_EQ(std::string(name).substr(std::string(name).size() - 4), ".wav");
    EXPECT_EQ(SDR_sound_asset_filename(bank, "Sfx/Long", name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(SDR_sound_asset_filename(bank, "Sfx/None", name), -1);
    EXPECT_STREQ(SDR_last_error(), "Entry not found");
    EXPECT_STREQ(name, "");
    // Both forms read the song's bytes through the file layer.
    for (const char* sound : {"Music/Song1", "Music/Song2"}) {
        ASSERT_EQ(SDR_sound_asset_filename(bank, sound, name), 5000);
        u32 h = 0;
        ASSERT_EQ(SDS_open(name, &h), 1) << name;
        std::string got(6000, 0);
        EXPECT_EQ(SDS_read(h, got.data(), 6000), 5000);
        got.resize(5000);
        EXPECT_EQ(got, song) << name;
        SDS_close(h);
    }
    char file[SOUNDBANK_PATH_MAX], ext[SOUNDBANK_EXTENSION_MAX], path[SOUNDBANK_SOUND_PATH_MAX];
    s32 offset = -1;
    EXPECT_EQ(SDR_sound_asset_info(bank, "Music/Song2", file, ext, path, &offset), 5000);
    EXPECT_STREQ(file, "Song2.vorna");
    EXPECT_STREQ(ext, ".vorna");
    EXPECT_STREQ(path, "DATA/SOUNDBANKS/UI.SDSBNK");
    EXPECT_EQ(offset, 4096);
    SDR_close_soundbank(bank);
}

TEST_F(SoundBankTest, OpenFailuresSetTheContainersText) {
    EXPECT_EQ(SDR_open_soundbank("missing.SDSBNK"), nullptr);
    EXPECT_STREQ(SDR_last_error(), "File not found");
    EXPECT_EQ(SDR_open_soundbank(std::string(600, 'a').c_str()), nullptr);
    EXPECT_EQ(SDR_open_soundbank(nullptr), nullptr);
    BankWriter w;
    w.Add(SoundBankEntry("Sounds.evt", "Click=9;3;\n"));
    std::vector<u8> bytes = w.Write();
    bytes[108] ^= 1;  // the event text's CRC fails when the bank reads it
    Write("bad.SDSBNK", bytes);
    EXPECT_EQ(SDR_open_soundbank("bad.SDSBNK"), nullptr);
    EXPECT_STREQ(SDR_last_error(), "File is corrupt (failed CRC or other integrity check)");
}

// Every request of the opening refused in turn, the bank record's among
// them: no bank, "Out of memory", the container closed, nothing left.
TEST_F(SoundBankTest, RefusedMemoryOpensNoBankAndLeavesNothing) {
    BankWriter w;
    w.Add(SoundBankEntry("Sounds.evt", "Click=9;3;\n"));
    Write("small.SDSBNK", w.Write());
    for (int granted = 0;; ++granted) {
        ASSERT_LT(granted, 100);
        const soundtest::RuntimeBlockCount memory;
        memory.RefuseAfter(granted);
        SDR_set_error("");
        SDSSOUNDBANK* bank = SDR_open_soundbank("small.SDSBNK");
        if (bank != nullptr) {
            SDR_close_soundbank(bank);
            EXPECT_EQ(memory.Blocks(), 0);
            break;
        }
        EXPECT_STREQ(SDR_last_error(), "Out of memory") << granted;
        EXPECT_EQ(memory.Blocks(), 0) << granted;
    }
}

// Two entries named Dup.evt, the first short and the second long (the writer
// refuses such a bank; the second name is patched in): the bank opens, and
// each text is sized by the entry it is read from.
TEST_F(SoundBankTest, TwoEntriesOfOneNameEachGiveTheirDefinitions) {
    BankWriter w;
    ASSERT_TRUE(w.Add(SoundBankEntry("Dup.evt", "A=9;\n")));
    ASSERT_TRUE(w.Add(SoundBankEntry("Dvp.evt", "B=" + std::string(4000, '9') + "\n")));
    std::vector<u8> bytes = w.Write();
    const size_t block = soundtest::Le32(bytes, 100);
    const size_t second = block + 20 + soundtest::Le32(bytes, block + 20);
    bytes[second + 52 + 1] = 'u';
    soundtest::SealBlock(bytes, block);
    Write("dup.SDSBNK", bytes);
    SDSSOUNDBANK* bank = SDR_open_soundbank("dup.SDSBNK");
    ASSERT_NE(bank, nullptr) << SDR_last_error();
    const char* step = nullptr;
    ASSERT_EQ(SDR_get_event_contents(bank, "Dup/A", &step), 1);
    EXPECT_EQ(std::string(step, 3), "9;\n");
    ASSERT_EQ(SDR_get_event_contents(bank, "Dup/B", &step), 1);
    EXPECT_EQ(std::string(step), std::string(4000, '9') + "\n");
    SDR_close_soundbank(bank);
}

namespace {

std::atomic<u32> s_LargestRequest{0};
void* CountingAlloc(u32 bytes) {
    u32 seen = s_LargestRequest.load();
    while (bytes > seen && !s_LargestRequest.compare_exchange_weak(seen, bytes)) {
    }
    return std::malloc(bytes ? bytes : 1);
}
void CountingFree(void* p) { std::free(p); }

}  // namespace

// An event text whose stored size runs past the file is refused as truncated
// before its text is allocated (near 4 GB it used to read "Out of memory").
TEST_F(SoundBankTest, ADefinitionSizePastTheFileIsRefusedBeforeAllocating) {
    for (u32 size : {0xFFFFFF00u, 0x7FFFFFF0u, 0x10000000u}) {
        BankWriter w;
        w.Add(SoundBankEntry("Sounds.evt", "Click=9;3;\n"));
        std::vector<u8> bytes = w.Write();
        const size_t block = soundtest::Le32(bytes, 100);
        soundtest::Put32(bytes, block + 20 + 20, size);
        soundtest::SealBlock(bytes, block);
        Write("big.SDSBNK", bytes);
        s_LargestRequest = 0;
        SDR_mem_use_malloc(&CountingAlloc);
        SDR_mem_use_free(&CountingFree);
        SDSSOUNDBANK* bank = SDR_open_soundbank("big.SDSBNK");
        SDR_mem_use_malloc(nullptr);
        SDR_mem_use_free(nullptr);
        EXPECT_EQ(bank, nullptr) << size;
        EXPECT_STREQ(SDR_last_error(), "Failed to read expected amount of data (e.g., file truncated)") << size;
        EXPECT_LT(s_LargestRequest.load(), 4096u) << size;
    }
}

namespace {

// Bytes handed out through the runtime's hook; requests past the cap are refused.
std::atomic<u64> s_GrantedBytes{0};
u64 s_GrantCap = 0;
void* CappedAlloc(u32 bytes) {
    if (s_GrantedBytes.load() + bytes > s_GrantCap) return nullptr;
    s_GrantedBytes += bytes;
    return std::malloc(bytes ? bytes : 1);
}

}  // namespace

// One event entry with a 150,000-character name and 15,000 lines: every
// definition shares the entry's name, so what the bank holds stays a small
// multiple of the file (each line used to copy the name: 2.25 GB), and the
// memory it counts (over 2^31 by the formula) stops at the largest s32.
TEST_F(SoundBankTest, DefinitionsShareTheirEntrysLongName) {
    const std::string stem(150000, 'n');
    std::string text;
    char line[32];
    for (int i = 0; i < 15000; ++i) {
        std::snprintf(line, sizeof line, "e%05d=9;%d;\n", i, i);
        text += line;
    }
    BankWriter w;
    ASSERT_TRUE(w.Add(SoundBankEntry(stem + ".evt", text)));
    const std::vector<u8> bytes = w.Write();
    Write("long.SDSBNK", bytes);
    s_GrantedBytes = 0;
    s_GrantCap = 64 * u64(bytes.size());
    SDR_mem_use_malloc(&CappedAlloc);
    SDR_mem_use_free(&CountingFree);
    SDR_set_error("");
    SDSSOUNDBANK* bank = SDR_open_soundbank("long.SDSBNK");
    SDR_mem_use_malloc(nullptr);
    ASSERT_NE(bank, nullptr) << SDR_last_error() << ", " << s_GrantedBytes.load() << " bytes granted";
    EXPECT_LT(s_GrantedBytes.load(), 8 * u64(bytes.size()));
    const char* step = nullptr;
    ASSERT_EQ(SDR_get_event_contents(bank, (stem + "/e07500").c_str(), &step), 1);
    EXPECT_EQ(std::string(step, 8), "9;7500;\n");
    EXPECT_EQ(SDR_get_event_contents(bank, (stem + "/e07500x").c_str(), &step), 0);
    EXPECT_EQ(SDR_get_event_contents(bank, (stem.substr(1) + "/e07500").c_str(), &step), 0);
    EXPECT_EQ(SDR_get_soundbank_mem_usage(bank), INT32_MAX);
    SDR_close_soundbank(bank);
    SDR_mem_use_free(nullptr);
}

TEST_F(SoundBankTest, MutatedBanksNeverReadOutOfBounds) {
    BankWriter w;
    w.Add(SoundBankEntry("UI.evt", "Click=9;3;4;x;\nBeep=9;3;\r\n"));
    w.Add(SoundBankEntry("UI.pst", "A=0x41\nVolume=0.5\n=\n\n"));
    w.Add(SoundBankEntry("Sfx/Clap.wav", "RIFF"));
    w.Add(SoundBankEntry("Sfx/Clap.wav.markup", "# user markers=1\nA=5\n"));
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        // Changed entry texts, sealed again by rebuilding, so the bank parser sees them.
        BankWriter mutated;
        for (bank_entry e : w.GetEntries()) {
            if (!e.Data.empty() && rng() % 2) e.Data[rng() % e.Data.size()] = u8("=\n\r#;9x"[rng() % 7]);
            if (rng() % 5 == 0 && !e.Data.empty()) e.Data.resize(rng() % e.Data.size());
            mutated.Add(e);
        }
        SDSSOUNDBANK* bank = Open(mutated);
        if (bank) {
            const char* text = nullptr;
            SDR_get_event_contents(bank, "UI/Click", &text);
            SDR_find_sound_preset(bank, "UI/A");
            SDR_find_marker_in_list(SDR_get_marker_list(bank, "Sfx/Clap.wav"), "A");
            SDR_close_soundbank(bank);
        }
    }
}

}  // namespace
