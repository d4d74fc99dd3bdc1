// The player profile object: one instance, default options, no saved slot.
#include "profile/PlayerProfile.h"

#include <gtest/gtest.h>

#include "ProfileStorageFixture.h"

#include "profile/Services.h"
#include "profile/WorkoutCatalogue.h"

// Checks the shared player profile from creation through its first save to release, and the flat
// object built from it for the screens. The instance is process-wide state: this test needs to
// start without one, and the tests that create one release it before they end. The slot test
// brings storage up before the profile, because looking for a saved slot and saving both go
// through it. The last test leaves the shared instance alone and fills a local profile through a
// derived class.
TEST(PlayerProfileTest, CreatedOnceReleasedToNull) {
    EXPECT_FALSE(EProfile::CPlayerProfile::IsCreated());
    EXPECT_EQ(nullptr, EProfile::CPlayerProfile::GetInstance());
    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile* first = EProfile::CPlayerProfile::GetInstance();
    // A second call must keep the existing object, so the pointer taken before it stays valid.
    EProfile::CPlayerProfile::CreateInstance();
    EXPECT_EQ(first, EProfile::CPlayerProfile::GetInstance());
    EProfile::CPlayerProfile::Release();
    EXPECT_FALSE(EProfile::CPlayerProfile::IsCreated());
}

class PlayerProfileSlotTest : public ProfileStorageFixture {};

TEST_F(PlayerProfileSlotTest, NoSavedProfileAndDefaultOptions) {
    ASSERT_EQ(0, Storage()->Init().code);
    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    // Starts at 77 so that the 0 checked below proves the call writes its output even when it
    // returns -1.
    unsigned sequence = 77;
    EXPECT_EQ(-1, profile->GetNewestProfile(sequence));
    EXPECT_EQ(0u, sequence);
    profile->InitAndSync();
    const EProfile::SOptions options = profile->GetOptions();
    EXPECT_TRUE(options.usePSEye);
    EXPECT_FLOAT_EQ(80.0f, options.musicVolume);
    EXPECT_FLOAT_EQ(100.0f, options.speechVolume);
    EXPECT_STREQ("", options.playlistName.c_str());

    // The first save is numbered 1 and clears the new-profile mark at once, but it stays pending
    // until Update has run.
    profile->SaveToDisc();
    EXPECT_EQ(1u, profile->newestSequentialNumber);
    EXPECT_EQ(1u, profile->GetProfileData().sequentialNumber);
    EXPECT_FALSE(profile->GetProfileData().isNew);
    EXPECT_TRUE(profile->IsSavePending());
    profile->Update();
    EXPECT_FALSE(profile->IsSavePending());
    EProfile::CPlayerProfile::Release();
    EXPECT_TRUE(Storage()->IsDone());
}

TEST(PlayerProfileTest, ContentPathsStayLocal) {
    const String local = String::Create("%s", "[PP]/workouts");  // owned, not a literal
    // A copy: a caller may keep it beyond the argument's life.
    const String found = DlcUtils::FindPath(String("dlc:/workouts"), local);
    // Compares the two addresses, not the text: equal pointers would mean the result shares the
    // argument's buffer.
    EXPECT_NE(local.c_str(), found.c_str());
    EXPECT_STREQ("[PP]/workouts", found.c_str());
    EXPECT_TRUE(DlcManager::Instance()->IsLoadingDone());
}

TEST(PlayerProfileTest, PlayerObjectForTheProfileScreens) {
    struct Player : EProfile::CPlayerProfile {
        void Fill() {
            profile.nickName = "Sam";
            profile.isNew = false;
            profile.age = 52;
            profile.numberOfAbortedWorkouts = 3;
            profile.numberOfFinishedWorkoutsMove = 4;
            profile.focusPoints.Set(EProfile::FOCUS_CARDIO, 70);
            profile.focusPoints.Set(EProfile::FOCUS_BALANCE, 9);
            // The two starts differ so that the progress values can't be mixed up: 70 - 50 gives
            // 20 and 70 - 65 gives 5.
            profile.goal.focusPointsAtStart1 = 50;
            profile.goal.focusPointsAtStart2 = 65;
            profile.bestFitnessTestMap["test_z"] = 3;
            profile.bestFitnessTestMap["gone"] = 8;
            profile.bestFitnessTestMap["test_a"] = 12;
        }
    } player;
    player.Fill();
    EProfile::CWorkoutCatalogue::SetLookup([](const String& id, EProfile::SCatalogueWorkout& out) {
        if (!id.StartsWith("test_")) return false;
        out.fitnessTest = true;
        out.objectNameKey = String::Create("%s_object", id.c_str());
        return true;
    });
    EProfile::CPlayerProfile::SPlayerObject object;
    player.ToObject(object);
    // The lookup is shared by the whole process, so it is removed before the checks; the ASSERT
    // below would otherwise leave it set when it fails.
    EProfile::CWorkoutCatalogue::SetLookup(nullptr);
    EXPECT_STREQ("Sam", object.name.c_str());
    EXPECT_FALSE(object.newProfile);
    EXPECT_EQ(52, object.age);
    EXPECT_EQ(3, object.abortedWorkouts);
    EXPECT_EQ(4, object.finishedWorkoutsMove);
    EXPECT_EQ(9, object.focusPoints.Get(EProfile::FOCUS_BALANCE));
    ASSERT_EQ(2u, object.bestFitnessTestValues.size());  // "gone" is not in the catalogue
    // The results come out in id order: test_z was stored first, yet test_a is expected at index
    // 0.
    EXPECT_STREQ("test_a", object.bestFitnessTestValues[0].workoutId.c_str());
    EXPECT_EQ(12, object.bestFitnessTestValues[0].value);
    EXPECT_STREQ("test_a_object", object.bestFitnessTestValues[0].fitnessTestObjectNameKey.c_str());
    EXPECT_STREQ("test_z", object.bestFitnessTestValues[1].workoutId.c_str());
    // Without goals both categories are Cardio (70 points).
    EXPECT_EQ(20, object.goalProgress1);
    EXPECT_EQ(5, object.goalProgress2);
}
