// The profile's getters from a second thread while the main thread changes
// the profile: every copy is taken whole under the profile lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "profile/PlayerProfile.h"

using namespace EProfile;

namespace {
struct Writer : CPlayerProfile {
    void Step(int i) {
        Lock lock(*this);
        profile.age = i;
        profile.nickName = String::Create("P%d", i);
    }
};
}  // namespace

TEST(ProfileGettersThreadTest, CopiesAreWholeWhileTheMainThreadWrites) {
    Writer profile;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const SProfile record = profile.GetProfileData();
            // Age and nick name are written together under one hold of the lock.
            if (record.nickName.Compare(String::Create("P%d", record.age)) != 0 && record.age != 25) ++torn;
            (void)profile.GetOptions();
            (void)profile.GetGoal();
            (void)profile.GetFocusPoints();
            (void)profile.GetBestFitnessTestResultMap();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        profile.Step(i);
        SOptions options = profile.GetOptions();
        options.musicVolume = float(i % 100);
        profile.SetOptions(options);
        profile.SetBestFitnessTestResult(String::Create("t%d", i % 7), i);
        profile.SetSequentialNumber(unsigned(i));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(0, torn.load());
}
