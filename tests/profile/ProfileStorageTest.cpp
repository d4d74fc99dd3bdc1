// The save files' checks, repairs and worker-thread operations on the flash
// stand-in.
#include <algorithm>
#include <cstring>

#include "ProfileStorageFixture.h"
#include "game/services/Global.h"
#include "game/services/RegionTitles.h"
#include "game/services/SaveBannerUtil.h"
#include "platform/sc/SC.h"
#include "game/services/ResetHandling.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSTime.h"
#include "platform/os/OSThread.h"

namespace {

using Result = ProfileStorage::ProfileResult;

// An empty vector counts as all zero too, so a missing file passes here; compare the size as well
// where the file must exist.
bool AllZero(const std::vector<u8>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](u8 b) { return b == 0; });
}

class ProfileStorageTest : public ProfileStorageFixture {};

TEST_F(ProfileStorageTest, FirstStartMakesThreeEmptyProfilesAndTheBanner) {
    const Result r = Storage()->Init();
    EXPECT_EQ(0, r.code);
    for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2"}) {
        const std::vector<u8> bytes = HostBytes(name);
        EXPECT_EQ(65536u, bytes.size()) << name;
        EXPECT_TRUE(AllZero(bytes)) << name;
    }
    const std::vector<u8> banner = HostBytes("banner.bin");
    // 29344 bytes are 160 ahead of the pictures, 24576 of banner picture up to offset 24736, and
    // 4608 of icon after it.
    ASSERT_EQ(29344u, banner.size());
    // The field is big-endian and is joined by hand, so the check does not depend on the host's
    // byte order: bytes 00 02 give 2.
    EXPECT_EQ(0x0002, banner[8] << 8 | banner[9]);  // icon 0 normal
    // The demo disc's pictures were copied in.
    EXPECT_FALSE(AllZero(std::vector<u8>(banner.begin() + 160, banner.begin() + 24736)));
    EXPECT_FALSE(AllZero(std::vector<u8>(banner.begin() + 24736, banner.end())));
    std::vector<u8> block(65536, 0xCC);
    // Code 2 means the profile reads as empty. It is not recorded as a failure, so CheckError
    // stays 0 and no error key is set.
    EXPECT_EQ(2, Storage()->LoadProfile(block.data(), 65536, String("PROFILE1")).code);
    EXPECT_EQ(0, Storage()->CheckError());
    EXPECT_EQ("", Key());
    // A second start finds everything in order and changes nothing.
    Restart();
    EXPECT_EQ(0, Storage()->Init().code);
    EXPECT_EQ(banner, HostBytes("banner.bin"));
}

TEST_F(ProfileStorageTest, TooLittleRoomOnFirstStartCreatesNothing) {
    struct Case {
        u32 blocks, entries;
        int code, extra;
        const char* key;
    };
    // A first start needs 14 blocks and 4 entries: with blocks of 16 KB, three profiles of 65536
    // bytes take 4 each and the banner takes 2, and there are four files. The extra value carries
    // the amount needed. When both are short, as with 13 and 3, the blocks are reported. The last
    // row has exactly enough and passes.
    for (const Case& c : {Case{13, 100, 4, 14, "Lot_noe_nand_02"}, Case{100, 3, 5, 4, "Lot_noe_nand_03"},
                          Case{13, 3, 4, 14, "Lot_noe_nand_02"}, Case{14, 4, 0, 0, ""}}) {
        // Without files from the case before, Init takes the first-start path again and has to
        // check the room.
        std::filesystem::remove_all(root);
        Restart();
        LotTrcError::SetErrorCode(nullptr);
        NANDHostSetLimits(c.blocks, c.entries);
        const Result r = Storage()->Init();
        EXPECT_EQ(c.code, r.code) << c.blocks << " " << c.entries;
        EXPECT_EQ(c.extra, r.extra);
        EXPECT_EQ(c.key, Key());
        // Counts what is in the folder: three profiles and the banner on success, nothing after a
        // refusal. The iterator throws on a missing folder, so the folder has to exist again by
        // now even when Init created no file.
        EXPECT_EQ(c.code == 0 ? 4 : 0, std::distance(std::filesystem::directory_iterator(root),
                                                     std::filesystem::directory_iterator()));
    }
}

// Flash calls that fail during the start-up check of a first use.
TEST_F(ProfileStorageTest, FailingCallsOfTheFirstStartCheck) {
    struct Case {
        const char* what;
        NANDCall call;
        s32 fails;
        int code;
        const char* key;
    };
    const Case cases[] = {
        {"a profile file cannot be created", NANDCall::Create, NAND_RESULT_MAXFILES, 3, "Lot_noe_nand_07"},
        {"the banner's status fails", NANDCall::GetStatus, NAND_RESULT_FATAL_ERROR, 3, "Lot_noe_nand_07"},
        {"the room check fails", NANDCall::Check, NAND_RESULT_FATAL_ERROR, 6, "Lot_noe_nand_12"},
    };
    // A failure while the files are checked or made gives code 3, but a room check that itself
    // fails gives 6 with another key, which keeps it apart from the codes 4 and 5 for too little
    // room.
    for (const Case& c : cases) {
        std::filesystem::remove_all(root);
        Restart();
        LotTrcError::SetErrorCode(nullptr);
        NANDHostFailCall(c.call, 1, c.fails);
        const Result r = Storage()->Init();
        EXPECT_EQ(c.code, r.code) << c.what;
        EXPECT_EQ(c.key, Key()) << c.what;
        // A missing banner marks the first start as unfinished, so a later Init can complete it
        // instead of reporting damaged profiles.
        EXPECT_FALSE(std::filesystem::exists(root / "banner.bin")) << c.what;
    }
}

// The banner exists here, so a profile of the wrong size counts as damage and is left for
// CheckAndRepair. Without a banner the same file would be replaced silently, as in
// FirstStartCutShortIsFinishedNextTime.
TEST_F(ProfileStorageTest, ShortProfileIsReportedThenRepaired) {
    ASSERT_EQ(0, Storage()->Init().code);
    WriteHost("PROFILE1", std::vector<u8>(32768, 7));
    Restart();
    EXPECT_EQ(3, Storage()->Init().code);
    EXPECT_EQ("Lot_noe_nand_07", Key());
    EXPECT_EQ(32768u, HostBytes("PROFILE1").size());  // reported, not fixed
    // Refused while the failure is recorded.
    std::vector<u8> block(65536, 1);
    // The refused save returns the code recorded by Init, and PROFILE0 stays untouched although
    // that file itself is whole.
    EXPECT_EQ(3, Storage()->SaveProfile(block.data(), 65536, String("PROFILE0"), ProfileStorage::OPERATING_MODE_WAIT).code);
    EXPECT_TRUE(AllZero(HostBytes("PROFILE0")));
    // Repair replaces the short file with an empty one of full size and also clears the recorded
    // failure, which is why the same save succeeds below.
    EXPECT_EQ(0, Storage()->CheckAndRepair().code);
    const std::vector<u8> repaired = HostBytes("PROFILE1");
    EXPECT_EQ(65536u, repaired.size());
    EXPECT_TRUE(AllZero(repaired));
    EXPECT_EQ(0, Storage()->SaveProfile(block.data(), 65536, String("PROFILE0"), ProfileStorage::OPERATING_MODE_WAIT).code);
    EXPECT_EQ(block, HostBytes("PROFILE0"));
}

TEST_F(ProfileStorageTest, BannerOfAnotherLanguageIsRewritten) {
    HostGetOptions().language = 1;
    ASSERT_EQ(0, Storage()->Init().code);
    const std::vector<u8> english = HostBytes("banner.bin");
    HostGetOptions().language = 2;
    Restart();
    ASSERT_EQ(0, Storage()->Init().code);
    const std::vector<u8> german = HostBytes("banner.bin");
    ASSERT_EQ(29344u, german.size());
    EXPECT_NE(english, german);
    // The range starts after the first 160 bytes, so a different title alone would not satisfy
    // this check.
    EXPECT_NE(0, std::memcmp(english.data() + 160, german.data() + 160, 24576));  // its own picture
    // A banner of another size is replaced too.
    WriteHost("banner.bin", std::vector<u8>(100, 1));
    Restart();
    // A banner of the wrong size is rebuilt within Init and gives code 0, whereas a profile of the
    // wrong size gives code 3: the banner can be made again from the disc, the player's data
    // cannot.
    ASSERT_EQ(0, Storage()->Init().code);
    EXPECT_EQ(german, HostBytes("banner.bin"));
}

// The banner's lines and picture by the console's language and the disc's
// region: English, French and Spanish have their own US files and titles,
// German and Italian are European everywhere, Japanese has its own, and
// every other language falls back to the European English banner.
TEST_F(ProfileStorageTest, BannerIsChosenByLanguageAndRegion) {
    struct Row {
        u8 language;
        int region;
        const char* files;
        const BannerText* text;
    };
    const Row rows[] = {
        {SC_LANG_ENGLISH, 0, "EU_EN", &RegionEU::GAME_REZE_EN},  {SC_LANG_ENGLISH, 1, "US_EN", &RegionUS::GAME_REZE_EN},
        {SC_LANG_FRENCH, 0, "EU_FR", &RegionEU::GAME_REZE_FR},   {SC_LANG_FRENCH, 1, "US_FR", &RegionUS::GAME_REZE_FR},
        {SC_LANG_SPANISH, 0, "EU_ES", &RegionEU::GAME_REZE_ES},  {SC_LANG_SPANISH, 1, "US_ES", &RegionUS::GAME_REZE_ES},
        {SC_LANG_GERMAN, 1, "EU_DE", &RegionEU::GAME_REZE_DE},   {SC_LANG_ITALIAN, 1, "EU_IT", &RegionEU::GAME_REZE_IT},
        {SC_LANG_JAPANESE, 0, "JP_JP", &RegionJP::GAME_REZE_JP}, {SC_LANG_DUTCH, 1, "EU_EN", &RegionEU::GAME_REZE_EN},
        {SC_LANG_KOREAN, 2, "EU_EN", &RegionEU::GAME_REZE_EN},
    };
    // The region is a global that the fixture does not look after, so the test keeps the old value
    // itself; the language is put back by TearDown.
    const int savedRegion = Global::GAME_REGION;
    // Reads up to 32 two-byte characters and keeps the low byte of each, which stands second in
    // big-endian order. It stops at the first low byte that is zero: 00 41 00 42 00 00 gives "AB".
    auto line = [](const std::vector<u8>& banner, size_t offset) {
        std::string text;
        for (size_t i = 0; i < 32 && banner[offset + 2 * i + 1] != 0; ++i) text += char(banner[offset + 2 * i + 1]);
        return text;
    };
    for (const Row& row : rows) {
        const std::string what = std::string(row.files) + " language " + std::to_string(row.language);
        std::filesystem::remove_all(root);
        Restart();
        HostGetOptions().language = row.language;
        Global::GAME_REGION = row.region;
        ASSERT_EQ(0, Storage()->Init().code) << what;
        const std::vector<u8> banner = HostBytes("banner.bin");
        ASSERT_EQ(29344u, banner.size()) << what;
        // The title is cut to 32 characters because the line read back from the banner holds no
        // more than that.
        EXPECT_EQ(std::string(row.text->title.c_str()).substr(0, 32), line(banner, NAND_BANNER_TITLE_OFFSET)) << what;
        EXPECT_EQ(std::string(row.text->subtitle.c_str()).substr(0, 32), line(banner, NAND_BANNER_COMMENT_OFFSET))
            << what;
        // The picture and the icon of that row's files.
        std::vector<u8> expected(SaveBannerUtil::GetBannerSize(), 0);
        for (const char* kind : {"SAVEBANNER", "SAVEICON"}) {
            TextureBase<TextureImpl>* texture = TextureManager::Instance()->LoadTexture(
                String::Create("[PFP]/Icons/%s_%s.q5", kind, row.files), TextureManager::MIPMAP_NONE);
            ASSERT_NE(nullptr, texture) << what << " " << kind;
            // The fifth letter tells the two names apart: 'B' in SAVEBANNER, 'I' in SAVEICON.
            if (kind[4] == 'B') {
                SaveBannerUtil::SetBannerTexture(expected.data(), texture);
            } else {
                SaveBannerUtil::SetIconTexture(expected.data(), 0, texture);
            }
            // Gives back the reference taken by LoadTexture, after the picture has been put into
            // the expected bytes.
            texture->RemoveReference();
        }
        // The expected buffer has only pictures in it and zeros before them, so the comparison
        // skips the first 160 bytes and covers the other 29184.
        EXPECT_EQ(0, std::memcmp(expected.data() + 160, banner.data() + 160, 29344 - 160)) << what;
    }
    Global::GAME_REGION = savedRegion;
}

TEST_F(ProfileStorageTest, FirstStartCutShortIsFinishedNextTime) {
    // PROFILE0 already whole (kept), PROFILE1 half written (replaced), no banner.
    std::vector<u8> kept(65536, 0);
    // One nonzero byte tells a kept file from a newly made empty one, which would have the same
    // size.
    kept[0] = 'C';
    WriteHost("PROFILE0", kept);
    WriteHost("PROFILE1", std::vector<u8>(1000, 9));
    EXPECT_EQ(0, Storage()->Init().code);
    EXPECT_EQ(kept, HostBytes("PROFILE0"));
    EXPECT_EQ(std::vector<u8>(65536, 0), HostBytes("PROFILE1"));
    EXPECT_EQ(29344u, HostBytes("banner.bin").size());
}

TEST_F(ProfileStorageTest, WaitedSaveAndLoadMoveTheBytes) {
    ASSERT_EQ(0, Storage()->Init().code);
    std::vector<u8> block(65536);
    // The product wraps at 256, so i = 20 gives 260 and is stored as 4. As 13 is odd, the pattern
    // takes 256 steps to repeat, and bytes moved by a shorter distance would show up in the
    // comparison.
    for (size_t i = 0; i < block.size(); ++i) block[i] = u8(i * 13);
    EXPECT_EQ(0, Storage()->SaveProfile(block.data(), 65536, String("PROFILE2"), ProfileStorage::OPERATING_MODE_WAIT).code);
    std::vector<u8> back(65536);
    EXPECT_EQ(0, Storage()->LoadProfile(back.data(), 65536, String("PROFILE2")).code);
    EXPECT_EQ(block, back);
    // Only every 16th byte group is sampled: data elsewhere still reads as empty.
    std::vector<u8> sparse(65536, 0);
    sparse[5] = 1;
    EXPECT_EQ(0, Storage()->SaveProfile(sparse.data(), 65536, String("PROFILE2"), ProfileStorage::OPERATING_MODE_WAIT).code);
    EXPECT_EQ(2, Storage()->LoadProfile(back.data(), 65536, String("PROFILE2")).code);
    // A missing file gives the same code as an empty one, so a caller cannot tell the two apart by
    // the code.
    EXPECT_EQ(2, Storage()->LoadProfile(back.data(), 65536, String("PROFILE7")).code);  // missing
    NANDHostFailCall(NANDCall::Open, 1, NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(6, Storage()->LoadProfile(back.data(), 65536, String("PROFILE0")).code);
    EXPECT_EQ("", Key());  // the key follows at the frame's check
    // This call turns the recorded load failure into the error key; until then the failure shows
    // only in the returned result.
    EXPECT_EQ(1, Storage()->CheckError());
    EXPECT_EQ("Lot_noe_nand_12", Key());
}

TEST_F(ProfileStorageTest, FailedWritesAreNeverSuccess) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*arm)();
    };
    const Case cases[] = {
        {"short write", [] { NANDHostShortWrite(1, 100); }},
        {"close fails", [] { NANDHostFailCall(NANDCall::Close, 1, NAND_RESULT_FATAL_ERROR); }},
        {"write fails", [] { NANDHostFailCall(NANDCall::Write, 1, NAND_RESULT_MAXBLOCKS); }},
        {"create fails", [] { NANDHostFailCall(NANDCall::Create, 1, NAND_RESULT_MAXFILES); }},
    };
    std::vector<u8> block(65536, 0x42);
    for (const Case& c : cases) {
        // The restart drops the failure recorded in the round before, which would otherwise refuse
        // this round's save.
        Restart();
        LotTrcError::SetErrorCode(nullptr);
        // The fault is armed only after this Init, so it strikes the save and not the start-up
        // check. A result of 0 in later rounds also shows that the earlier failed write left all
        // files in order.
        ASSERT_EQ(0, Storage()->Init().code) << c.what;
        c.arm();
        EXPECT_EQ(6, Storage()->SaveProfile(block.data(), 65536, String("PROFILE0"), ProfileStorage::OPERATING_MODE_WAIT).code)
            << c.what;
        // A waited save records its failure for the frame's check, unlike a background save, whose
        // failure goes to the last save's result alone.
        EXPECT_EQ(1, Storage()->CheckError()) << c.what;
        EXPECT_EQ("Lot_noe_nand_12", Key()) << c.what;
        // Nothing of the failed write reaches the file.
        EXPECT_TRUE(AllZero(HostBytes("PROFILE0"))) << c.what;
    }
}

TEST_F(ProfileStorageTest, ProfileLongerThanABlockIsReportedThenRepaired) {
    ASSERT_EQ(0, Storage()->Init().code);
    WriteHost("PROFILE2", std::vector<u8>(65536 + 4000, 7));
    Restart();
    EXPECT_EQ(3, Storage()->Init().code);
    EXPECT_EQ("Lot_noe_nand_07", Key());
    // 65536 + 4000 bytes are still there: Init reports the excess and does not cut it off.
    EXPECT_EQ(69536u, HostBytes("PROFILE2").size());
    EXPECT_EQ(0, Storage()->CheckAndRepair().code);
    const std::vector<u8> repaired = HostBytes("PROFILE2");
    EXPECT_EQ(65536u, repaired.size());
    EXPECT_TRUE(AllZero(repaired));
    // Checks again without a restart, so the repair must have cleared the recorded failure as well
    // as the file.
    EXPECT_EQ(0, Storage()->Init().code);
}

// The saving thread holds reset and power off from its first flash call to
// its last; the frame's poll acts on a press only after that.
TEST_F(ProfileStorageTest, ResetAndPowerWaitForTheSave) {
    ASSERT_EQ(0, Storage()->Init().code);
    for (bool power : {false, true}) {
        // Clears the exit of the pass before; otherwise HasExited would still be true in the
        // second pass.
        ResetHandling::HostReset();
        ResetHandling::Init();
        // A different fill in each pass keeps the second comparison from succeeding on bytes that
        // the first pass left.
        std::vector<u8> block(65536, power ? 0x51 : 0x52);
        // Must be set before the save starts, or the thread could finish before the button is
        // pressed and the test would prove nothing.
        NANDHostHoldWrites(true);
        Storage()->SaveProfile(block.data(), 65536, String("PROFILE1"), ProfileStorage::OPERATING_MODE_ASYNC);
        // The copy exists once the thread has opened the file: it is inside the save.
        while (!std::filesystem::exists(root / "PROFILE1.nandcopy~")) OSSleepTicks(OSMillisecondsToTicks(1));
        if (power) {
            OSHostPressPower();
        } else {
            OSHostPressReset();
        }
        ResetHandling::Update();
        EXPECT_FALSE(ResetHandling::HasExited()) << power;
        // The writes have to be let go before the loop below, since the held save could not finish
        // and IsDone would stay false.
        NANDHostHoldWrites(false);
        while (!Storage()->IsDone()) OSSleepTicks(OSMillisecondsToTicks(1));
        EXPECT_EQ(block, HostBytes("PROFILE1")) << power;
        // The press was only noted while the save ran; it takes another poll after the save to act
        // on it.
        ResetHandling::Update();
        EXPECT_TRUE(ResetHandling::HasExited()) << power;
        EXPECT_EQ(power ? OSHostExit::Shutdown : OSHostExit::Restart, OSHostGetExit()) << power;
    }
    // Leaves no exit state behind for tests that run later in the same process.
    ResetHandling::HostReset();
}

// A background save's failure is the last save's result, and refuses nothing
// after it (before, it latched and every later save and load was refused).
TEST_F(ProfileStorageTest, AsyncFailureIsTheLastSavesResultAndStopsNoSave) {
    ASSERT_EQ(0, Storage()->Init().code);
    std::vector<u8> block(65536, 0x42);
    NANDHostFailCall(NANDCall::Close, 1, NAND_RESULT_FATAL_ERROR);
    const Result started =
        Storage()->SaveProfile(block.data(), 65536, String("PROFILE0"), ProfileStorage::OPERATING_MODE_ASYNC);
    EXPECT_EQ(0, started.code);  // returns at once
    while (!Storage()->IsDone()) {
    }
    // The failure is found in the last save's result, while the general result that CheckError
    // looks at stays 0. That separation lets the next save through without a repair or a restart.
    EXPECT_EQ(6, Storage()->GetLastSaveResult().code);
    EXPECT_EQ(0, Storage()->GetLastResult().code);
    EXPECT_EQ(0, Storage()->CheckError());
    // The next save goes through.
    EXPECT_EQ(0, Storage()->SaveProfile(block.data(), 65536, String("PROFILE0"), ProfileStorage::OPERATING_MODE_WAIT).code);
    EXPECT_EQ(0, Storage()->GetLastSaveResult().code);
    EXPECT_EQ(block, HostBytes("PROFILE0"));
}

TEST_F(ProfileStorageTest, DestructionWaitsForTheWrite) {
    ASSERT_EQ(0, Storage()->Init().code);
    std::vector<u8> block(65536, 0x5A);
    Storage()->SaveProfile(block.data(), 65536, String("PROFILE1"), ProfileStorage::OPERATING_MODE_ASYNC);
    // Called without waiting for IsDone, so the full block can be in the file only if AtExit
    // itself waits for the thread.
    ProfileStorage::AtExit();
    EXPECT_EQ(block, HostBytes("PROFILE1"));
}

}  // namespace
