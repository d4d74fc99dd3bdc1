// Reading a movie's parameters and writing answers: numbers truncated and
// clamped, texts converted, wrong types and missing elements read as the
// empty value, members written in order.
#include <cmath>
#include <limits>

#include "tests/ui/DataProviderFixture.h"
#include "profile/ASWriter.h"
#include "ui/DataProviderIO.h"
#include "ui/Utils.h"

namespace {

using ui_test::Param;
using DataProviderIOTest = ui_test::DataProviderTest;

// Each value takes two routes, through the movie's array with ReadInt and ReadUnsigned and
// straight through ToInt and ToUnsigned, so the two routes have to agree with the table and with
// each other.
TEST_F(DataProviderIOTest, NumbersTruncateTowardZeroAndClamp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double in;
        std::int32_t asInt;
        std::uint32_t asUnsigned;
    };
    // The rows stand on both sides of each limit. 4294967295.9 truncates to 4294967295 and still
    // fits, while 4294967296.0 is clamped to that same number. -2147483648.9 truncates to exactly
    // INT32_MIN, and -2147483649.0 is clamped to it. Negative numbers read as unsigned give 0
    // instead of wrapping, and NaN gives 0 both ways.
    const Row rows[] = {
        {-3.7, -3, 0u},
        {2.9, 2, 2u},
        {-0.5, 0, 0u},
        {4294967296.0, INT32_MAX, 4294967295u},
        {4294967295.9, INT32_MAX, 4294967295u},
        {2147483647.5, INT32_MAX, 2147483647u},
        {2147483648.0, INT32_MAX, 2147483648u},
        {-2147483648.9, INT32_MIN, 0u},
        {-2147483649.0, INT32_MIN, 0u},
        {1e300, INT32_MAX, 4294967295u},
        {-1e300, INT32_MIN, 0u},
        {inf, INT32_MAX, 4294967295u},
        {-inf, INT32_MIN, 0u},
        {nan, 0, 0u},
    };
    // Element i is compared with rows[i], so a new row needs its number here at the same place;
    // the count check below stops the test when one is missing.
    std::initializer_list<Param> values = {-3.7,          2.9,  -0.5, 4294967296.0, 4294967295.9,
                                           2147483647.5,  2147483648.0, -2147483648.9, -2147483649.0,
                                           1e300,         -1e300, inf,  -inf,         nan};
    const vesk::ASArray params = Params(values);
    ASSERT_EQ(DataProviderIO::Count(params), std::size(rows));
    for (unsigned long i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].in);
        EXPECT_EQ(DataProviderIO::ReadInt(params, i), rows[i].asInt);
        EXPECT_EQ(DataProviderIO::ReadUnsigned(params, i), rows[i].asUnsigned);
        EXPECT_EQ(DataProviderIO::ToInt(rows[i].in), rows[i].asInt);
        EXPECT_EQ(DataProviderIO::ToUnsigned(rows[i].in), rows[i].asUnsigned);
    }
}

// The sum saturates: ULONG_MAX - 1 plus 1 reaches the maximum exactly, while plus 2 would wrap to
// 0 and has to stay at the maximum.
TEST(DataProviderRange, EndNeverWraps) {
    EXPECT_EQ(DataProviderIO::RangeEnd(5, 10), 15ul);
    // The expected sum is twice 4294967295, so this line needs an unsigned long wider than 32
    // bits.
    EXPECT_EQ(DataProviderIO::RangeEnd(4294967295ul, 4294967295ul), 8589934590ul);
    EXPECT_EQ(DataProviderIO::RangeEnd(ULONG_MAX - 1, 1), ULONG_MAX);
    EXPECT_EQ(DataProviderIO::RangeEnd(ULONG_MAX - 1, 2), ULONG_MAX);
    EXPECT_EQ(DataProviderIO::RangeEnd(ULONG_MAX, ULONG_MAX), ULONG_MAX);
}

// Each index goes through the four readers, and only the reader of the element's own type may give
// something other than 0, empty text or false.
TEST_F(DataProviderIOTest, WrongTypesAndMissingElementsReadEmpty) {
    // 0 number, 1 text, 2 flag, 3 undefined; 4 and beyond are missing.
    const vesk::ASArray params = Params({7.0, u"Gr\u00fc\u00df \u20ac", Param::Flag(true), Param::Undefined()});
    ASSERT_EQ(DataProviderIO::Count(params), 4u);
    struct Row {
        unsigned long index;
        std::int32_t number;
        const char* text;
        bool flag;
    };
    // The text goes in as UTF-16 and is read back as UTF-8: U+00FC becomes the bytes C3 BC, and
    // U+20AC becomes E2 82 AC.
    const Row rows[] = {
        {0, 7, "", false},
        {1, 0, "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac", false},
        {2, 0, "", true},
        {3, 0, "", false},
        {4, 0, "", false},
        {4294967295ul, 0, "", false},
        {4294967296ul, 0, "", false},  // past the 32-bit indices: no wrap onto element 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(DataProviderIO::ReadInt(params, row.index), row.number);
        EXPECT_EQ(DataProviderIO::ReadUnsigned(params, row.index), std::uint32_t(row.number));
        EXPECT_STREQ(DataProviderIO::ReadString(params, row.index).c_str(), row.text);
        EXPECT_EQ(DataProviderIO::ReadBool(params, row.index), row.flag);
    }
    // ReadBool does not convert: the number 1 and the text "true" read as false, just like a
    // stored false.
    const vesk::ASArray flags = Params({Param::Flag(false), 1, u"true"});
    EXPECT_FALSE(DataProviderIO::ReadBool(flags, 0));
    EXPECT_FALSE(DataProviderIO::ReadBool(flags, 1));
    EXPECT_FALSE(DataProviderIO::ReadBool(flags, 2));
}

TEST_F(DataProviderIOTest, ItemMembersOnlyChangeTheValueWhenOfTheirType) {
    vesk::ASObject item(P());
    DataProviderIO::SetNumber(item, "Age", 30);
    DataProviderIO::SetString(item, "WorkoutID", "demo_workout");
    DataProviderIO::SetBool(item, "FinishWorkout", true);
    // The starting values differ from the stored ones, so the checks below prove that the getters
    // really wrote to the variables.
    double number = -1;
    bool flag = false;
    String text("kept");
    EXPECT_TRUE(DataProviderIO::TryGetNumber(item, "Age", number));
    EXPECT_EQ(number, 30);
    EXPECT_TRUE(DataProviderIO::TryGetBool(item, "FinishWorkout", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(DataProviderIO::TryGetString(item, "WorkoutID", text));
    EXPECT_STREQ(text.c_str(), "demo_workout");
    // Wrong type or missing: false, the value as it was.
    number = -1;
    // A getter that wrote a default of 0, false or empty text on failure would change these
    // values, and the checks would show it.
    flag = true;
    text = "kept";
    EXPECT_FALSE(DataProviderIO::TryGetNumber(item, "WorkoutID", number));
    EXPECT_FALSE(DataProviderIO::TryGetNumber(item, "Missing", number));
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(DataProviderIO::TryGetBool(item, "Age", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(DataProviderIO::TryGetString(item, "FinishWorkout", text));
    EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(DataProviderIOTest, AnswersKeepTheOrderAndTheTypesWritten) {
    vesk::ASObject answer(P());
    DataProviderIO::SetString(answer, "Name", "Gr\xc3\xbc\xc3\x9f");
    // A default String is written as an empty text member; it is neither left out nor undefined.
    DataProviderIO::SetString(answer, "Unset", String());
    DataProviderIO::SetNumber(answer, "Year", 2011);
    DataProviderIO::SetBool(answer, "IsPending", false);
    DataProviderIO::SetNumber(answer, "Weight", 75.5);
    // A member set again keeps its place.
    DataProviderIO::SetNumber(answer, "Year", 2012);
    // The list is filled before it is attached, so the expected dump does not depend on whether
    // SetVariable copies it.
    vesk::ASArray keys(P());
    DataProviderIO::PushString(keys, "teaser_01");
    answer.SetVariable("Keys", keys);
    EXPECT_EQ(vesk_test::Dump(answer), (std::vector<std::string>{
                                           "Name: string \"Gr\\u00fc\\u00df\"",
                                           "Unset: string \"\"",
                                           "Year: number 2012",
                                           "IsPending: bool false",
                                           "Weight: number 75.5",
                                           "Keys [",
                                           "  [0]: string \"teaser_01\"",
                                           "]",
                                       }));
}

// The status has to tell the two answers apart, because an array of length 0 can also come with
// kData, as when a range of no elements is asked for.
TEST_F(DataProviderIOTest, NoDataIsStatusZeroWithAnEmptyArray) {
    const vesk::DataProvider::DataResult none = DataProviderIO::NoData(P());
    EXPECT_EQ(none.status, vesk::DataProvider::kNoData);
    EXPECT_EQ(DataProviderIO::Count(none.data), 0u);
    vesk::ASArray records(P());
    DataProviderIO::PushString(records, "a");
    const vesk::DataProvider::DataResult some = DataProviderIO::Data(records);
    EXPECT_EQ(some.status, vesk::DataProvider::kData);
    EXPECT_EQ(DataProviderIO::Count(some.data), 1u);
    EXPECT_EQ(DataProviderIO::Count(DataProviderIO::EmptyParams(P())), 0u);
}

// The object and the array are made while the movie is loaded and outlive it. The writers then
// have to return quietly, and the readers give the empty values although a 5 was stored.
TEST_F(DataProviderIOTest, NothingIsWrittenOnceTheMovieIsGone) {
    vesk::ASObject answer(P());
    vesk::ASArray params = Params({5});
    // The checks below would mean nothing with the movie still loaded, so a failure here ends the
    // test.
    ASSERT_EQ(movie.player->UnloadMovie(), 0);
    DataProviderIO::SetNumber(answer, "Year", 2011);
    DataProviderIO::SetString(answer, "Name", "x");
    DataProviderIO::SetBool(answer, "Flag", true);
    EXPECT_EQ(DataProviderIO::Count(params), 0u);
    EXPECT_EQ(DataProviderIO::ReadInt(params, 0), 0);
    EXPECT_STREQ(DataProviderIO::ReadString(params, 0).c_str(), "");
}

TEST(DataProviderTexts, ProfileObjectsDecodeTextsAsTheProviders) {
    // The profile writes its own objects below the UI: both decoders agree.
    const char* const texts[] = {"", "plain", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xEF\xBB\xBF" "bom",
                                 "a\xF0\x9F\x98\x80z", "\xC3", "\xE2\x82", "\xE2" "a", "\xFF\xF8", "\x80\xBFq"};
    // The texts mix complete sequences of one to four bytes with cut-off and stray bytes. For the
    // malformed ones no particular result is fixed here, only that both decoders give the same.
    for (const char* text : texts) {
        char16_t* ui = CVesk::Utils::ConvertUTF8ToWChar(text);
        // Both results are compared up to their first zero unit, so a different buffer size would
        // not count as a difference.
        EXPECT_EQ(std::u16string(ui), std::u16string(EProfile::ASWriter::Widen(text).data())) << text;
        // The caller owns the buffer that ConvertUTF8ToWChar returns. The check above is an
        // EXPECT, so a mismatch still gets here and frees it.
        delete[] ui;
    }
}

}  // namespace
