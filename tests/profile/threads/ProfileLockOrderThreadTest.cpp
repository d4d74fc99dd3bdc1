// The profile lock and the script-call lock: the goal natives take the
// profile lock inside the script-call lock, so nothing may ask the goals
// script while it holds the profile lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/scripting/ScriptManager.h"
#include "profile/GoalManager.h"
#include "profile/ScriptDiscFixture.h"

namespace {

const char kGoals[] = R"(
function initGoals() return { "g" } end
function getFirstFitnessFocus(id) return FitnessFocus.Cardio end
function getSecondFitnessFocus(id) return FitnessFocus.Balance end
function getFirstFitnessFocusValueToReach(id) return 10 end
function getSecondFitnessFocusValueToReach(id) return 5 end
function getFirstFitnessFocusDailyPoints(id) return 2 end
function getSecondFitnessFocusDailyPoints(id) return 1 end
)";

class ProfileLockOrderTest : public profiletest::ScriptDiscFixture {};

// A second thread holds the script-call lock while the main thread builds
// the player object (which asks the goals script for the goal progress), and
// then takes the profile lock as a native would. Were the profile lock held
// while the script is awaited, the two would wait for each other; the
// "native" gives up after two seconds so the test ends either way.
TEST_F(ProfileLockOrderTest, ThePlayerObjectAsksTheGoalsScriptWithoutTheProfileLock) {
    using namespace std::chrono_literals;
    AddWorkout("run").points.Set(EProfile::FOCUS_CARDIO, 7);
    WriteGoals(kGoals);
    GoalManager::Init();
    Player()->SetGoal(EProfile::SGoal(String("g")));
    Player()->FinishWorkout(String("run"), EProfile::SDate::GetCurrentDate(), 60.0f, true, false);

    std::atomic<bool> holding{false};
    std::atomic<bool> nativeGotTheProfileLock{false};
    std::thread native([&] {
        std::atomic<bool> read{false};
        std::thread reader;
        {
            const ScriptCallLock lock;
            holding = true;
            std::this_thread::sleep_for(50ms);  // the main thread now waits for the script
            reader = std::thread([&] {
                (void)Player()->GetAge();
                read = true;
            });
            for (int i = 0; i < 2000 && !read.load(); ++i) std::this_thread::sleep_for(1ms);
            nativeGotTheProfileLock = read.load();
        }
        reader.join();
    });
    while (!holding.load()) std::this_thread::sleep_for(1ms);
    EProfile::CPlayerProfile::SPlayerObject object;
    Player()->ToObject(object);
    native.join();

    EXPECT_TRUE(nativeGotTheProfileLock.load()) << "the profile lock was held while the goals script was asked";
    EXPECT_EQ(7, object.goalProgress1);
    EXPECT_EQ(0, object.goalProgress2);
}

}  // namespace
