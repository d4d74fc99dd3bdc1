// The profile slots on the flash stand-in: choosing the newest slot, saving
// across slots, deleting, damaged blocks, switching with a save pending and
// releasing the player while its save is being written.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "ProfileStorageFixture.h"
#include "ProfileTestSupport.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/PlayerProfile.h"
#include "profile/Services.h"
#include "profile/WorkoutCatalogue.h"

namespace {

using EProfile::CPlayerProfile;

class ProfileSlotsTest : public ProfileStorageFixture {
protected:
    void SetUp() override {
        ProfileStorageFixture::SetUp();
        ASSERT_EQ(0, Storage()->Init().code);
        EProfile::CWorkoutCatalogue::SetCollect([](std::vector<EProfile::SCatalogueWorkout>& out) {
            for (const char* id : {"fit_a", "plain", "fit_b"}) {
                out.emplace_back();
                out.back().workoutId = id;
                out.back().fitnessTest = id[0] == 'f';
            }
        });
        EProfile::CWorkoutCatalogue::SetLocaText([](unsigned long id) { return String::Create("text %lu", id); });
        CPlayerProfile::CreateInstance();
    }
    void TearDown() override {
        CPlayerProfile::Release();
        EProfile::CWorkoutCatalogue::SetCollect(nullptr);
        EProfile::CWorkoutCatalogue::SetLocaText(nullptr);
        ProfileStorageFixture::TearDown();
    }
    static CPlayerProfile* Player() { return CPlayerProfile::GetInstance(); }
    static void WaitForStorage() {
        while (!Storage()->IsDone()) OSSleepTicks(OSMillisecondsToTicks(1));
    }
    // Start-up's steps: the newest slot (0 when none), its number, its file.
    static int StartUp() {
        unsigned number = 0;
        int slot = Player()->GetNewestProfile(number);
        if (slot < 0) slot = 0;
        Player()->profileIndex = slot;
        Player()->newestSequentialNumber = number;
        Player()->fileName = String::Create("PROFILE%i", slot);
        Player()->InitAndSync();
        return slot;
    }
    // A player's save of the slot carrying `number`.
    static void SaveSlot(int slot, unsigned number, const char* name) {
        Player()->ChangeProfile(slot);
        Player()->SetNickName(String(name));
        Player()->newestSequentialNumber = number - 1;
        Player()->SaveToDisc();
        Player()->Update();
        WaitForStorage();
    }
    static void NewRun() {
        CPlayerProfile::Release();
        Restart();
        ASSERT_EQ(0, Storage()->Init().code);
        CPlayerProfile::CreateInstance();
    }
};

TEST_F(ProfileSlotsTest, ThreeEmptySlotsStartFreshInSlotZero) {
    unsigned number = 77;
    EXPECT_EQ(-1, Player()->GetNewestProfile(number));
    EXPECT_EQ(0u, number);
    EXPECT_EQ(0, StartUp());
    EXPECT_EQ(CPlayerProfile::LOAD_NO_SAVED_DATA, Player()->GetLastLoadResult());
    EXPECT_EQ(0u, Player()->newestSequentialNumber);
    EXPECT_STREQ("NAME", Player()->GetNickName().c_str());
    EXPECT_TRUE(Player()->GetProfileData().isNew);
    // Every catalogue fitness test never done has the best value 0.
    const auto best = Player()->GetBestFitnessTestResultMap();
    ASSERT_EQ(2u, best.size());
    EXPECT_EQ(0, best.at(String("fit_a")));
    EXPECT_EQ(0, best.at(String("fit_b")));
    Player()->SaveToDisc();
    Player()->Update();
    WaitForStorage();
    NewRun();
    EXPECT_EQ(0, StartUp());
    EXPECT_EQ(CPlayerProfile::LOAD_OK, Player()->GetLastLoadResult());
    EXPECT_EQ(1u, Player()->GetProfileData().sequentialNumber);
    EXPECT_EQ(1u, Player()->newestSequentialNumber);
}

TEST_F(ProfileSlotsTest, TheNewestSlotWinsAndATieKeepsTheEarlier) {
    SaveSlot(0, 4, "zero");
    SaveSlot(1, 7, "one");
    SaveSlot(2, 7, "two");
    NewRun();
    EXPECT_EQ(1, StartUp());
    EXPECT_STREQ("one", Player()->GetNickName().c_str());
    EXPECT_EQ(7u, Player()->newestSequentialNumber);
    Player()->SaveToDisc();
    EXPECT_EQ(8u, Player()->GetProfileData().sequentialNumber);
    // The slot saved last is the newest at the next start.
    Player()->Update();
    Player()->ChangeProfile(0);
    Player()->SaveToDisc();
    EXPECT_EQ(9u, Player()->GetProfileData().sequentialNumber);
    Player()->Update();
    NewRun();
    EXPECT_EQ(0, StartUp());
    EXPECT_STREQ("zero", Player()->GetNickName().c_str());
}

TEST_F(ProfileSlotsTest, ADeletedSlotIsPassedOver) {
    SaveSlot(0, 3, "zero");
    SaveSlot(1, 5, "one");
    // The player deletes slot 1: a fresh profile, still new, is saved there.
    Player()->Reset();
    Player()->SaveNewProfileToDisc();
    Player()->Update();
    WaitForStorage();
    NewRun();
    EXPECT_EQ(0, StartUp());
    EXPECT_STREQ("zero", Player()->GetNickName().c_str());
    Player()->ChangeProfile(1);
    EXPECT_EQ(CPlayerProfile::LOAD_OK, Player()->GetLastLoadResult());
    EXPECT_TRUE(Player()->GetProfileData().isNew);
    EXPECT_STREQ("NAME", Player()->GetNickName().c_str());
}

// A damaged slot plays on as a fresh profile, reports nothing and the next
// save writes over it (before, "nand_07" refused every later save and load).
TEST_F(ProfileSlotsTest, ADamagedSlotPlaysAsAFreshProfileAndTheNextSaveOverwritesIt) {
    SaveSlot(0, 2, "saved");
    std::vector<u8> damaged = HostBytes("PROFILE0");
    damaged[100] ^= 0xFF;
    WriteHost("PROFILE0", damaged);
    NewRun();
    EXPECT_EQ(0, StartUp());
    EXPECT_EQ(CPlayerProfile::LOAD_DAMAGED, Player()->GetLastLoadResult());
    EXPECT_STREQ("NAME", Player()->GetNickName().c_str());
    EXPECT_EQ(std::string::npos, Key().find("nand_")) << Key();
    EXPECT_EQ(0, Storage()->CheckError());
    Player()->SetNickName(String("after"));
    Player()->SaveToDisc();
    Player()->Update();
    WaitForStorage();
    Player()->Update();
    EXPECT_FALSE(Player()->IsSavePending());
    EXPECT_NE(damaged, HostBytes("PROFILE0"));
    NewRun();
    EXPECT_EQ(0, StartUp());
    EXPECT_EQ(CPlayerProfile::LOAD_OK, Player()->GetLastLoadResult());
    EXPECT_STREQ("after", Player()->GetNickName().c_str());
    EXPECT_EQ(1u, Player()->newestSequentialNumber);
}

// The player's OK to "nand_07" starts new save data in every slot a load
// found damaged, the one played and the ones the game never plays (65,536
// random bytes in slot 0, a garbled save in slot 2); the sound save of slot
// 1 stays. The next start finds nothing to report (before, only the played
// slot was written over, and only by its next save).
TEST_F(ProfileSlotsTest, TheOkToADamagedSaveStartsNewSaveDataInEveryDamagedSlot) {
    SaveSlot(2, 2, "two");
    SaveSlot(1, 5, "one");
    std::vector<u8> garbled = HostBytes("PROFILE2");
    for (size_t i = 40; i < 600; ++i) garbled[i] ^= 0xA5;
    WriteHost("PROFILE2", garbled);
    std::mt19937 random(102);
    std::vector<u8> noise(65536);
    for (u8& byte : noise) byte = u8(random());
    WriteHost("PROFILE0", noise);
    const std::vector<u8> sound = HostBytes("PROFILE1");
    const std::vector<u8> zeros(65536, 0);

    NewRun();
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, StartUp());
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ("one", Player()->GetNickName().c_str());
    LotTrcError::SetErrorCode("");
    EXPECT_EQ(1, Player()->ReportStorageProblems());
    EXPECT_EQ("Lot_noe_nand_07", Key());

    Player()->StartNewSaveData();
    EXPECT_TRUE(zeros == HostBytes("PROFILE0"));
    EXPECT_TRUE(zeros == HostBytes("PROFILE2"));
    EXPECT_TRUE(sound == HostBytes("PROFILE1"));
    LotTrcError::SetErrorCode("");
    EXPECT_EQ(0, Player()->ReportStorageProblems());
    EXPECT_EQ(0, Storage()->CheckError());

    NewRun();
    EXPECT_EQ(1, StartUp());
    EXPECT_STREQ("one", Player()->GetNickName().c_str());
    LotTrcError::SetErrorCode("");
    EXPECT_EQ(0, Player()->ReportStorageProblems());
    EXPECT_EQ("", Key());
    Player()->ChangeProfile(0);
    EXPECT_EQ(CPlayerProfile::LOAD_NO_SAVED_DATA, Player()->GetLastLoadResult());
    Player()->ChangeProfile(2);
    EXPECT_EQ(CPlayerProfile::LOAD_NO_SAVED_DATA, Player()->GetLastLoadResult());
}

// A save of the damaged slot that has been written whole by the time of the
// OK holds the player's data: the OK leaves it; a slot still damaged is
// written over.
TEST_F(ProfileSlotsTest, TheOkKeepsASaveAlreadyWrittenOverTheDamagedSlot) {
    SaveSlot(0, 3, "zero");
    SaveSlot(1, 2, "one");
    for (const char* name : {"PROFILE0", "PROFILE1"}) {
        std::vector<u8> garbled = HostBytes(name);
        garbled[100] ^= 0xFF;
        WriteHost(name, garbled);
    }
    NewRun();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, StartUp());
    testing::internal::GetCapturedStderr();
    Player()->SetNickName(String("played"));
    Player()->SaveToDisc();
    Player()->Update();  // handed to the storage; its outcome not yet seen
    Player()->StartNewSaveData();
    EXPECT_TRUE(std::vector<u8>(65536, 0) == HostBytes("PROFILE1"));
    NewRun();
    EXPECT_EQ(0, StartUp());
    EXPECT_EQ(CPlayerProfile::LOAD_OK, Player()->GetLastLoadResult());
    EXPECT_STREQ("played", Player()->GetNickName().c_str());
}

TEST_F(ProfileSlotsTest, ASwitchWritesThePendingSaveToTheOldSlot) {
    StartUp();
    Player()->SetNickName(String("first"));
    Player()->SaveToDisc();
    Player()->ChangeProfile(2);
    EXPECT_FALSE(Player()->IsSavePending());
    EXPECT_STREQ("NAME", Player()->GetNickName().c_str());
    EXPECT_EQ(std::vector<u8>(65536, 0), HostBytes("PROFILE2"));
    Player()->ChangeProfile(0);
    EXPECT_STREQ("first", Player()->GetNickName().c_str());
}

TEST_F(ProfileSlotsTest, ReleaseWritesTheSaveAndWaitsForTheThread) {
    StartUp();
    Player()->SetNickName(String("late"));
    NANDHostHoldWrites(true);
    Player()->SaveToDisc();
    Player()->Update();  // handed to the saving thread, which now waits
    EXPECT_FALSE(Storage()->IsDone());
    std::thread release([] { CPlayerProfile::Release(); });
    // The release waits for the write; let it go.
    OSSleepTicks(OSMillisecondsToTicks(20));
    NANDHostHoldWrites(false);
    release.join();
    EXPECT_FALSE(CPlayerProfile::IsCreated());
    CPlayerProfile::CreateInstance();
    Restart();
    ASSERT_EQ(0, Storage()->Init().code);
    EXPECT_EQ(0, StartUp());
    EXPECT_STREQ("late", Player()->GetNickName().c_str());
}

TEST_F(ProfileSlotsTest, ProfileNameAndSetProfile) {
    StartUp();
    Player()->ChangeProfile(1);
    Player()->SetProfileName("ignored");
    EXPECT_STREQ("text 5957", Player()->GetNickName().c_str());
    Player()->profileIndex = 7;
    Player()->SetProfileName("");
    EXPECT_STREQ("text 5957", Player()->GetNickName().c_str());

    const unsigned before = Player()->GetSubmitFlags();
    Player()->SetProfile(true, 44, 0.0f, 0.0f, String(), 0x2);
    EXPECT_EQ(44, Player()->GetAge());
    EXPECT_FALSE(Player()->IsFemale());
    EXPECT_EQ(before, Player()->GetSubmitFlags());

    // A saved profile keeps its running goal under the same id; another id
    // restarts it.
    profiletest::SetToday(2011, 3, 15);
    EProfile::SGoal goal(String("g"));
    goal.start = "20100101";
    Player()->SetGoal(goal);
    Player()->SaveToDisc();
    Player()->SetProfile(false, 0, 0.0f, 0.0f, String("g"), 0x10);
    EXPECT_STREQ("20100101", Player()->GetGoal().start.c_str());
    Player()->SetProfile(false, 0, 0.0f, 0.0f, String("h"), 0x10);
    EXPECT_STREQ("h", Player()->GetGoal().id.c_str());
    EXPECT_STREQ("20110315", Player()->GetGoal().start.c_str());
    OSSetVirtualTime(false);
}

}  // namespace
