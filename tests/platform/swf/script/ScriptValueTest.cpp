// Conversions, equality and relations of script values, as tables worked out
// from the language's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/script/ObjectHeap.h"
#include "platform/swf/script/ScriptValue.h"

namespace {

using swf::script::ScriptValue;

// Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and
// prints as 0.3. Digits past the fifteenth become zeros, so 123456789012345678901 ends in
// 346000000. Plain notation runs from 0.000001 up to below 1e21; outside that the exponent form
// takes over, with a plus sign for large values and no padding of the exponent, as in 1e-7.
// Negative zero loses its sign.
TEST(ScriptValueTest, NumbersPrintAfterRoundingToFifteenDigits) {
    swf::RecordingHost host;
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1e20, "100000000000000000000"},
        {123456789012345678901.0, "123456789012346000000"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-2.5e-10, "-2.5e-10"},
        {1.7976931348623157e308, "1.79769313486232e+308"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
    };
    for (const auto& [value, text] : cases) {
        // Wrapping the result in std::string makes EXPECT_EQ compare characters; two bare char
        // pointers would be compared by address.
        EXPECT_EQ(std::string(swf::script::NumberToString(&host, value).c_str()), text) << value;
    }
}

// Surrounding white space, tabs and line ends included, is skipped, and text with nothing in it
// counts as 0, not NaN. Hex digits and the x may be in either case.
TEST(ScriptValueTest, TextToNumberTable) {
    const std::pair<const char*, double> cases[] = {
        {"", 0},         {"  12  ", 12},  {"0x1F", 31},  {"0X1f", 31},        {"1e3", 1000}, {".5", 0.5},
        {"5.", 5},       {"+3", 3},       {"-2.5", -2.5}, {"Infinity", INFINITY}, {"-Infinity", -INFINITY},
        {"\t\n7\r", 7},
    };
    for (const auto& [text, value] : cases) {
        // Exact comparison is fine here, since each expected value is an infinity or has an exact
        // double form.
        EXPECT_EQ(swf::script::StringToNumber(text, std::strlen(text)), value) << text;
    }
    // The whole text has to be a number: "12px" gives NaN where strtod would stop at 12. A prefix
    // or exponent without digits fails too, and Infinity is case-sensitive.
    for (const char* text : {"12px", ".", "0x", "0xG", "1e", "--1", "infinity", "1 2"}) {
        EXPECT_TRUE(std::isnan(swf::script::StringToNumber(text, std::strlen(text)))) << text;
    }
}

TEST(ScriptValueTest, ConversionsOfEachType) {
    swf::RecordingHost host;
    void* c = &host;
    // The heap is given the host's address, so the host is declared first and is destroyed last.
    swf::script::ObjectHeap heap(c);
    swf::script::ScriptObject* object = heap.New(swf::script::ObjectKind::Object);
    struct Case {
        ScriptValue value;
        double number;  // NaN: not a number
        bool boolean;
        const char* text;
    };
    // Text is true when it has any characters, whatever its number: "0" converts to 0 yet is true,
    // while "" is 0 and false. Undefined and null differ only as numbers and text, NaN against 0.
    const Case cases[] = {
        {ScriptValue::Undefined(c), NAN, false, "undefined"},
        {ScriptValue::Null(c), 0, false, "null"},
        {ScriptValue::Boolean(c, true), 1, true, "true"},
        {ScriptValue::Boolean(c, false), 0, false, "false"},
        {ScriptValue::Number(c, 0), 0, false, "0"},
        {ScriptValue::Number(c, NAN), NAN, false, "NaN"},
        {ScriptValue::Number(c, -3), -3, true, "-3"},
        {ScriptValue::Text(c, ""), 0, false, ""},
        {ScriptValue::Text(c, "0"), 0, true, "0"},
        {ScriptValue::Text(c, "abc"), NAN, true, "abc"},
        {ScriptValue::Object(c, object), NAN, true, "[object Object]"},
    };
    for (const Case& k : cases) {
        const double n = k.value.ToNumber();
        // NaN is unequal even to itself, so EXPECT_EQ could not pass for those rows.
        if (std::isnan(k.number)) {
            EXPECT_TRUE(std::isnan(n)) << k.text;
        } else {
            EXPECT_EQ(n, k.number) << k.text;
        }
        EXPECT_EQ(k.value.ToBoolean(), k.boolean) << k.text;
        EXPECT_EQ(std::string(k.value.ToString().c_str()), k.text);
    }
}

TEST(ScriptValueTest, EqualityAndRelationTables) {
    swf::RecordingHost host;
    void* c = &host;
    swf::script::ObjectHeap heap(c);
    // Two objects of the same kind, so that only identity can tell them apart in the equality
    // table.
    swf::script::ScriptObject* a = heap.New(swf::script::ObjectKind::Object);
    swf::script::ScriptObject* b = heap.New(swf::script::ObjectKind::Object);
    const ScriptValue undef = ScriptValue::Undefined(c), null = ScriptValue::Null(c);
    const ScriptValue zero = ScriptValue::Number(c, 0), one = ScriptValue::Number(c, 1), two = ScriptValue::Number(c, 2);
    const ScriptValue nine = ScriptValue::Number(c, 9), nan = ScriptValue::Number(c, NAN);
    const ScriptValue sOne = ScriptValue::Text(c, "1"), sEmpty = ScriptValue::Text(c, ""), s10 = ScriptValue::Text(c, "10");
    const ScriptValue s9 = ScriptValue::Text(c, "9"), yes = ScriptValue::Boolean(c, true);
    const ScriptValue oa = ScriptValue::Object(c, a), ob = ScriptValue::Object(c, b);
    // The rows hold references to the values named above, which must therefore outlive the tables.
    struct Case {
        const char* what;
        const ScriptValue& x;
        const ScriptValue& y;
        bool loose, strict;
    };
    // Loose equality converts mixed types to numbers, so "1", true and 1 match. Null is the
    // exception: it converts to 0 but equals undefined and not 0.
    const Case equality[] = {
        {"undefined, null", undef, null, true, false}, {"null, 0", null, zero, false, false},
        {"\"1\", 1", sOne, one, true, false},         {"true, 1", yes, one, true, false},
        {"\"\", 0", sEmpty, zero, true, false},       {"NaN, NaN", nan, nan, false, false},
        {"1, 1", one, one, true, true},               {"object, itself", oa, oa, true, true},
        {"two objects", oa, ob, false, false},        {"undefined, 0", undef, zero, false, false},
    };
    for (const Case& k : equality) {
        // The unqualified calls are found through the namespace of their ScriptValue arguments.
        // Loose equality is checked both ways round because its conversions depend on which side
        // holds which type.
        EXPECT_EQ(LooseEquals(k.x, k.y), k.loose) << k.what;
        EXPECT_EQ(LooseEquals(k.y, k.x), k.loose) << k.what;
        EXPECT_EQ(StrictEquals(k.x, k.y), k.strict) << k.what;
    }
    struct Less {
        const char* what;
        const ScriptValue& x;
        const ScriptValue& y;
        bool less;
    };
    // Two texts compare character by character, so "10" is less than "9" because '1' sorts before
    // '9'. With a number on one side both become numbers, and 10 < 9 is false. Null counts as 0;
    // undefined becomes NaN, which makes the relation false.
    const Less relations[] = {
        {"1 < 2", one, two, true},          {"2 < 1", two, one, false},         {"\"10\" < \"9\"", s10, s9, true},
        {"\"10\" < 9", s10, nine, false},   {"NaN < 1", nan, one, false},       {"1 < NaN", one, nan, false},
        {"undefined < 1", undef, one, false}, {"null < 1", null, one, true},    {"1 < 1", one, one, false},
    };
    // Swapped operands need rows of their own, since the reverse is not the negation: NaN < 1 and
    // 1 < NaN are both false.
    for (const Less& k : relations) {
        EXPECT_EQ(LessThan(k.x, k.y), k.less) << k.what;
    }
}

}  // namespace
