// The profile's save block through the storage on the flash stand-in: known
// blocks written by hand, a new profile's block, damaged blocks, the plain
// and too-large forms, a busy or failing storage, and power cuts.
#include <zlib.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <random>
#include <thread>

#include "NewProfileTree.h"
#include "ProfileStorageFixture.h"
#include "ProfileTestSupport.h"
#include "base/core/Checksum.h"
#include "base/files/VectorFile.h"
#include "base/memory/MemoryAllocation.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "platform/os/OSThread.h"
#include "profile/GoalManager.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileSaveBlock.h"
#include "tests/support/SmallDefaultHeap.h"
#include "tools/ToolTestSupport.h"

using namespace EProfile;

namespace {

using SaveBlockBytes = std::vector<u8>;

// FilledProfileSavesTheSameBytes: the filled profile's binary XML.
constexpr size_t kFilledXmlSize = 11065;
constexpr u32 kFilledXmlCrc = 0x810C8817;

// Reaches the record and the flags the tests set up directly.
struct TestProfile : CPlayerProfile {
    SProfile& Record() { return profile; }
    const SProfile& Record() const { return profile; }
    void ApplyLimits() { ApplyRecordLimits(); }
    void ClearTismoActions() { std::vector<STismoActionCompleted>().swap(tismoActionsCompleted); }
    unsigned& Flags() { return submitFlags; }
    bool InFlight() const { return saveInFlight; }
    std::vector<String>& UnreadFiles() { return unreadFiles; }
};

// The binary XML of "Profile" holding "SubmitFlags" u32 5, byte by byte.
const SaveBlockBytes kSubmitFlagsXml = {
    0x00, 0x6C, 0x6D, 0x62,                                                              // magic
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 'P', 'r', 'o', 'f', 'i', 'l', 'e', 0x00,  // tag 0
    0x00, 0x00, 0x00,                                                                    // begin Profile
    0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 'S', 'u', 'b', 'm', 'i', 't', 'F', 'l', 'a', 'g', 's', 0x00,
    0x09, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05,  // u32 SubmitFlags 5
    0x01, 0x00, 0x00,                          // end Profile
};

SaveBlockBytes Block(u32 flags, u32 crc, const SaveBlockBytes& payload) {
    SaveBlockBytes block(65536, 0);
    const u8 head[12] = {'C', 'N', 'V', 'K', u8(flags >> 24), u8(flags >> 16), u8(flags >> 8), u8(flags),
                         u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
    std::copy(head, head + 12, block.begin());
    std::copy(payload.begin(), payload.end(), block.begin() + 12);
    return block;
}

u32 Get32(const SaveBlockBytes& b, size_t at) { return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3]; }

void Reseal(SaveBlockBytes& block) {
    const u32 crc = MathUtil::Crc32(block.data() + 12, 65524, 0);
    for (int i = 0; i < 4; ++i) block[8 + i] = u8(crc >> (24 - 8 * i));
}

class ProfileSaveBlockTest : public ProfileStorageFixture {
protected:
    void SetUp() override {
        ProfileStorageFixture::SetUp();
        ASSERT_EQ(0, Storage()->Init().code);
        // A profile's reset asks the goal list, a singleton made on first
        // use: made here, never in a test's small heap that ends before it.
        GoalManager::Instance();
        // Likewise the calling thread's record, made on its first wait and
        // kept until the thread ends.
        OSGetCurrentThread();
    }
    // Saves and waits for the saving thread; the save's own result.
    static CProfileData::ESaveResult SaveNow(TestProfile& p) {
        p.SaveNewProfileToDisc();
        p.Update();
        while (!Storage()->IsDone()) {
        }
        return p.GetLastSaveResult();
    }
    static SaveBlockBytes Tree(CProfileData& p) { return profiletest::WriteProfile(p); }
    // Ratings of `count` workouts with long, distinct names: binary XML larger
    // than the block's room that compresses well.
    static void RateLongNamedWorkouts(TestProfile& p, int count) {
        for (int i = 0; i < count; ++i) {
            SWorkoutEntry entry;
            entry.workoutId = CString(String::Create("workout_%04d_long_identifier", i));
            entry.rating = 1 + i % 5;
            p.Record().workoutRatings.push_back(entry);
        }
    }
};

TEST_F(ProfileSaveBlockTest, HandWrittenBlocksLoadSubmitFlagsOnly) {
    SaveBlockBytes stored = {0x78, 0x01, 0x01, 0x33, 0x00, 0xCC, 0xFF};
    stored.insert(stored.end(), kSubmitFlagsXml.begin(), kSubmitFlagsXml.end());
    for (u8 b : {0xF8, 0xD1, 0x08, 0xC3}) stored.push_back(b);
    const SaveBlockBytes plain = Block(0x0000000C, 0xE33ADC1E, kSubmitFlagsXml);
    const SaveBlockBytes zlib = Block(0x8000000C, 0x03357062, stored);
    EXPECT_EQ(0xE33ADC1Eu, MathUtil::Crc32(plain.data() + 12, 65524, 0));
    EXPECT_EQ(0x03357062u, MathUtil::Crc32(zlib.data() + 12, 65524, 0));
    for (const SaveBlockBytes* block : {&plain, &zlib}) {
        WriteHost("PROFILE1", *block);
        TestProfile expected;
        expected.Reset();
        expected.Flags() = 5;
        TestProfile p;
        p.Reset();
        p.fileName = "PROFILE1";
        EXPECT_TRUE(p.Load());
        EXPECT_EQ(CProfileData::LOAD_OK, p.GetLastLoadResult());
        EXPECT_EQ(5u, p.GetSubmitFlags());
        EXPECT_EQ(Tree(expected), Tree(p));  // nothing else changed
    }
    // The tool reads them the same way.
    const auto folder = tooltest::WorkFolder("profile_dump_known");
    tooltest::Spit(folder / "plain", std::string(plain.begin(), plain.end()));
    tooltest::Spit(folder / "zlib", std::string(zlib.begin(), zlib.end()));
    const std::string tree = "Profile {\n  SubmitFlags: u32 5\n}\n";
    auto out = tooltest::RunHalctool("profile dump plain", folder);
    EXPECT_EQ(0, out.Status);
    EXPECT_EQ("block 0x434E564B 0x0000000C 0xE33ADC1E 0xE33ADC1E ok\npayload plain 51 51\n" + tree, out.Out);
    out = tooltest::RunHalctool("profile dump zlib", folder);
    EXPECT_EQ(0, out.Status);
    EXPECT_EQ("block 0x434E564B 0x8000000C 0x03357062 0x03357062 ok\npayload zlib 62 51\n" + tree, out.Out);
    std::filesystem::remove_all(folder);
}

TEST_F(ProfileSaveBlockTest, NewProfileSavesAsACompressedBlock) {
    TestProfile p;  // as constructed: the golden tree's defaults
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    EXPECT_FALSE(p.IsSavePending());
    const SaveBlockBytes block = HostBytes("PROFILE0");
    ASSERT_EQ(65536u, block.size());
    const SaveBlockBytes head = {0x43, 0x4E, 0x56, 0x4B, 0x80, 0x00, 0x00, 0x0C};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));
    EXPECT_EQ(MathUtil::Crc32(block.data() + 12, 65524, 0), Get32(block, 8));
    // The zlib stream ends where zlib says; only zeros follow.
    std::vector<u8> xml(1 << 20);
    uLongf produced = uLongf(xml.size());
    uLong consumed = 65524;
    ASSERT_EQ(Z_OK, uncompress2(xml.data(), &produced, block.data() + 12, &consumed));
    EXPECT_TRUE(std::all_of(block.begin() + 12 + long(consumed), block.end(), [](u8 b) { return b == 0; }));
    xml.resize(produced);
    EXPECT_EQ(Tree(p), xml);

    const auto folder = tooltest::WorkFolder("profile_dump_new");
    tooltest::Spit(folder / "PROFILE0", std::string(block.begin(), block.end()));
    auto out = tooltest::RunHalctool("profile dump PROFILE0", folder);
    EXPECT_EQ(0, out.Status);
    const std::string expected = std::string("block 0x434E564B 0x8000000C ") +
                                 String::Create("0x%08X 0x%08X ok\npayload zlib %u %u\n", Get32(block, 8),
                                                Get32(block, 8), unsigned(consumed), unsigned(produced))
                                     .c_str() +
                                 profiletest::NewProfileDumpTree();
    EXPECT_EQ(expected, out.Out);
    // One byte flipped: the checksum tells.
    SaveBlockBytes flipped = block;
    flipped[40] ^= 0x01;
    tooltest::Spit(folder / "PROFILE0", std::string(flipped.begin(), flipped.end()));
    out = tooltest::RunHalctool("profile dump PROFILE0", folder);
    EXPECT_EQ(1, out.Status);
    EXPECT_NE(std::string::npos, out.Out.find(" bad-crc\n"));
    EXPECT_EQ(1, std::count(out.Out.begin(), out.Out.end(), '\n'));
    std::filesystem::remove_all(folder);

    // And loads back into a fresh profile.
    TestProfile back;
    back.Reset();
    back.Record().age = 99;
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(Tree(p), Tree(back));
}

TEST_F(ProfileSaveBlockTest, EmptySlotLoadsNothing) {
    TestProfile p;
    p.Reset();
    p.Record().age = 40;
    p.fileName = "PROFILE2";
    EXPECT_FALSE(p.Load());
    EXPECT_EQ(CProfileData::LOAD_NO_SAVED_DATA, p.GetLastLoadResult());
    EXPECT_EQ(40, p.GetAge());
    const auto folder = tooltest::WorkFolder("profile_dump_empty");
    tooltest::Spit(folder / "PROFILE2", std::string(65536, '\0'));
    const auto out = tooltest::RunHalctool("profile dump PROFILE2", folder);
    EXPECT_EQ(0, out.Status);
    EXPECT_EQ("block 0x00000000 0x00000000 0x00000000 0x7CD807F1 empty\n", out.Out);
    std::filesystem::remove_all(folder);
}

// A slot the flash cannot read is a storage error, not an empty or damaged
// slot, and the profile stays as it was.
TEST_F(ProfileSaveBlockTest, AnUnreadableSlotIsAStorageError) {
    TestProfile p;
    p.Reset();
    p.Record().age = 40;
    p.fileName = "PROFILE1";
    NANDHostFailCall(NANDCall::Open, 1, NAND_RESULT_FATAL_ERROR);
    EXPECT_FALSE(p.Load());
    EXPECT_EQ(CProfileData::LOAD_STORAGE_ERROR, p.GetLastLoadResult());
    EXPECT_EQ(40, p.GetAge());
}

TEST_F(ProfileSaveBlockTest, DamagedBlocksChangeNothingAndAreKept) {
    TestProfile saved;
    saved.Reset();
    saved.Record().age = 33;
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(saved));
    const SaveBlockBytes good = HostBytes("PROFILE0");
    SaveBlockBytes notZlib = Block(0x8000000C, 0, SaveBlockBytes{1, 2, 3});
    Reseal(notZlib);
    SaveBlockBytes noProfile = Block(0x0000000C, 0, SaveBlockBytes{0x00, 0x6C, 0x6D, 0x62, 0x18, 0, 0, 0, 0, 0, 2, 'X', 0, 0, 0, 0, 1, 0, 0});
    Reseal(noProfile);
    struct Case {
        const char* what;
        SaveBlockBytes block;
        const char* state;
    };
    std::vector<Case> cases = {{"offset 13", good, "bad-offset"},
                               {"offset bit 30", good, "bad-offset"},
                               {"offset bit 16", good, "bad-offset"},
                               {"plain, offset bit 24", good, "bad-offset"},
                               {"magic", good, "bad-magic"},
                               {"checksum bit", good, "bad-crc"}, {"payload bit", good, "bad-payload"},
                               {"not zlib", notZlib, "bad-payload"}, {"no Profile", noProfile, "bad-payload"}};
    cases[0].block[7] = 0x0D;
    // Offset bits far above 12's: the flag word's bits 0 to 30 are all the offset.
    cases[1].block[4] = 0xC0;
    cases[2].block[5] = 0x01;
    cases[3].block[4] = 0x01;
    cases[4].block[0] = 'X';
    cases[5].block[10] ^= 0x10;
    cases[6].block[14] ^= 0x40;  // in the zlib stream
    Reseal(cases[6].block);
    for (const Case& c : cases) {
        WriteHost("PROFILE0", c.block);
        TestProfile p;
        p.Reset();
        p.Record().age = 50;
        const SaveBlockBytes before = Tree(p);
        EXPECT_FALSE(p.Load()) << c.what;
        EXPECT_EQ(CProfileData::LOAD_DAMAGED, p.GetLastLoadResult()) << c.what;
        EXPECT_EQ(before, Tree(p)) << c.what;
        // Nothing reported, nothing kept beside the slot.
        EXPECT_EQ(0, Storage()->CheckError()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(root / "PROFILE0.bad")) << c.what;
        const auto folder = tooltest::WorkFolder("profile_dump_bad");
        tooltest::Spit(folder / "b", std::string(c.block.begin(), c.block.end()));
        const auto out = tooltest::RunHalctool("profile dump b", folder);
        EXPECT_EQ(1, out.Status) << c.what;
        EXPECT_NE(std::string::npos, out.Out.find(std::string(" ") + c.state + "\n")) << c.what << out.Out;
        std::filesystem::remove_all(folder);
    }
}

// A damaged block loads as a fresh profile and the next save writes over it
// (before, a damaged block refused every later save of every slot).
TEST_F(ProfileSaveBlockTest, TheNextSaveOverwritesADamagedBlock) {
    WriteHost("PROFILE0", Block(0x8000000C, 0, {}));
    TestProfile p;
    p.Reset();
    EXPECT_FALSE(p.Load());
    EXPECT_EQ(CProfileData::LOAD_DAMAGED, p.GetLastLoadResult());
    EXPECT_EQ(0, Storage()->CheckError());
    p.Record().age = 61;
    EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    p.Update();
    EXPECT_FALSE(p.IsSavePending());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(61, back.GetAge());
}

// Workout ids of random letters.
void AddRandomRatings(SProfile& record, int count, unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        char id[201];
        for (int k = 0; k < 200; ++k) id[k] = char(33 + random() % 90);
        id[200] = '\0';
        SWorkoutEntry entry;
        entry.workoutId = CString(String(id));
        record.workoutRatings.push_back(entry);
    }
}

// "Profile" holding SubmitFlags 5 and a blob of random bytes that makes the
// binary XML exactly `size` bytes: zlib cannot shrink it, so near the
// room's size only the plain form fits.
SaveBlockBytes PaddedTree(u32 size) {
    SaveBlockBytes xml;
    for (int pass = 0; pass < 2; ++pass) {
        const u32 filler = pass == 0 ? 0 : size - u32(xml.size());
        std::vector<char> bytes(filler);
        std::mt19937 random(3);
        for (char& b : bytes) b = char(random());
        char* data = bytes.data();
        unsigned long length = filler;
        xml.clear();
        VectorFile file(&xml);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("Profile");
        unsigned flags = 5;
        writer.Update("SubmitFlags", &flags);
        writer.Update("Filler", data, &length);
        writer.SectionEnd();
    }
    return xml;
}

TEST_F(ProfileSaveBlockTest, IncompressibleProfileIsStoredPlain) {
    TestProfile p;
    p.Reset();
    p.Flags() = 5;
    SaveBlockBytes xml = PaddedTree(65520);
    ASSERT_EQ(65520u, xml.size());
    SaveBlockBytes block(65536, 0xEE);
    std::fill(block.begin(), block.end(), 0);
    ASSERT_EQ(ProfileSaveBlock::FORM_PLAIN, ProfileSaveBlock::Build(xml.data(), u32(xml.size()), block.data()));
    EXPECT_EQ(0x0000000Cu, Get32(block, 4));
    EXPECT_EQ(MathUtil::Crc32(block.data() + 12, 65524, 0), Get32(block, 8));
    EXPECT_TRUE(std::equal(xml.begin(), xml.end(), block.begin() + 12));
    // The zlib attempt's output is gone: only zeros follow the XML.
    EXPECT_TRUE(std::all_of(block.begin() + 12 + long(xml.size()), block.end(), [](u8 b) { return b == 0; }));
    WriteHost("PROFILE0", block);
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(Tree(p), Tree(back));
    // A few bytes more fit neither form.
    xml = PaddedTree(65525);
    std::fill(block.begin(), block.end(), 0);
    EXPECT_EQ(ProfileSaveBlock::FORM_NONE, ProfileSaveBlock::Build(xml.data(), u32(xml.size()), block.data()));
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](u8 b) { return b == 0; }));
}

TEST_F(ProfileSaveBlockTest, ProfileTooLargeForBothFormsIsNotStored) {
    TestProfile small;
    small.Reset();
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(small));
    const SaveBlockBytes before = HostBytes("PROFILE0");
    TestProfile p;
    p.Reset();
    AddRandomRatings(p.Record(), 400, 9);
    EXPECT_EQ(CProfileData::SAVE_TOO_LARGE, SaveNow(p));
    EXPECT_FALSE(p.IsSavePending());
    EXPECT_EQ(before, HostBytes("PROFILE0"));
    // More XML than the serialisation buffer holds, though its cut would
    // compress into the block: the full buffer is seen, no cut tree stored.
    TestProfile huge;
    huge.Reset();
    huge.Record().nickName = String(std::string(CProfileData::kSerializationBufferSize + 1000, 'A').c_str());
    ASSERT_GT(Tree(huge).size(), size_t(CProfileData::kSerializationBufferSize));
    EXPECT_EQ(CProfileData::SAVE_TOO_LARGE, SaveNow(huge));
    EXPECT_EQ(before, HostBytes("PROFILE0"));
    // More distinct names than 16-bit tags (each month is a pair section of
    // its own): the writer refuses the rest of the tree, which is not stored.
    TestProfile named;
    named.Reset();
    for (int i = 0; i <= 65536; ++i) named.Record().calendar[String::Create("%06d", i)];
    testing::internal::CaptureStderr();
    EXPECT_EQ(CProfileData::SAVE_TOO_LARGE, SaveNow(named));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("PROFILE0 not saved: more distinct names")) << log;
    EXPECT_EQ(before, HostBytes("PROFILE0"));
}

// A profile too large for the block for another reason than its calendar
// (ratings of random names that zlib cannot shrink) keeps every calendar
// entry: dropping them could not make it fit.
TEST_F(ProfileSaveBlockTest, AProfileTooLargeWithoutItsCalendarKeepsTheCalendar) {
    TestProfile small;
    small.Reset();
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(small));
    const SaveBlockBytes before = HostBytes("PROFILE0");
    TestProfile p;
    p.Reset();
    AddRandomRatings(p.Record(), 400, 9);
    for (int i = 0; i < 40; ++i) {
        SCalendarEntry entry;
        entry.date = String::Create("2009%02d%02d", 1 + i / 10, 1 + i % 28);
        entry.workoutId = CString(String("wo_a"));
        p.Record().calendar[String::Create("2009%02d", 1 + i / 10)].content.push_back(entry);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(CProfileData::SAVE_TOO_LARGE, SaveNow(p));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, log.find("outgrew")) << log;
    EXPECT_EQ(40u, p.Record().calendar.CountEntries());
    EXPECT_EQ(4u, p.Record().calendar.size());
    EXPECT_EQ(before, HostBytes("PROFILE0"));
}

TEST_F(ProfileSaveBlockTest, ProfileAtEveryContainerLimitFitsTheBuffer) {
    TestProfile p;
    p.Reset();
    SProfile& r = p.Record();
    // 5000 calendar entries each in a month of its own (the most sections).
    for (int i = 0; i < 5000; ++i) {
        const int year = 2000 + i / 12, month = 1 + i % 12;
        SCalendarEntry entry;
        entry.date = String::Create("%d%02d15", year, month);
        entry.workoutId = CString(String::Create("workout_%04d_long_identifier", i % 400));
        entry.focusPoints.Set(0, 1000000 + i);
        r.calendar[String::Create("%d%02d", year, month)].content.push_back(entry);
    }
    for (int i = 0; i < 1000; ++i) {
        SWeightEntry weight;
        weight.date = String::Create("%d%02d%02d", 2000 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);  // one per date
        weight.weight = 70.5f + float(i % 10);
        r.weightHistory.push_back(weight);
    }
    for (int i = 0; i < 100; ++i) {
        SGoal goal;
        goal.id = String::Create("goal_%03d_long_identifier", i);
        goal.start = String("20100101");
        goal.end = String("20100202");
        r.goalHistory.push_back(goal);
    }
    for (int i = 0; i < 400; ++i) {
        SWorkoutEntry entry;
        entry.workoutId = CString(String::Create("workout_%04d_long_identifier", i));
        entry.rating = 5;
        r.workoutRatings.push_back(entry);
        r.bestFitnessTestMap[String::Create("workout_%04d_long_identifier", i)] = 100000;
    }
    const SaveBlockBytes xml = Tree(p);
    std::printf("profile at its limits: %zu bytes of binary XML\n", xml.size());
    EXPECT_LT(xml.size() + xml.size() / 2, size_t(CProfileData::kSerializationBufferSize));  // room to spare
    // Stored, the oldest calendar entries given way where the block needs it.
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(Tree(p), Tree(back));
}

// A long-time player: the calendar at its 5000 entries over 100 workouts of
// long ids does not fit the block. The oldest months give way and the rest,
// the newest month included, is stored and loads back as it is now held.
TEST_F(ProfileSaveBlockTest, AProfileThatOutgrowsTheBlockDropsItsOldestCalendarEntries) {
    TestProfile p;
    p.Reset();
    SProfile& r = p.Record();
    unsigned noise = 12345;
    for (int i = 0; i < 5000; ++i) {
        const int year = 2008 + i / 1200, month = 1 + (i / 100) % 12;
        noise = noise * 1103515245u + 12345u;
        SCalendarEntry entry;
        entry.date = String::Create("%d%02d%02d", year, month, 1 + i % 28);
        entry.workoutId = CString(String::Create("workout_%04u_long_identifier", (noise >> 16) % 100));
        for (int category = 0; category < 2; ++category) {
            noise = noise * 1103515245u + 12345u;
            entry.focusPoints.Set(category, int(noise >> 22));
        }
        entry.finished = (noise & 0x100) != 0;
        r.calendar[String::Create("%d%02d", year, month)].content.push_back(entry);
    }
    const SaveBlockBytes xml = Tree(p);
    std::vector<u8> scratch(xml.begin(), xml.end());
    SaveBlockBytes block(ProfileSaveBlock::kSize, 0);
    ASSERT_EQ(ProfileSaveBlock::FORM_NONE, ProfileSaveBlock::Build(scratch.data(), u32(scratch.size()), block.data()));
    const String newest = r.calendar.rbegin()->first;
    const size_t newestEntries = r.calendar.rbegin()->second.content.size();

    testing::internal::CaptureStderr();
    EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("PROFILE0 outgrew its save block")) << log;
    const unsigned kept = r.calendar.CountEntries();
    EXPECT_LT(kept, 5000u);
    EXPECT_GT(kept, 2500u);
    EXPECT_EQ(newest, r.calendar.rbegin()->first);
    EXPECT_EQ(newestEntries, r.calendar.rbegin()->second.content.size());
    EXPECT_STRNE("200801", r.calendar.begin()->first.c_str());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(Tree(p), Tree(back));
}

// A profile whose binary XML is larger than the block's room but compresses
// into it, saved while the heap cannot spare zlib's deflate state (about
// 260 KB): that says nothing of its size, so no calendar entry gives way and
// nothing is stored over the previous save; with room it is stored whole.
TEST_F(ProfileSaveBlockTest, ACompressionTheHeapCannotSpareDropsNothing) {
    TestProfile small;
    small.Reset();
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(small));
    const SaveBlockBytes before = HostBytes("PROFILE0");
    TestProfile p;
    p.fileName = "PROFILE0";  // a literal: the save's copies of the name take no memory
    p.Reset();
    RateLongNamedWorkouts(p, 1100);
    for (int i = 0; i < 200; ++i) {
        SCalendarEntry entry;
        entry.date = String::Create("200901%02d", 1 + i % 28);
        entry.workoutId = CString(String("wo_a"));
        p.Record().calendar["200901"].content.push_back(entry);
    }
    const size_t xmlSize = Tree(p).size();
    ASSERT_GT(xmlSize, size_t(ProfileSaveBlock::kPayloadRoom));
    bool installed = false;
    CProfileData::ESaveResult result = CProfileData::SAVE_NONE;
    {
        SmallDefaultHeap heap(256u << 10);
        installed = heap.Installed();
        if (installed) result = SaveNow(p);
    }
    if (!installed) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    EXPECT_EQ(CProfileData::SAVE_NO_ROOM, result);
    EXPECT_EQ(200u, p.Record().calendar.CountEntries());
    EXPECT_EQ(before, HostBytes("PROFILE0"));
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(Tree(p), Tree(back));
}

// The writer's name list grows with the distinct names a profile holds: a
// save tried while the default heap cannot spare it (heaps of sizes round
// the writer's peak) answers SAVE_NO_ROOM, gives nothing up and writes
// nothing over the previous save; the program goes on.
TEST_F(ProfileSaveBlockTest, ASaveTheWriterCannotHoldStoresNothing) {
    TestProfile small;
    small.Reset();
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(small));
    const SaveBlockBytes before = HostBytes("PROFILE0");
    TestProfile p;
    p.fileName = "PROFILE0";
    p.Reset();
    RateLongNamedWorkouts(p, 1100);
    const SaveBlockBytes tree = Tree(p);
    for (unsigned kilobytes : {24u, 48u, 96u, 128u, 160u, 192u}) {
        bool installed = false;
        CProfileData::ESaveResult result = CProfileData::SAVE_NONE;
        {
            SmallDefaultHeap heap(kilobytes << 10);
            installed = heap.Installed();
            if (installed) result = SaveNow(p);
        }
        if (!installed) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        EXPECT_EQ(CProfileData::SAVE_NO_ROOM, result) << kilobytes;
        EXPECT_EQ(before, HostBytes("PROFILE0")) << kilobytes;
        EXPECT_EQ(tree, Tree(p)) << kilobytes;
    }
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(tree, Tree(back));
}

TEST_F(ProfileSaveBlockTest, SaveWhileTheStorageWritesWaits) {
    TestProfile p;
    p.Reset();
    NANDHostHoldWrites(true);
    p.SaveNewProfileToDisc();
    p.Update();  // handed over; the saving thread waits on the flash
    EXPECT_FALSE(Storage()->IsDone());
    p.Record().age = 77;
    p.SaveNewProfileToDisc();
    p.Update();
    EXPECT_EQ(CProfileData::SAVE_BUSY, p.GetLastSaveResult());
    EXPECT_TRUE(p.IsSavePending());
    NANDHostHoldWrites(false);
    while (!Storage()->IsDone()) {
    }
    p.Update();  // now the second save goes
    while (!Storage()->IsDone()) {
    }
    EXPECT_FALSE(p.IsSavePending());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(77, back.GetAge());
}

// A failed background write shows its message and is written again; it does
// not refuse the saves after it.
TEST_F(ProfileSaveBlockTest, FailedWriteShowsTheMessageAndIsWrittenAgain) {
    TestProfile p;
    p.Reset();
    p.Record().age = 55;
    NANDHostShortWrite(1, 1000);
    EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));  // handed over, not yet judged
    p.Update();  // the saving thread's code 6 is seen here, and the save goes again
    EXPECT_EQ("Lot_noe_nand_12", Key());
    EXPECT_EQ(0, Storage()->CheckError());
    EXPECT_TRUE(p.InFlight());
    while (!Storage()->IsDone()) {
    }
    p.Update();
    EXPECT_FALSE(p.IsSavePending());
    EXPECT_FALSE(p.InFlight());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(55, back.GetAge());
}

// A background write that failed keeps its message up in every frame (the
// frame clears the key after drawing) until a write succeeds.
TEST_F(ProfileSaveBlockTest, AFailedBackgroundWriteKeepsItsMessageUpUntilAWriteSucceeds) {
    TestProfile p;
    p.Reset();
    p.Record().age = 55;
    NANDHostShortWrite(1, 1000);
    EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));  // handed over, not yet judged
    EXPECT_EQ(0, p.ReportStorageProblems());
    NANDHostShortWrite(1, 1000);  // the write again fails too
    p.Update();                   // the failure seen; written again
    for (int frame = 0; frame < 3; ++frame) {
        LotTrcError::SetErrorCode("");
        EXPECT_EQ(1, p.ReportStorageProblems()) << frame;
        EXPECT_EQ("Lot_noe_nand_12", Key()) << frame;
        while (!Storage()->IsDone()) {
        }
    }
    p.Update();  // the second failure seen; the third write succeeds
    LotTrcError::SetErrorCode("");
    EXPECT_EQ(1, p.ReportStorageProblems());
    while (!Storage()->IsDone()) {
    }
    p.Update();  // its success seen
    LotTrcError::SetErrorCode("");
    EXPECT_EQ(0, p.ReportStorageProblems());
    EXPECT_EQ("", Key());
    EXPECT_FALSE(p.IsSavePending());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(55, back.GetAge());
}

// Every save that fails is told once. A frame as the game runs it: the
// storage's check and the profile's report set the key, the script opens a
// message when a key comes up that was not up in the update before (and only
// then: the player's OK leaves a key that stays up unanswered), the profile's
// update writes, the frame's end clears the key. The flash refuses every write
// of PROFILE0 (a folder stands where its copy goes) until it is taken away.
TEST_F(ProfileSaveBlockTest, EverySaveThatFailsIsToldOnce) {
    TestProfile p;
    p.Reset();
    std::string shown;  // the key the script saw in the update before
    int opened = 0;
    auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            Storage()->CheckError();
            p.ReportStorageProblems();
            const std::string key = Key();
            if (!key.empty() && key != shown) ++opened;
            shown = key;
            p.Update();
            while (!Storage()->IsDone()) {
            }
            LotTrcError::SetErrorCode("");
        }
    };
    const std::filesystem::path copy = root / "PROFILE0.nandcopy~";
    std::filesystem::create_directories(copy / "taken");
    p.Record().age = 41;
    p.SaveNewProfileToDisc();
    frames(6);
    EXPECT_EQ(1, opened);
    EXPECT_EQ("Lot_noe_nand_12", shown);
    frames(6);  // written again and again: the same save, told once
    EXPECT_EQ(1, opened);
    p.Record().age = 42;
    p.SaveNewProfileToDisc();  // a workout booked: a save of its own
    frames(6);
    EXPECT_EQ(2, opened);
    EXPECT_EQ("Lot_noe_nand_12", shown);
    std::filesystem::remove_all(copy);
    frames(3);
    EXPECT_EQ(2, opened);
    EXPECT_EQ("", shown);
    EXPECT_FALSE(p.IsSavePending());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(42, back.GetAge());
}

// A damaged save (bytes 40 to 599 garbled) loads as a fresh profile and is
// reported ("nand_07") in every frame until the player's OK, which writes new
// save data over it; the next save then stores the profile there.
TEST_F(ProfileSaveBlockTest, ADamagedSaveIsReportedUntilThePlayerHasSeenIt) {
    TestProfile saved;
    saved.Reset();
    saved.Record().age = 33;
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(saved));
    SaveBlockBytes block = HostBytes("PROFILE0");
    for (size_t i = 40; i < 600; ++i) block[i] ^= 0x5A;
    WriteHost("PROFILE0", block);
    TestProfile p;
    p.Reset();
    EXPECT_EQ(0, p.ReportStorageProblems());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.Load());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CProfileData::LOAD_DAMAGED, p.GetLastLoadResult());
    for (int frame = 0; frame < 3; ++frame) {
        LotTrcError::SetErrorCode("");
        EXPECT_EQ(1, p.ReportStorageProblems()) << frame;
        EXPECT_EQ("Lot_noe_nand_07", Key()) << frame;
    }
    EXPECT_EQ(0, Storage()->CheckError());  // the files themselves are in order
    p.StartNewSaveData();
    EXPECT_TRUE(SaveBlockBytes(65536, 0) == HostBytes("PROFILE0"));
    LotTrcError::SetErrorCode("");
    EXPECT_EQ(0, p.ReportStorageProblems());
    EXPECT_EQ("", Key());
    p.Record().age = 44;
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(44, back.GetAge());
}

// The background save fails, then a check succeeds before the profile looks
// at the save's outcome: the save is still owed, its message shows, and the
// next update writes it.
TEST_F(ProfileSaveBlockTest, FailedSaveSurvivesASuccessfulCheck) {
    TestProfile p;
    p.Reset();
    p.Record().age = 61;
    NANDHostShortWrite(1, 1000);
    EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));  // handed over, not yet judged
    ASSERT_EQ(0, Storage()->CheckAndRepair().code);
    p.Update();  // the failed save is seen here
    EXPECT_EQ("Lot_noe_nand_12", Key());
    EXPECT_TRUE(p.IsSavePending() || p.InFlight());
    while (!Storage()->IsDone()) {
    }
    p.Update();
    while (!Storage()->IsDone()) {
    }
    p.Update();
    EXPECT_FALSE(p.IsSavePending());
    EXPECT_FALSE(p.InFlight());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(61, back.GetAge());
}

// A waited save of another file (the download index) between the profile's
// background save and its judging does not stand for the profile's outcome.
TEST_F(ProfileSaveBlockTest, FailedSaveSurvivesAWaitedSaveOfAnotherFile) {
    TestProfile p;
    p.Reset();
    p.Record().age = 61;
    NANDHostShortWrite(1, 1000);
    EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));  // handed over, not yet judged
    std::vector<u8> index(64, 1);
    ASSERT_EQ(0, Storage()->SaveProfile(index.data(), u32(index.size()), String("DLCINDEX"),
                                        ProfileStorage::OPERATING_MODE_WAIT).code);
    p.Update();  // the failed save is seen here
    EXPECT_TRUE(p.IsSavePending() || p.InFlight());
    for (int i = 0; i < 2; ++i) {
        while (!Storage()->IsDone()) {
        }
        p.Update();
    }
    EXPECT_FALSE(p.IsSavePending());
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(61, back.GetAge());
}

// A save cut short leaves the slot's previous profile, which loads as it was
// after a restart (not as damaged, with a fresh profile in its place).
TEST_F(ProfileSaveBlockTest, ShortWriteKeepsThePreviousProfile) {
    TestProfile p;
    p.Reset();
    p.Record().age = 42;
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    const SaveBlockBytes before = HostBytes("PROFILE0");
    p.Record().age = 43;
    NANDHostShortWrite(1, 100);
    SaveNow(p);  // restarted before the next update writes it again
    EXPECT_EQ(6, Storage()->GetLastSaveResult().code);
    EXPECT_EQ(before, HostBytes("PROFILE0"));
    Restart();
    ASSERT_EQ(0, Storage()->Init().code);
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(CProfileData::LOAD_OK, back.GetLastLoadResult());
    EXPECT_EQ(42, back.GetAge());
    EXPECT_FALSE(std::filesystem::exists(root / "PROFILE0.bad"));
}

// A load asked for while the background save writes waits for it and reads
// what it wrote.
TEST_F(ProfileSaveBlockTest, LoadDuringABackgroundSaveReadsTheSavedProfile) {
    TestProfile p;
    p.Reset();
    p.Record().age = 55;
    NANDHostHoldWrites(true);
    p.SaveNewProfileToDisc();
    p.Update();
    EXPECT_FALSE(Storage()->IsDone());
    TestProfile back;
    back.Reset();
    bool loaded = false;
    std::thread loader([&] { loaded = back.Load(); });
    NANDHostHoldWrites(false);
    loader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(55, back.GetAge());
    EXPECT_EQ(Tree(p), Tree(back));
}

// A month stored out of date order (as a file may hold it) is sorted before
// the 5000-entry limit drops its oldest entries.
TEST_F(ProfileSaveBlockTest, UnsortedLoadedMonthIsClippedOldestFirst) {
    TestProfile p;
    p.Reset();
    CCalendarMonth& january = p.Record().calendar["200901"];
    for (const char* date : {"20090120", "20090105", "20090112"}) {
        SCalendarEntry entry;
        entry.date = String(date);
        entry.workoutId = CString(String("wo_a"));
        january.content.push_back(entry);
    }
    CCalendarMonth& march = p.Record().calendar["200903"];
    for (int i = 0; i < 4997; ++i) {
        SCalendarEntry entry;
        entry.date = String::Create("200903%02d", 1 + i * 28 / 4997);
        entry.workoutId = CString(String("wo_c"));
        march.content.push_back(entry);
    }
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    TestProfile back;
    back.Reset();
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(3u, back.Record().calendar["200901"].content.size());
    EXPECT_STREQ("20090120", back.Record().calendar["200901"].content[0].date.c_str());  // as stored
    SFocusPoints points;
    points.Set(FOCUS_CARDIO, 1);
    back.AddToCalendar(SDate(2010, 3, 1), "wo_d", points, true, false);
    EXPECT_EQ(5000u, back.Record().calendar.CountEntries());
    std::vector<std::string> dates;
    for (const SCalendarEntry& e : back.Record().calendar["200901"].content) dates.push_back(e.date.c_str());
    EXPECT_EQ((std::vector<std::string>{"20090112", "20090120"}), dates);
}

// A save file (checksum resealed) holding more than the records allow loads
// cut to their limits: one rating per workout id and one weight per date (the
// later entry wins), 1000 weights and 100 goals (the last the file holds,
// the newest: the game appends them in booking order). The
// profile then saves whole again. (A calendar beyond 5000 entries does not fit
// the room of binary XML as this writer writes entries; the load clips it
// all the same.)
TEST_F(ProfileSaveBlockTest, ASaveBeyondTheRecordsLimitsLoadsCutToThem) {
    TestProfile p;
    p.Reset();
    SProfile& r = p.Record();
    for (int i = 0; i < 1000; ++i) {
        SWorkoutEntry entry;
        entry.workoutId = CString(String(i % 2 ? "wo_a" : "wo_b"));
        entry.playCount = i;
        r.workoutRatings.push_back(entry);
    }
    for (int i = 0; i < 1100; ++i) r.weightHistory.push_back(SWeightEntry{String::Create("2%07d", i), float(i)});
    r.weightHistory.push_back(SWeightEntry{String("20000000"), 99.0f});  // the first date weighed again
    for (int i = 0; i < 150; ++i) {
        SGoal goal(String("g"));
        goal.end = String::Create("2%07d", i);  // stored in booking order
        r.goalHistory.push_back(goal);
    }
    const SaveBlockBytes xml = Tree(p);
    ASSERT_LE(xml.size(), 262144u);
    uLongf packedSize = compressBound(uLong(xml.size()));
    SaveBlockBytes packed(packedSize);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, xml.data(), uLong(xml.size())));
    ASSERT_LE(packedSize, 65524u);
    packed.resize(packedSize);
    SaveBlockBytes block = Block(0x8000000C, 0, packed);
    Reseal(block);
    WriteHost("PROFILE0", block);

    TestProfile back;
    back.Reset();
    ASSERT_TRUE(back.Load());
    const SProfile& loaded = back.Record();
    ASSERT_EQ(2u, loaded.workoutRatings.size());
    EXPECT_STREQ("wo_b", loaded.workoutRatings[0].workoutId.c_str());
    EXPECT_EQ(998, loaded.workoutRatings[0].playCount);
    EXPECT_EQ(999, back.GetWorkout(String("wo_a")).playCount);
    ASSERT_EQ(1000u, loaded.weightHistory.size());
    EXPECT_STREQ("20000101", loaded.weightHistory.front().date.c_str());
    EXPECT_STREQ("20000000", loaded.weightHistory.back().date.c_str());
    EXPECT_EQ(99.0f, loaded.weightHistory.back().weight);
    ASSERT_EQ(100u, loaded.goalHistory.size());
    EXPECT_STREQ("20000050", loaded.goalHistory.front().end.c_str());
    EXPECT_STREQ("20000149", loaded.goalHistory.back().end.c_str());
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(back));
}

// The binary XML of "Profile" whose list at `path` (sections from below
// "Profile") holds `nodes` bool nodes (4 bytes each): a count far beyond what
// the game keeps, that zlib packs into a few kilobytes.
SaveBlockBytes ManyNodesUnder(const std::vector<std::string>& path, u32 nodes) {
    SaveBlockBytes xml = {0x00, 0x6C, 0x6D, 0x62};
    u16 tags = 0;
    auto begin = [&xml, &tags](const std::string& name) {
        const u32 length = u32(name.size() + 1);
        xml.insert(xml.end(), {0x18, 0x00, 0x00, u8(length >> 24), u8(length >> 16), u8(length >> 8), u8(length)});
        xml.insert(xml.end(), name.begin(), name.end());
        xml.push_back(0);
        xml.insert(xml.end(), {0x00, u8(tags >> 8), u8(tags)});  // the section's begin, tag as defined
        return tags++;
    };
    std::vector<u16> open = {begin("Profile")};
    for (const std::string& section : path) open.push_back(begin(section));
    xml.insert(xml.end(), {0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'x', 0x00});
    const u16 x = tags++;
    for (u32 i = 0; i < nodes; ++i) xml.insert(xml.end(), {0x04, u8(x >> 8), u8(x), 0x01});
    for (auto tag = open.rbegin(); tag != open.rend(); ++tag) xml.insert(xml.end(), {0x01, u8(*tag >> 8), u8(*tag)});
    return xml;
}

// The binary XML of "Profile" whose calendar holds `months` months (keys
// "2000MM" counted up from "200001", the newest last) of `entries` bool nodes each.
SaveBlockBytes ManyMonths(u32 months, u32 entries) {
    SaveBlockBytes xml = {0x00, 0x6C, 0x6D, 0x62};
    std::map<std::string, u16> tags;
    auto tag = [&](const std::string& name) {
        auto found = tags.find(name);
        if (found != tags.end()) return found->second;
        const u32 length = u32(name.size() + 1);
        xml.insert(xml.end(), {0x18, 0x00, 0x00, u8(length >> 24), u8(length >> 16), u8(length >> 8), u8(length)});
        xml.insert(xml.end(), name.begin(), name.end());
        xml.push_back(0);
        const u16 id = u16(tags.size());
        tags[name] = id;
        return id;
    };
    auto node = [&xml](u8 kind, u16 id) { xml.insert(xml.end(), {kind, u8(id >> 8), u8(id)}); };
    const u16 profile = tag("Profile"), data = tag("ProfileData"), calendar = tag("Calendar");
    node(0x00, profile);
    node(0x00, data);
    node(0x00, calendar);
    const u16 key = tag("Key"), value = tag("Value"), content = tag("Content"), x = tag("x");
    for (u32 m = 0; m < months; ++m) {
        const u16 pair = tag("Calendar_pair" + std::to_string(m));
        node(0x00, pair);
        const std::string month = "2000" + std::string(m + 1 < 10 ? "0" : "") + std::to_string(m + 1);
        node(0x0C, key);
        xml.insert(xml.end(), {0x00, 0x00, 0x00, u8(month.size())});
        xml.insert(xml.end(), month.begin(), month.end());
        node(0x00, value);
        node(0x00, content);
        for (u32 i = 0; i < entries; ++i) xml.insert(xml.end(), {0x04, u8(x >> 8), u8(x), 0x01});
        for (u16 end : {content, value, pair}) node(0x01, end);
    }
    for (u16 end : {calendar, data, profile}) node(0x01, end);
    return xml;
}

// A calendar is read newest month first until the entries the game keeps
// are read: 12 months of 5000 entries (60,000 entries, 5 MB as records) load
// in an 8 MB heap as the newest month alone, and the read never holds more
// than a month beyond it.
TEST_F(ProfileSaveBlockTest, ACalendarOfAHostileSaveIsReadNewestFirstWithinItsLimit) {
    const SaveBlockBytes xml = ManyMonths(12, 5000);
    bool installed = false;
    u32 peak = 0;
    unsigned entries = 0;
    std::vector<std::string> months;
    months.reserve(12);  // room from outside the small heap (the keys are short)
    {
        SmallDefaultHeap small(8u << 20, 0, 1);  // 8 MB in one piece: from MEM2
        installed = small.Installed();
        if (installed) {
            // Made and gone in the small heap.
            TestProfile back;
            back.Reset();
            std::vector<unsigned char> copy = xml;  // the reader's file, made before the count starts
            MemoryFile file(copy.data(), u32(copy.size()), false);
            const u32 before = small.Get().GetUsedTreeBytes();
            {
                BinXmlSerializerToObject reader(&file);
                reader.SectionBegin("Profile");
                back.Serialize(&reader);
                reader.SectionEnd();
                back.ApplyLimits();
            }
            peak = small.Get().GetPeakUsedBytes() - before;
            entries = back.Record().calendar.CountEntries();
            for (const auto& [key, month] : back.Record().calendar) months.push_back(key.c_str());
            back.Reset();
        }
    }
    if (!installed) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    EXPECT_EQ(5000u, entries);
    EXPECT_EQ(std::vector<std::string>{"200012"}, months);
    // The reader's own index (16 bytes a node) and two months of records at most.
    EXPECT_LT(peak, 60000u * 16 + 2 * 5000 * sizeof(SCalendarEntry) + (256u << 10));
}

// A save is read as hostile: a list's count is bounded by what the game
// keeps before anything is sized by it, and what the load's limits cut gives
// its memory back. 100,000 nodes under one list of a valid block load (the
// list's entries are all the same: one is left, or the 100 goals or 5000
// calendar entries kept); read in an 8 MB heap, the heap holds no more after
// the load than what is kept.
TEST_F(ProfileSaveBlockTest, AListOfAHostileSaveIsBoundedAndGivesBackWhatIsCut) {
    struct Row {
        std::vector<std::string> list;
        size_t ratings, weights, goals, actions, entries;
    };
    const Row rows[] = {{{"ProfileData", "WorkoutRatings"}, 1, 0, 0, 0, 0},
                        {{"ProfileData", "WeightHistory"}, 0, 1, 0, 0, 0},
                        {{"ProfileData", "GoalHistory"}, 0, 0, 100, 0, 0},
                        {{"ProfileData", "Calendar", "Calendar_pair0", "Value", "Content"}, 0, 0, 0, 0, 5000},
                        {{"TismoActionsToSubmit"}, 0, 0, 0, 1, 0}};
    for (const Row& row : rows) {
        const SaveBlockBytes xml = ManyNodesUnder(row.list, 100000);
        uLongf packedSize = compressBound(uLong(xml.size()));
        SaveBlockBytes packed(packedSize);
        ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, xml.data(), uLong(xml.size())));
        packed.resize(packedSize);
        SaveBlockBytes block = Block(0x8000000C, 0, packed);
        Reseal(block);
        WriteHost("PROFILE0", block);
        auto expect = [&row](const TestProfile& p) {
            EXPECT_EQ(row.ratings, p.Record().workoutRatings.size()) << row.list.back();
            EXPECT_EQ(row.weights, p.Record().weightHistory.size()) << row.list.back();
            EXPECT_EQ(row.goals, p.Record().goalHistory.size()) << row.list.back();
            EXPECT_EQ(row.actions, p.GetTismoActionsCompleted().size()) << row.list.back();
            EXPECT_EQ(row.entries, p.Record().calendar.CountEntries()) << row.list.back();
        };
        TestProfile loaded;
        loaded.Reset();
        ASSERT_TRUE(loaded.Load()) << row.list.back();
        expect(loaded);

        // The load's read and limits (the storage's thread stays out of the small heap).
        // Nothing made in the small heap outlives it: results are taken out
        // as numbers, and the profile read there is emptied there.
        bool installed = false;
        u32 kept = 0;
        size_t counts[5] = {};
        {
            SmallDefaultHeap small(8u << 20, 0, 1);  // 8 MB in one piece: from MEM2
            installed = small.Installed();
            if (installed) {
                TestProfile back;
                back.Reset();
                const u32 before = small.Get().GetUsedTreeBytes();
                profiletest::ReadProfile(xml, back);
                back.ApplyLimits();
                kept = small.Get().GetUsedTreeBytes() - before;
                counts[0] = back.Record().workoutRatings.size();
                counts[1] = back.Record().weightHistory.size();
                counts[2] = back.Record().goalHistory.size();
                counts[3] = back.GetTismoActionsCompleted().size();
                counts[4] = back.Record().calendar.CountEntries();
                back.Reset();
                back.ClearTismoActions();
            }
        }
        if (!installed) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        const size_t expected[5] = {row.ratings, row.weights, row.goals, row.actions, row.entries};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], counts[i]) << row.list.back() << " " << i;
        EXPECT_LT(kept, (64u << 10) + row.goals * sizeof(SGoal) + row.entries * sizeof(SCalendarEntry)) << row.list.back();
    }
}

// A sound block (magic, offset, checksum) whose reading the heap cannot spare
// at that moment is not damaged: the block reads as "no-room", the load says
// so (LOAD_NO_ROOM), and no save writes a fresh profile over it; the file
// stays byte for byte, and a later load with room reads the player's data and
// lifts the keep. The load's rows: no room beside the heap's reserve for the
// binary XML's image and index, or none for a list of the save (read
// partway: the profile is left as Reset leaves it). The storage's worker
// takes and gives back 64 KB of the caller's heap before the block is read,
// so zlib's inflate state (40 KB) is shown on the block alone.
TEST_F(ProfileSaveBlockTest, AGoodSaveTheHeapCannotSpareTheReadingOfIsKept) {
    TestProfile saved;
    saved.Reset();
    saved.Record().age = 33;
    for (int i = 0; i < 1000; ++i) {
        SWorkoutEntry entry;
        entry.workoutId = CString(String::Create("wo_%04d", i));
        entry.rating = 1 + i % 5;
        saved.Record().workoutRatings.push_back(entry);
    }
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(saved));
    const SaveBlockBytes good = HostBytes("PROFILE0");
    const SaveBlockBytes xml = ManyNodesUnder({"ProfileData", "WorkoutRatings"}, 65536);
    uLongf packedSize = compressBound(uLong(xml.size()));
    SaveBlockBytes packed(packedSize);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, xml.data(), uLong(xml.size())));
    packed.resize(packedSize);
    SaveBlockBytes manyRatings = Block(0x8000000C, 0, packed);
    Reseal(manyRatings);

    std::vector<u8> room(CProfileData::kSerializationBufferSize);
    ProfileSaveBlock::State state = ProfileSaveBlock::STATE_OK;
    {
        SmallDefaultHeap small(1u << 20);
        if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        void* fill = MemoryAllocation::TryAlloc(small.Get().GetTotalSize() - small.Get().GetUsedTreeBytes() - (4u << 10), 16);
        EXPECT_NE(nullptr, fill);
        state = ProfileSaveBlock::Open(good.data(), room.data(), u32(room.size())).state;
        MemoryAllocation::Free(fill, true);
    }
    EXPECT_STREQ("no-room", ProfileSaveBlock::StateName(state));

    struct Row {
        const char* what;
        const SaveBlockBytes* block;
        u32 free;        // what the 4 MB heap (reserve 512 KB) has free when the load starts
        int age;         // after the load
        size_t ratings;  // after a load with room
    };
    const Row rows[] = {{"index", &good, (512u + 96) << 10, 50, 1000},
                        {"a list", &manyRatings, (512u + 2048) << 10, SProfile().age, 1}};
    for (const Row& row : rows) {
        WriteHost("PROFILE0", *row.block);
        TestProfile p;
        p.fileName = "PROFILE0";  // a literal: the load's copies of the name take no memory
        p.Reset();
        p.Record().age = 50;
        p.UnreadFiles().reserve(4);
        CProfileData::ELoadResult result = CProfileData::LOAD_NONE;
        CProfileData::ESaveResult save = CProfileData::SAVE_NONE;
        int age = -1;
        size_t ratings = 99;
        std::vector<std::string> unread;
        unread.reserve(4);  // taken before the small heap, which it outlives
        {
            // Everything the load makes in the small heap goes in it (the
            // storage's copy of the name with the storage).
            SmallDefaultHeap small(4u << 20);
            const u32 freeBytes = small.Get().GetTotalSize() - small.Get().GetUsedTreeBytes();
            void* fill = MemoryAllocation::TryAlloc(freeBytes - row.free, 16);
            EXPECT_NE(nullptr, fill) << row.what;
            EXPECT_FALSE(p.Load()) << row.what;
            result = p.GetLastLoadResult();
            age = p.GetAge();
            ratings = p.Record().workoutRatings.size();
            for (const String& name : p.UnreadFiles()) unread.push_back(name.c_str());
            p.Record().age = 61;  // played on the fresh profile
            save = SaveNow(p);
            MemoryAllocation::Free(fill, true);
            ProfileStorage::AtExit();
            p.Reset();
            // Reset starts the first goal with strings of this heap, which a
            // load that lacks a goal would keep: the default goal takes none.
            p.Record().goal = SGoal();
            p.ClearTismoActions();
        }
        EXPECT_EQ(CProfileData::LOAD_NO_ROOM, result) << row.what;
        EXPECT_EQ(row.age, age) << row.what;
        EXPECT_EQ(0u, ratings) << row.what;
        EXPECT_EQ(std::vector<std::string>{"PROFILE0"}, unread) << row.what;
        EXPECT_EQ(CProfileData::SAVE_KEEPS_UNREAD, save) << row.what;
        ASSERT_EQ(0, Storage()->Init().code);
        EXPECT_TRUE(*row.block == HostBytes("PROFILE0")) << row.what;
        EXPECT_FALSE(std::filesystem::exists(root / "PROFILE0.bad")) << row.what;
        // With room the same save reads whole, and saves go to it again.
        EXPECT_TRUE(p.Load()) << row.what;
        EXPECT_EQ(CProfileData::LOAD_OK, p.GetLastLoadResult()) << row.what;
        EXPECT_EQ(row.ratings, p.Record().workoutRatings.size()) << row.what;
        if (row.block == &good) {
            EXPECT_EQ(33, p.GetAge()) << row.what;
        }
        EXPECT_TRUE(p.UnreadFiles().empty()) << row.what;
        EXPECT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p)) << row.what;
    }
}

// P saved; Q's write cut by a power loss after byte K: after the restart the
// slot holds P byte for byte and loads as P.
TEST_F(ProfileSaveBlockTest, PowerCutDuringASaveKeepsTheOldBlock) {
    NANDHostSetFsync(false);  // the cuts are simulated; thousands of syncs would only slow the test
    TestProfile p;
    p.Reset();
    p.Record().age = 31;
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    const SaveBlockBytes pBlock = HostBytes("PROFILE0");
    const SaveBlockBytes pTree = Tree(p);
    std::vector<long> cuts;
    for (long k = 0; k <= 65536; k += 997) cuts.push_back(k);
    for (long k : {1L, 2L, 11L, 12L, 13L, 65534L, 65535L, 65536L}) cuts.push_back(k);
    cuts.push_back(-1);  // between the flush and the rename
    for (long k : cuts) {
        if (k >= 0) {
            NANDHostCutPowerAfter(u64(k));
        } else {
            NANDHostCutPowerBeforeRename(1);
        }
        TestProfile q;
        q.Reset();
        q.Record().age = 62;
        SaveNow(q);
        ASSERT_TRUE(NANDHostPowerCut()) << k;
        Restart();
        ASSERT_EQ(0, Storage()->Init().code) << k;
        ASSERT_EQ(pBlock, HostBytes("PROFILE0")) << k;
        TestProfile back;
        back.Reset();
        ASSERT_TRUE(back.Load()) << k;
        ASSERT_EQ(pTree, Tree(back)) << k;
    }
    TestProfile q;
    q.Reset();
    q.Record().age = 62;
    SaveNow(q);
    TestProfile back;
    back.Reset();
    EXPECT_TRUE(back.Load());
    EXPECT_EQ(62, back.GetAge());
}

}  // namespace

namespace {

// Entries in every container: months of the calendar, weights, goals,
// ratings (the shapes the save path writes most).
void Fill(TestProfile& p) {
    for (int i = 0; i < 40; ++i) {
        SCalendarEntry entry;
        entry.date = String::Create("%d%02d%02d", 2010 + i / 12, 1 + i % 12, 1 + i % 28);
        entry.workoutId = CString(String::Create("workout_%02d", i % 7));
        entry.focusPoints.Set(i % 6, 100 + i);
        p.Record().calendar[String::Create("%d%02d", 2010 + i / 12, 1 + i % 12)].content.push_back(entry);
    }
    for (int i = 0; i < 30; ++i) {
        SWeightEntry weight;
        weight.date = String::Create("%d%02d%02d", 2011, 1 + i % 12, 1 + i % 28);
        weight.weight = 70.5f + float(i % 10);
        p.Record().weightHistory.push_back(weight);
    }
    for (int i = 0; i < 4; ++i) {
        SGoal goal;
        goal.id = String::Create("goal_%d", i);
        goal.start = String("20100101");
        p.Record().goalHistory.push_back(goal);
    }
    for (int i = 0; i < 12; ++i) {
        SWorkoutEntry entry;
        entry.workoutId = CString(String::Create("workout_%02d", i));
        entry.rating = 1 + i % 5;
        p.Record().workoutRatings.push_back(entry);
    }
}

}  // namespace

// The bytes a filled profile saves as, pinned: the binary XML by its length
// and CRC-32, the block as that XML through one zlib pass at the default
// level, the checksum over the block's whole payload room.
TEST_F(ProfileSaveBlockTest, FilledProfileSavesTheSameBytes) {
    TestProfile p;
    Fill(p);
    ASSERT_EQ(CProfileData::SAVE_STORED_ZLIB, SaveNow(p));
    const SaveBlockBytes block = HostBytes("PROFILE0");
    ASSERT_EQ(65536u, block.size());
    const SaveBlockBytes xml = Tree(p);
    EXPECT_EQ(kFilledXmlSize, xml.size());
    EXPECT_EQ(kFilledXmlCrc, u32(crc32(0, xml.data(), uInt(xml.size()))));
    SaveBlockBytes expected(65536, 0);
    uLongf size = 65524;
    ASSERT_EQ(Z_OK, compress(expected.data() + 12, &size, xml.data(), uLong(xml.size())));
    const u8 head[8] = {'C', 'N', 'V', 'K', 0x80, 0x00, 0x00, 0x0C};
    std::copy(head, head + 8, expected.begin());
    const u32 crc = MathUtil::Crc32(expected.data() + 12, 65524, 0);
    for (int i = 0; i < 4; ++i) expected[8 + size_t(i)] = u8(crc >> (24 - 8 * i));
    EXPECT_EQ(expected, block);
}
