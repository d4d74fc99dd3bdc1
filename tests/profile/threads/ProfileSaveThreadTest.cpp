// Saves that return at once, made on one thread while another polls the
// storage, then a load: the storage's result and the block buffer are handed
// between threads without a race.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/nand/NAND.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"

using namespace EProfile;

namespace {

struct Saver : CPlayerProfile {
    void SetAge(int age) {
        Lock lock(*this);
        profile.age = age;
    }
    bool Busy() const {
        Lock lock(*this);
        return savePending || saveInFlight;
    }
};

TEST(ProfileSaveThreadTest, AsyncSavesWhileAnotherThreadPollsThenLoad) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("profile-save-thread-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    NANDHostReset();
    NANDHostSetRoot(root.c_str());
    NANDHostSetFsync(false);
    ProfileStorage::AtExit();
    ProfileStorage* storage = ProfileStorage::Instance();

    Saver saver;
    std::atomic<bool> done{false};
    std::thread saving([&] {
        for (int i = 1; i <= 40; ++i) {
            saver.SetAge(i);
            saver.SaveNewProfileToDisc();
            saver.Update();
        }
        while (saver.Busy()) saver.Update();
        done = true;
    });
    int polls = 0;
    while (!done.load()) {
        (void)storage->IsDone();
        EXPECT_EQ(0, storage->CheckError());
        ++polls;
    }
    saving.join();
    EXPECT_GT(polls, 0);

    Saver loaded;
    EXPECT_TRUE(loaded.Load());
    EXPECT_EQ(40, loaded.GetAge());
    ProfileStorage::AtExit();
    NANDHostReset();
    NANDHostSetRoot(nullptr);
    std::filesystem::remove_all(root);
}

}  // namespace
