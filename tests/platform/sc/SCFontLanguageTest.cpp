// The ROM font's encoding follows --language: Shift-JIS only for Japanese (0).
#include <gtest/gtest.h>

#include "platform/host/HostOptions.h"
#include "platform/os/OSFont.h"

namespace {

TEST(SCFontLanguageTest, OnlyAJapaneseConsoleGetsTheShiftJisFont) {
    struct Row {
        int language;
        u16 encode;
    };
    // The encoding follows the option at each call, so one process can test every row. Unset (-1)
    // and out-of-range (42) values get ANSI too.
    for (const Row& row : {Row{0, OS_FONT_ENCODE_SJIS}, Row{1, OS_FONT_ENCODE_ANSI}, Row{-1, OS_FONT_ENCODE_ANSI},
                           Row{9, OS_FONT_ENCODE_ANSI}, Row{42, OS_FONT_ENCODE_ANSI}}) {
        HostGetOptions().language = row.language;
        EXPECT_EQ(row.encode, OSGetFontEncode()) << row.language;
    }
    // The options are shared by the whole process, so -1 is put back for later tests.
    HostGetOptions().language = -1;
}

}  // namespace
