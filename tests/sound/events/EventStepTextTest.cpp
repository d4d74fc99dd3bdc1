// Event step text: builders, reader and the two number parsers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sonder/SonderText.h"
#include "sound/events/EventNumbers.h"
#include "sound/events/EventStepText.h"

namespace {

// Checks the event text format from both sides: the builder calls write steps into a text,
// SDR_next_event_step reads them back, and the two number parsers are tried on their own. The
// reader puts one step record, with copies of its texts, into the caller's buffer and returns the
// cursor for the next call, so a step lasts only as long as that buffer stays untouched. Close and
// Walk wrap the two directions, and Str turns a pointer and length into a string for comparing.
// Errors go to a shared last-error text, so tests clear it before they rely on it.
std::string Str(const _SDSSTRINGC& s) { return std::string(s.str, size_t(s.len)); }

// The closed text belongs to the caller, so it is copied before it is freed. A null result becomes
// "<null>", which makes a failed close show up as a mismatch instead of building a string from a
// null pointer.
std::string Close(HMEMDUMP e) {
    char* text = SDR_close_event(e);
    std::string s = text ? text : "<null>";
    SDR_mem_free_lock(text);
    return s;
}

TEST(EventStepText, EmptyEventIsTheHeaderAlone) {
    HMEMDUMP e = SDR_create_event();
    char* text = SDR_close_event(e);
    ASSERT_NE(text, nullptr);
    // Five bytes take in the terminating NUL, so this also proves that nothing follows the header.
    EXPECT_EQ(std::memcmp(text, "9;3;\0", 5), 0);
    // With the error cleared first, the empty text checked below shows that a header without steps
    // is an ordinary end and not a malformed event.
    SDR_set_error("");
    alignas(8) char buffer[512];
    EVENT_STEP_INFO* step = nullptr;
    EXPECT_EQ(SDR_next_event_step(text, &step, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(step, nullptr);
    EXPECT_STREQ(SDR_last_error(), "");
    SDR_mem_free_lock(text);
}

TEST(EventStepText, StartStepIsWrittenExactly) {
    HMEMDUMP e = SDR_create_event();
    // The minimum delay of 300 exceeds the maximum of 200, so both are written as 00c8, which is
    // 200. The last argument, 5, is out of range and is written as 0.
    SDR_add_start_sound_event_step(e, "UI.SDSBNK/A:1:", nullptr, "", nullptr, nullptr, "Music", 0, 1, 300, 200, 0x80, 1,
                                   nullptr, 1.0f, 1.0f, 1.0f, 1.0f, 5);
    EXPECT_EQ(Close(e),
              "9;3;1;UI.SDSBNK/A:1:;;;;;Music;0;1;00c8;00c8;80;01;;1.000000;1.000000;1.000000;1.000000;0;");
    e = SDR_create_event();
    // Action 9 is written as 0, while the 4 of the next step is kept. The second step follows
    // without a header of its own, and its null texts become empty fields.
    SDR_add_control_sounds_event_step(e, "Music,-Voice", "a", "b", "-12", "P", 0xff, 9);
    SDR_add_control_sounds_event_step(e, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0a, 4);
    EXPECT_EQ(Close(e), "9;3;2;Music,-Voice;a;b;-12;P;ff;0;2;;;;;;0a;4;");
    EXPECT_EQ(SDR_add_start_sound_event_step(nullptr, "", "", "", "", "", "", 0, 0, 0, 0, 0, 0, "", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(SDR_close_event(nullptr), nullptr);
}

TEST(EventStepText, StartStepReadsBackInRecordOrder) {
    HMEMDUMP e = SDR_create_event();
    // The values differ from field to field, so two swapped fields would be noticed. The delays
    // are in order here and both survive: they travel as four hex digits, 2000 as 07d0.
    SDR_add_start_sound_event_step(e, "B/s:2:B/t:1:", "B/Pre", "B/Done", "ls", "le", "Music,Workout", 1, 0, 10, 2000,
                                   7, 3, "st", 0.5f, 0.75f, 0.9f, 1.25f, 2);
    const std::string text = Close(e);
    // The record is laid out in this buffer and holds pointers, hence the alignment.
    alignas(8) char buffer[4096];
    EVENT_STEP_INFO* step = nullptr;
    // The last step comes with a null cursor. A caller must therefore look at the step before it
    // lets the cursor end its loop.
    EXPECT_EQ(SDR_next_event_step(text.c_str(), &step, buffer, sizeof buffer), nullptr);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->type, EVENT_STEP_START_SOUND);
    const auto& s = step->start;
    EXPECT_EQ(Str(s.soundList), "B/s:2:B/t:1:");
    EXPECT_EQ(Str(s.presetName), "B/Pre");
    EXPECT_EQ(Str(s.completionEvent), "B/Done");
    EXPECT_EQ(Str(s.labels), "Music,Workout");
    EXPECT_EQ(Str(s.loopStartMarker), "ls");
    EXPECT_EQ(Str(s.loopEndMarker), "le");
    EXPECT_EQ(Str(s.startMarker), "st");
    EXPECT_EQ(s.soundList.str[s.soundList.len], 0);  // copies are NUL-ended
    EXPECT_EQ(s.stream, 1);
    EXPECT_EQ(s.canLoad, 0);
    EXPECT_EQ(s.delayMin, 10);
    EXPECT_EQ(s.delayMax, 2000);
    EXPECT_EQ(s.priority, 7);
    EXPECT_EQ(s.loopCount, 3);
    EXPECT_FLOAT_EQ(s.volumeMin, 0.5f);
    EXPECT_FLOAT_EQ(s.volumeMax, 0.75f);
    EXPECT_FLOAT_EQ(s.rateMin, 0.9f);
    EXPECT_FLOAT_EQ(s.rateMax, 1.25f);
    EXPECT_EQ(s.evictionMode, 2);
}

TEST(EventStepText, StopRequestReadsBackAsControlStep) {
    HMEMDUMP e = SDR_create_event();
    SDR_add_control_sounds_event_step(e, "Music", nullptr, nullptr, nullptr, nullptr, 0xff, 3);
    const std::string text = Close(e);
    alignas(8) char buffer[256];
    EVENT_STEP_INFO* step = nullptr;
    SDR_next_event_step(text.c_str(), &step, buffer, sizeof buffer);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->type, EVENT_STEP_CONTROL_SOUNDS);
    EXPECT_EQ(Str(step->control.query), "Music");
    EXPECT_EQ(step->control.loopStartMarker.len, 0);
    EXPECT_EQ(step->control.presetName.len, 0);
    EXPECT_EQ(step->control.loopCount, 255);
    EXPECT_EQ(step->control.action, 3);
}

// Reads every step of a text; the types in order, "!" for a failed call.
std::string Walk(const char* text, u32 bufferSize = 4096) {
    // The eight extra bytes leave room to move the start up to a multiple of 8, by 0 to 7 bytes,
    // while the reader is still told exactly bufferSize. The tests that count single bytes depend
    // on that.
    std::vector<char> storage(bufferSize + 8);
    void* buffer = storage.data() + (8 - reinterpret_cast<uintptr_t>(storage.data()) % 8) % 8;
    std::string types;
    const char* cursor = text;
    // The guard ends the walk if the reader ever returns a cursor that does not advance.
    for (int guard = 0; cursor && guard < 100; ++guard) {
        EVENT_STEP_INFO* step = nullptr;
        cursor = SDR_next_event_step(cursor, &step, buffer, bufferSize);
        // A failed call adds one "!", and the walk stops there only because the cursor is null
        // too. A single "!" in the table thus checks both results.
        types += step ? std::to_string(step->type) : "!";
        if (step && (step->type < 1 || step->type > 9)) break;  // the cursor stays put
    }
    return types;
}

TEST(EventStepText, ReaderCases) {
    struct {
        const char* text;
        // Types are joined without a separator: "378" is steps 3, 7 and 8, but "72" is one type,
        // the code of 'x' (120) minus 48.
        const char* types;
        const char* error;  // expected last error after the walk, or null
    } cases[] = {
        {"9;3;4;hello;\r\n9;3;4;x;", "4", nullptr},  // the line end ends the event
        {"9;3;4;a;4;b;\n", "44", nullptr},
        {"9;4;4;a;", "!", "Invalid event version - required version is: 3"},
        {"9;3;9;3;9;3;4;a;", "4", nullptr},           // nested headers
        {"9;3;", "!", nullptr},                       // header only: no step
        {"9;3;0;", "0", nullptr},
        {"9;3;x;", "72", nullptr},
        {"9;3;4;unterminated", "!", "Malformed event step"},
        {"9;3;1;a;b;c;d;e;f;1", "!", "Malformed event step"},
        {"9;3;2;q;;;;;f", "!", "Malformed event step"},
        {"9;3;1;a;;;;;;0;1;00c8;00c8;80;01;;1.0;1.0;1.0", "!", "Malformed event step"},
        {"9;3;4", "!", nullptr},
        {"9;3;3;UI.SDSBNK/Room;7;Music=2;8;UI.SDSBNK/P;keep;Mus*;", "378", nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each row so that an earlier row's error cannot satisfy this one. A row with
        // a null error leaves the last error unchecked.
        SDR_set_error("");
        EXPECT_EQ(Walk(c.text), c.types) << c.text;
        if (c.error) {
            EXPECT_STREQ(SDR_last_error(), c.error) << c.text;
        }
    }
}

TEST(EventStepText, ABufferOfTheRecordAloneHoldsNoTextField) {
    // Even an empty text needs room for its NUL, so the record's own size is not enough for a step
    // with a text field.
    const u32 record = sizeof(EVENT_STEP_INFO);
    SDR_set_error("");
    EXPECT_EQ(Walk("9;3;4;;", record), "!");
    EXPECT_STREQ(SDR_last_error(), "Insufficient Buffer Space");
    // "hello" needs the record, 5 characters, its NUL and one byte kept free.
    EXPECT_EQ(Walk("9;3;4;hello;", record + 6), "!");
    EXPECT_EQ(Walk("9;3;4;hello;", record + 7), "4");
    SDR_set_error("");
    EXPECT_EQ(Walk("9;3;4;a;", record - 1), "!");
    EXPECT_STREQ(SDR_last_error(), "Insufficient Buffer Space");
}

// The field is split at each colon and empty names count: "a::b" has two colons and gives three
// names, "a:" gives two. Only a wholly empty field gives none.
TEST(EventStepText, CacheStepSplitsSoundNames) {
    struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"9;3;5;Sfx;a::b;", {"a", "", "b"}},
        {"9;3;5;Sfx;;", {}},
        {"9;3;6;Sfx;a:;", {"a", ""}},
        {"9;3;5;Sfx;one;", {"one"}},
    };
    for (const auto& c : cases) {
        alignas(8) char buffer[512];
        EVENT_STEP_INFO* step = nullptr;
        SDR_next_event_step(c.text, &step, buffer, sizeof buffer);
        ASSERT_NE(step, nullptr) << c.text;
        EXPECT_EQ(Str(step->cache.bankName), "Sfx");
        ASSERT_EQ(step->cache.soundCount, s32(c.names.size())) << c.text;
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(step->cache.soundNames[i], c.names[i]) << c.text;
    }
    // The pointer array and the copy must fit as a whole.
    const u32 record = sizeof(EVENT_STEP_INFO);
    // "Sfx" and its NUL, aligned up to 8; three pointers; "a::b", its NUL, one byte kept free.
    const u32 needed = record + 8 + 3 * sizeof(char*) + 6;
    // With 8-byte pointers this is 8 + 24 + 6 = 38 bytes past the record. One byte less fails the
    // whole step rather than dropping a name.
    EXPECT_EQ(Walk("9;3;5;Sfx;a::b;", needed), "5");
    EXPECT_EQ(Walk("9;3;5;Sfx;a::b;", needed - 1), "!");
}

TEST(EventStepText, PersistAndHexFieldsFollowTheirRules) {
    alignas(8) char buffer[512];
    EVENT_STEP_INFO* step = nullptr;
    SDR_next_event_step("9;3;8;B/Pre;Keep;Music;", &step, buffer, sizeof buffer);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(Str(step->persist.presetName), "B/Pre");
    EXPECT_EQ(Str(step->persist.persistName), "Keep");
    EXPECT_EQ(Str(step->persist.labelQuery), "Music");
    // A hex digit is its code minus 48, less 39 more when that exceeds 9, in
    // signed arithmetic: upper case does not give 10-15 and a character below
    // '0' is negative.
    struct {
        const char* text;
        // Only the low eight bits are kept: -289 + 512 = 223 is 0xdf, -16 + 256 = 240 is 0xf0, and
        // -251 + 256 is 5.
        u8 loopCount;
    } hex[] = {
        {"9;3;2;;;;;;ff;0;", 0xff},
        {"9;3;2;;;;;;FF;0;", 0xdf},  // 'F': 22 - 39 = -17; -17 * 16 - 17 = -289
        {"9;3;2;;;;;;/0;0;", 0xf0},  // '/': -1; -1 * 16 + 0 = -16
        {"9;3;2;;;;;; 5;0;", 0x05},  // ' ': -16; -16 * 16 + 5 = -251
    };
    for (const auto& c : hex) {
        // Reset so that a failed read cannot pass on the step left by the row before.
        step = nullptr;
        SDR_next_event_step(c.text, &step, buffer, sizeof buffer);
        ASSERT_NE(step, nullptr) << c.text;
        EXPECT_EQ(step->control.loopCount, c.loopCount) << c.text;
    }
}

TEST(EventNumbers, AtoiCases) {
    struct {
        const char* text;
        // In hex mode this parser takes both cases, so "FfA0" is 0xFFA0, unlike the step fields
        // above. It knows no prefix: "0x10" stops at the 'x' with value 0.
        s32 hex;
        s32 value;
        // A sign counts as consumed even without digits: "-" gives 0 with one character used,
        // "abc" gives 0 with none.
        s32 consumed;
    } cases[] = {
        {"-12;", 0, -12, 3},        {"ff;", 1, 255, 2},       {"+7x", 0, 7, 2},       {"FfA0", 1, 0xFFA0, 4},
        {"0x10", 1, 0, 1},          {"", 0, 0, 0},            {"-", 0, 0, 1},         {"abc", 0, 0, 0},
        {"4294967297", 0, 1, 10},   // wraps
        {"-2147483648", 0, s32(0x80000000u), 11},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a count of 0 proves the parser wrote it.
        s32 consumed = -1;
        EXPECT_EQ(atoi_with_len(c.text, c.hex, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_EQ(atoi_with_len("5", 0, nullptr), 5);
}

TEST(EventNumbers, AtofCases) {
    struct {
        const char* text;
        // Too large a number is held at a value just below FLT_MAX instead of becoming infinite.
        // The comparison allows 4 units in the last place, and FLT_MAX lies about 17 away, so the
        // two are told apart.
        float value;
        // An exponent mark without digits is consumed but changes nothing: "1e" uses two
        // characters, "1e+" three.
        s32 consumed;
    } cases[] = {
        {"1.000000;", 1.0f, 8},
        {"-0.25e1", -2.5f, 7},
        {"1e39", float(3.402820018375656e38), 4},
        {"1e-45", 0.0f, 5},
        {"0.5", 0.5f, 3},
        {"+12.5e-1x", 1.25f, 8},
        {"000123.4500", 123.45f, 11},
        {"1e", 1.0f, 2},
        {"1e+", 1.0f, 3},
        {"0.0000000000000000000000000000000000000000001", 0.0f, 45},
        {"0.1e40", float(3.402820018375656e38), 6},
        {"12345678901234567890123456789012345678901", float(3.402820018375656e38), 41},
        {".5", 0.5f, 2},
        {"x", 0.0f, 0},
    };
    for (const auto& c : cases) {
        s32 consumed = -1;
        EXPECT_FLOAT_EQ(atof_with_len(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
}

}  // namespace
