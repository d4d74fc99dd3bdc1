// The system-message key: the code becomes "Lot_noe_<code>", an empty or null
// code clears it, and the code kept is a copy of the caller's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/services/LotTrcError.h"

namespace {

TEST(LotTrcErrorTest, TheKeyIsMadeFromTheCodeAndClearedByNullOrEmpty) {
    struct Row {
        const char* code;
        const char* key;
        bool active;
    };
    const Row rows[] = {
        {"cont_10", "Lot_noe_cont_10", true}, {nullptr, "", false},     {"nand_12", "Lot_noe_nand_12", true},
        {"", "", false},                      {"profile_01", "Lot_noe_profile_01", true},
    };
    for (const Row& row : rows) {
        LotTrcError::SetErrorCode(row.code);
        EXPECT_STREQ(row.key, LotTrcError::GetErrorCode());
        EXPECT_EQ(row.active, LotTrcError::HasActiveError());
        if (row.active) {
            EXPECT_STREQ(row.code, LotTrcError::errorCode);
        } else {
            EXPECT_EQ(nullptr, LotTrcError::errorCode);
        }
    }
}

// The storage passes codes it builds: the code kept must not follow the
// caller's buffer once the call is over.
TEST(LotTrcErrorTest, TheCodeIsCopiedOutOfTheCallersText) {
    char code[16];
    std::strcpy(code, "nand_07");
    LotTrcError::SetErrorCode(code);
    std::strcpy(code, "garbage");
    EXPECT_STREQ("nand_07", LotTrcError::errorCode);
    EXPECT_STREQ("Lot_noe_nand_07", LotTrcError::GetErrorCode());
    LotTrcError::SetErrorCode("");
}

}  // namespace
