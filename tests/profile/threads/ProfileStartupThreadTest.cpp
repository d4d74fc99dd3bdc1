// The start-up worker loads the slots and starts goals (script calls inside
// the profile's operations) while the main thread saves, reads and asks the
// goals script: no lock is taken in the opposite order, nothing races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "profile/ScriptDiscFixture.h"

namespace {

class ProfileStartupThreadTest : public profiletest::ScriptDiscFixture {};

TEST_F(ProfileStartupThreadTest, StartUpBesideTheMainThread) {
    WriteGoals(R"(
function initGoals() return { "g" } end
function getFirstFitnessFocus(id) return FitnessFocus.Cardio end
function getSecondFitnessFocus(id) return FitnessFocus.Balance end
function getFirstFitnessFocusValueToReach(id) return GetCurrentFocusPointsToReach(1) + 10 end
function getSecondFitnessFocusValueToReach(id) return 5 end
function getFirstFitnessFocusDailyPoints(id) return GetUserAge() end
function getSecondFitnessFocusDailyPoints(id) return 1 end
)");
    AddWorkout("w").points.Set(EProfile::FOCUS_CARDIO, 3);
    GoalManager::Init();
    EProfile::CPlayerProfile* player = Player();
    std::thread startUp([&] {
        for (int i = 0; i < 20; ++i) {
            unsigned number = 0;
            int slot = player->GetNewestProfile(number);
            player->SelectSlot(slot < 0 ? 0 : slot, number);
            player->InitAndSync();
        }
    });
    int progress = 0;
    for (int i = 0; i < 200; ++i) {
        progress += player->GetGoalProgress1();
        (void)player->GetDailyFocusPointsReachedAt(EProfile::SDate::GetCurrentDate());
        (void)GoalManager::Instance()->GetFirstFitnessFocusDailyPoints(String("g"));
        player->Update();
    }
    startUp.join();
    EXPECT_GE(progress, 0);
}

}  // namespace
