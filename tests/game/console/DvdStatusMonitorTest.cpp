// The disc-error monitor stand-in and the system-message key.
#include "game/console/DvdStatusMonitor.h"
#include "game/services/LotTrcError.h"

#include <gtest/gtest.h>

TEST(DvdStatusMonitorTest, ReportsExactlyTheResolvedErrorsAskedFor) {
    DvdStatusMonitor::Init();
    EXPECT_FALSE(DvdStatusMonitor::Update());
    DvdStatusMonitor::HostReportResolvedErrors(2);
    EXPECT_TRUE(DvdStatusMonitor::Update());
    EXPECT_TRUE(DvdStatusMonitor::Update());
    EXPECT_FALSE(DvdStatusMonitor::Update());
    DvdStatusMonitor::Exit();
}

TEST(DvdStatusMonitorTest, AStreamErrorIsResolvedAtTheNextUpdate) {
    DvdStatusMonitor::OnSoundStreamError();
    EXPECT_TRUE(DvdStatusMonitor::HasStreamError());
    EXPECT_TRUE(DvdStatusMonitor::Update());
    EXPECT_FALSE(DvdStatusMonitor::HasStreamError());
    EXPECT_FALSE(DvdStatusMonitor::Update());
}

TEST(LotTrcErrorTest, KeyIsBuiltFromTheCodeAndClearedByNullOrEmpty) {
    LotTrcError::SetErrorCode("cont_10");
    EXPECT_STREQ("Lot_noe_cont_10", LotTrcError::GetErrorCode());
    EXPECT_STREQ("cont_10", LotTrcError::errorCode);
    EXPECT_TRUE(LotTrcError::HasActiveError());
    struct Case { const char* code; };
    for (const Case c : {Case{""}, Case{nullptr}}) {
        LotTrcError::SetErrorCode("nand_02");
        LotTrcError::SetErrorCode(c.code);
        EXPECT_STREQ("", LotTrcError::GetErrorCode());
        EXPECT_EQ(nullptr, LotTrcError::errorCode);
        EXPECT_FALSE(LotTrcError::HasActiveError());
    }
}
