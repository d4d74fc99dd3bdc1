// The profile's walks see the workout catalogue once it is installed: the
// demo workout's focus points by category, no fitness test; an unknown id
// and a removed catalogue know nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/files/FileSystem.h"
#include "game/ProfileCatalogue.h"
#include "platform/dvd/DVD.h"
#include "profile/WorkoutCatalogue.h"
#include "workout/catalogue/WorkoutManager.h"

namespace {

TEST(ProfileCatalogueTest, DemoWorkoutPointsUntilRemoved) {
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    FileSystem* files = FileSystem::Instance();
    files->Init();
    files->SetShortcut("[PP]", "/");
    files->SetShortcut("[CP]", "/common");
    files->SetShortcut("[PFP]", "wii");
    files->SetShortcut("[GCP]", "[CP]");
    WorkoutManager::Instance()->Init();
    ProfileCatalogue::Install();

    EProfile::SCatalogueWorkout workout;
    ASSERT_TRUE(EProfile::CWorkoutCatalogue::Find(String("demo_workout"), workout));
    EXPECT_FALSE(workout.fitnessTest);
    // wo_meta.xml: Cardio 2, Flexibility 1, StrengthUpper 3.
    const int expected[EProfile::FOCUS_CATEGORY_COUNT] = {2, 1, 0, 3, 0, 0};
    for (int category = 0; category < EProfile::FOCUS_CATEGORY_COUNT; ++category) {
        EXPECT_EQ(expected[category], workout.points.Get(category)) << category;
    }
    EXPECT_FALSE(EProfile::CWorkoutCatalogue::Find(String("no_such_workout"), workout));

    ProfileCatalogue::Remove();
    EXPECT_FALSE(EProfile::CWorkoutCatalogue::Find(String("demo_workout"), workout));
    WorkoutManager::Instance()->Exit();
    files->Exit();
}

}  // namespace
