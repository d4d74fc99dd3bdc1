// The player profile object: one instance, default options, no saved slot.
#include "profile/PlayerProfile.h"

#include <gtest/gtest.h>

#include "profile/Services.h"

TEST(PlayerProfileTest, CreatedOnceReleasedToNull) {
    EXPECT_FALSE(EProfile::CPlayerProfile::IsCreated());
    EXPECT_EQ(nullptr, EProfile::CPlayerProfile::GetInstance());
    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile* first = EProfile::CPlayerProfile::GetInstance();
    EProfile::CPlayerProfile::CreateInstance();
    EXPECT_EQ(first, EProfile::CPlayerProfile::GetInstance());
    EProfile::CPlayerProfile::Release();
    EXPECT_FALSE(EProfile::CPlayerProfile::IsCreated());
}

TEST(PlayerProfileTest, NoSavedProfileAndDefaultOptions) {
    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    unsigned sequence = 77;
    EXPECT_EQ(-1, profile->GetNewestProfile(sequence));
    EXPECT_EQ(0u, sequence);
    profile->InitAndSync();
    const EProfile::SOptions options = profile->GetOptions();
    EXPECT_TRUE(options.usePSEye);
    EXPECT_FLOAT_EQ(80.0f, options.musicVolume);
    EXPECT_FLOAT_EQ(100.0f, options.speechVolume);
    EXPECT_STREQ("", options.playlistName.c_str());

    profile->SaveToDisc();
    EXPECT_EQ(1u, profile->newestSequentialNumber);
    EXPECT_EQ(1u, profile->GetProfileData().sequentialNumber);
    EXPECT_FALSE(profile->GetProfileData().isNew);
    EXPECT_TRUE(profile->IsSavePending());
    profile->Update();
    EXPECT_FALSE(profile->IsSavePending());
    EProfile::CPlayerProfile::Release();
}

TEST(PlayerProfileTest, ContentPathsStayLocal) {
    const String local("[PP]/workouts");
    EXPECT_EQ(&local, &DlcUtils::FindPath(String("dlc:/workouts"), local));
    EXPECT_TRUE(DlcManager::Instance()->IsLoadingDone());
}
