// The system-message key set by the save storage on the "Loader" thread while
// the main thread sets, reads and clears it every frame: under
// ThreadSanitizer an unguarded access is a reported race, and a key read on
// one thread must never change under it when another thread clears it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "game/services/LotTrcError.h"

namespace {

TEST(LotTrcErrorThreadTest, ALoaderSettingWhileTheMainThreadReadsAndClearsIsSafe) {
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        std::string code = "nand_07";
        while (!stop.load()) {
            LotTrcError::SetErrorCode(code.c_str());
            code[6] = code[6] == '7' ? '2' : '7';  // the caller's text changes after the call
        }
    });
    int seen = 0;
    for (int i = 0; i < 20000; ++i) {
        const char* key = LotTrcError::GetErrorCode();
        const std::string copy = key;  // stays valid: this thread's own copy
        if (!copy.empty()) {
            ++seen;
            EXPECT_TRUE(copy == "Lot_noe_nand_07" || copy == "Lot_noe_nand_02") << copy;
        }
        LotTrcError::HasActiveError();
        LotTrcError::SetErrorCode("");
        EXPECT_EQ(copy, key);
    }
    stop = true;
    loader.join();
    LotTrcError::SetErrorCode("");
    EXPECT_FALSE(LotTrcError::HasActiveError());
    EXPECT_STREQ("", LotTrcError::GetErrorCode());
    (void)seen;
}

}  // namespace
