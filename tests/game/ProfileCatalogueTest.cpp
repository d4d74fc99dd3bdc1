// The profile's walks see the workout catalogue once it is installed: the
// demo workout's focus points by category, no fitness test; an unknown id
// and a removed catalogue know nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "game/ProfileCatalogue.h"
#include "platform/dvd/DVD.h"
#include "profile/WorkoutCatalogue.h"
#include "workout/catalogue/WorkoutManager.h"

namespace {

// Loads the workout catalogue from the test disc, installs it for the profile code and looks the
// demo workout up through CWorkoutCatalogue, then removes it and repeats the queries. The file
// system and its shortcuts are set up before WorkoutManager starts, and the catalogue is installed
// after that.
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
    // wo_meta.xml: Cardio 12, StrengthLower 6, FitnessLevel 1, Timeframe 26.
    const int expected[EProfile::FOCUS_CATEGORY_COUNT] = {12, 0, 0, 0, 0, 6};
    for (int category = 0; category < EProfile::FOCUS_CATEGORY_COUNT; ++category) {
        EXPECT_EQ(expected[category], workout.points.Get(category)) << category;
    }
    EXPECT_STREQ("demo_workout", workout.workoutId.c_str());
    EXPECT_STREQ("demo_class", workout.classId.c_str());
    EXPECT_EQ(1, workout.fitnessLevel);
    EXPECT_EQ(26, workout.timeframe);
    EXPECT_FALSE(workout.moveSupport);
    EXPECT_FALSE(EProfile::CWorkoutCatalogue::Find(String("no_such_workout"), workout));
    std::vector<String> ids;
    EProfile::CWorkoutCatalogue::CollectAllIds(ids);
    ASSERT_EQ(1u, ids.size());
    EXPECT_STREQ("demo_workout", ids[0].c_str());

    // Removed while WorkoutManager is still running, so the failed lookup that follows comes from
    // the removal and not from the manager's exit.
    ProfileCatalogue::Remove();
    EXPECT_FALSE(EProfile::CWorkoutCatalogue::Find(String("demo_workout"), workout));
    // The list still holds demo_workout from the first collection; emptied here, it can stay empty
    // only if the second call adds nothing.
    ids.clear();
    EProfile::CWorkoutCatalogue::CollectAllIds(ids);
    EXPECT_TRUE(ids.empty());
    WorkoutManager::Instance()->Exit();
    files->Exit();
}

}  // namespace
