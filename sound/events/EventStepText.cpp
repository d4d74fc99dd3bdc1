/*
 * Writes sound events as text and reads them back one step at a time. A text starts with the
 * header "9;3;", followed by steps that each begin with a type digit, and fields end in ';'
 * without names, so writer and reader must agree on their order and width. The reader copies a
 * step's strings behind an EVENT_STEP_INFO in the caller's buffer and leaves the source text
 * unchanged. Its fields go through one field_reader whose failure sticks, so a step is checked
 * once, after its last field.
 */
#include "sound/events/EventStepText.h"

#include <cstdint>
#include <cstring>

#include "platform/sonder/SonderText.h"
#include "sound/events/EventNumbers.h"

namespace {

constexpr const char* InsufficientBuffer = "Insufficient Buffer Space";
// The 3 is spelled out here, while the writer and the check use EVENT_TEXT_VERSION; change them
// together.
constexpr const char* BadVersion = "Invalid event version - required version is: 3";
constexpr const char* Malformed = "Malformed event step";

// Null is written as an empty field. Nothing is escaped, so a ';' inside the text would end the
// field early and shift the ones after it.
void WriteText(HMEMDUMP e, const char* text) {
    SDR_mem_prints(e, text ? text : "");
    SDR_mem_printc(e, ';');
}

// Writes a single character, which Digit turns back by subtracting 48: 7 becomes '7', and 10
// becomes ':' and is read as 10.
void WriteDigit(HMEMDUMP e, u32 value) {
    SDR_mem_printc(e, char(value + 48));
    SDR_mem_printc(e, ';');
}

// Fixed width, high digit first: 128 in 2 digits gives "80". Bits above the width are dropped. The
// letters must be lower case, because Hex maps 'a' (97) to 10 by subtracting 48 and then 39.
void WriteHex(HMEMDUMP e, u32 value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        const u32 nibble = (value >> shift) & 15;
        SDR_mem_printc(e, char(nibble < 10 ? '0' + nibble : 'a' + nibble - 10));
    }
    SDR_mem_printc(e, ';');
}

void WriteFloat(HMEMDUMP e, f32 value) {
    char text[SDR_FTOA_MAX];
    SDR_ftoa(text, sizeof text, value);
    WriteText(e, text);
}

// A line break ends an event just as the NUL does, but it is tested between steps, not inside a
// field.
bool EndsEvent(char c) { return c == 0 || c == '\r' || c == '\n'; }

// Field reader over one step; every read stops before a NUL, so a field
// that runs into the end of the text fails the step instead of reading past.
struct field_reader {
    const char* P;
    char* Copy;       // next free byte of the copy area
    char* End;        // end of the caller's buffer
    bool Failed = false;

    // Keeps the first failure's message. Later reads return empty or zero values without moving,
    // so callers can read a whole step before testing Failed.
    void Fail(const char* why) {
        if (!Failed) SDR_set_error(why);
        Failed = true;
    }

    _SDSSTRINGC Text() {
        _SDSSTRINGC s{"", 0};
        if (Failed) return s;
        const char* start = P;
        while (*P && *P != ';') ++P;
        if (*P == 0) {
            Fail(Malformed);
            return s;
        }
        const u32 length = u32(P - start);
        // The copy and its NUL must end strictly before the buffer's end.
        if (u64(End - Copy) < u64(length) + 2) {
            Fail(InsufficientBuffer);
            return s;
        }
        std::memcpy(Copy, start, length);
        Copy[length] = 0;
        s.str = Copy;
        s.len = s32(length);
        Copy += length + 1;
        // Steps over the ';', so the next read starts at its own field.
        ++P;
        return s;
    }

    u32 Digit() {
        if (Failed) return 0;
        // Both the digit and its separator must be there before P moves by 2, or P could pass the
        // NUL.
        if (P[0] == 0 || P[1] == 0) {
            Fail(Malformed);
            return 0;
        }
        const u32 value = u32(u8(P[0])) - 48;
        P += 2;
        return value;
    }

    u32 Hex(int digits) {
        if (Failed) return 0;
        u32 value = 0;
        for (int i = 0; i < digits; ++i) {
            if (P[i] == 0) {
                Fail(Malformed);
                return 0;
            }
            // Signed: a character below '0' gives a negative digit, not a huge one.
            s32 d = s32(u8(P[i])) - 48;
            if (d > 9) d -= 39;
            value = value * 16 + u32(d);
        }
        // The separator must exist as well, since P moves past it: "80;" gives 8 * 16 + 0 = 128
        // and moves P by 3.
        if (P[digits] == 0) {
            Fail(Malformed);
            return 0;
        }
        P += digits + 1;
        return value;
    }

    f32 Float() {
        if (Failed) return 0.0f;
        s32 used = 0;
        const f32 value = atof_with_len(P, &used);
        // The number's length comes from the conversion; the character after it is taken as the
        // separator.
        P += used;
        if (*P == 0) {
            Fail(Malformed);
            return 0.0f;
        }
        ++P;
        return value;
    }
};

}  // namespace

HMEMDUMP SDR_create_event() {
    HMEMDUMP e = SDR_mem_create();
    if (e == nullptr) return nullptr;
    SDR_mem_printc(e, '9');
    SDR_mem_printf(e, ";%d;", EVENT_TEXT_VERSION);
    return e;
}

// The order of these writes is the format: it must match the reads under EVENT_STEP_START_SOUND in
// SDR_next_event_step.
s32 SDR_add_start_sound_event_step(HMEMDUMP event, const char* soundList, const char* presetName,
                                   const char* completionEvent, const char* loopStartMarker,
                                   const char* loopEndMarker, const char* labels, s32 stream, s32 canLoad,
                                   u16 delayMin, u16 delayMax, u8 priority, u8 loopCount, const char* startMarker,
                                   f32 volumeMin, f32 volumeMax, f32 rateMin, f32 rateMax, u8 evictionMode) {
    if (event == nullptr) return 0;
    SDR_mem_prints(event, "1;");
    WriteText(event, soundList);
    WriteText(event, presetName);
    WriteText(event, completionEvent);
    WriteText(event, loopStartMarker);
    WriteText(event, loopEndMarker);
    WriteText(event, labels);
    WriteDigit(event, u32(stream));
    WriteDigit(event, u32(canLoad));
    // The minimum is lowered to the maximum when it is larger: 500 and 200 are written as 200 and
    // 200. The volume and rate pairs are written as given.
    WriteHex(event, delayMin < delayMax ? delayMin : delayMax, 4);
    WriteHex(event, delayMax, 4);
    WriteHex(event, priority, 2);
    WriteHex(event, loopCount, 2);
    WriteText(event, startMarker);
    WriteFloat(event, volumeMin);
    WriteFloat(event, volumeMax);
    WriteFloat(event, rateMin);
    WriteFloat(event, rateMax);
    // The mode must fit one digit, and values above 3 fall back to 0.
    WriteDigit(event, evictionMode > 3 ? 0 : evictionMode);
    return 1;
}

// Field order must match the reads under EVENT_STEP_CONTROL_SOUNDS; an action above 4 is written
// as 0.
s32 SDR_add_control_sounds_event_step(HMEMDUMP event, const char* query, const char* loopStartMarker,
                                      const char* loopEndMarker, const char* positionMarker,
                                      const char* presetName, u8 loopCount, u32 action) {
    if (event == nullptr) return 0;
    SDR_mem_prints(event, "2;");
    WriteText(event, query);
    WriteText(event, loopStartMarker);
    WriteText(event, loopEndMarker);
    WriteText(event, positionMarker);
    WriteText(event, presetName);
    WriteHex(event, loopCount, 2);
    WriteDigit(event, action > 4 ? 0 : action);
    return 1;
}

// The NUL turns the collected bytes into a C string. The caller owns the returned block, or passes
// it to the queue with the free flag.
char* SDR_close_event(HMEMDUMP event) {
    if (event == nullptr) return nullptr;
    SDR_mem_printc(event, 0);
    return SDR_mem_close(event);
}

// A null return means either the last step or a failure, and *step tells them apart: it is set
// when a step was read. The earliest returns leave *step untouched, so the caller must set it to
// null beforehand, as RunEvent does. The buffer must be aligned for EVENT_STEP_INFO.
const char* SDR_next_event_step(const char* cursor, EVENT_STEP_INFO** step, void* buffer, u32 bufferSize) {
    if (cursor == nullptr || step == nullptr || *cursor == 0) return nullptr;
    if (buffer == nullptr || bufferSize < sizeof(EVENT_STEP_INFO)) {
        SDR_set_error(InsufficientBuffer);
        return nullptr;
    }
    *step = nullptr;
    // Headers are read in a loop, so a long run of "9;3;" cannot exhaust the stack.
    while (cursor[0] == '9') {
        if (cursor[1] == 0) return nullptr;
        s32 used = 0;
        const s32 version = atoi_with_len(cursor + 2, 0, &used);
        if (version != EVENT_TEXT_VERSION) {
            SDR_set_error(BadVersion);
            return nullptr;
        }
        // For "9;3;1;" the version takes one character, so the cursor lands on the second ';' and
        // then steps to the '1'.
        cursor += 2 + used;
        if (*cursor == ';') ++cursor;
        if (EndsEvent(*cursor)) return nullptr;
    }

    auto* info = static_cast<EVENT_STEP_INFO*>(buffer);
    std::memset(info, 0, sizeof *info);
    info->type = s32(u8(cursor[0])) - 48;
    char* const bufferEnd = static_cast<char*>(buffer) + bufferSize;
    // Strings are packed from just behind the struct up to bufferEnd, so they live as long as the
    // caller's buffer is not reused.
    field_reader r{cursor, reinterpret_cast<char*>(info + 1), bufferEnd};
    const bool hasFields = info->type >= 1 && info->type <= 8;
    if (hasFields) {
        // A type digit with nothing after it leaves *step null, so the caller sees a failure and
        // not an empty step.
        if (cursor[1] == 0) return nullptr;
        r.P = cursor + 2;
    }
    switch (info->type) {
    case EVENT_STEP_START_SOUND: {
        auto& s = info->start;
        s.soundList = r.Text();
        s.presetName = r.Text();
        s.completionEvent = r.Text();
        s.loopStartMarker = r.Text();
        s.loopEndMarker = r.Text();
        s.labels = r.Text();
        s.stream = s32(r.Digit());
        s.canLoad = u8(r.Digit());
        s.delayMin = u16(r.Hex(4));
        s.delayMax = u16(r.Hex(4));
        s.priority = u8(r.Hex(2));
        s.loopCount = u8(r.Hex(2));
        s.startMarker = r.Text();
        s.volumeMin = r.Float();
        s.volumeMax = r.Float();
        s.rateMin = r.Float();
        s.rateMax = r.Float();
        s.evictionMode = u8(r.Digit());
        break;
    }
    case EVENT_STEP_CONTROL_SOUNDS: {
        auto& c = info->control;
        c.query = r.Text();
        c.loopStartMarker = r.Text();
        c.loopEndMarker = r.Text();
        c.positionMarker = r.Text();
        c.presetName = r.Text();
        c.loopCount = u8(r.Hex(2));
        c.action = u8(r.Digit());
        break;
    }
    case EVENT_STEP_APPLY_ENVIRONMENT:
    case EVENT_STEP_COMMENT:
    case EVENT_STEP_SET_LABEL_LIMITS:
        // The three kinds with one text are stored through the same member, while RunStep reads
        // environmentName and limits, so these must share their place in EVENT_STEP_INFO.
        info->comment = r.Text();
        break;
    case EVENT_STEP_CACHE_SOUNDS:
    case EVENT_STEP_UNCACHE_SOUNDS: {
        auto& c = info->cache;
        c.bankName = r.Text();
        // After a failed bank name, P does not stand at the name list, so it must not be scanned.
        if (r.Failed) break;
        const char* field = r.P;
        s32 pieces = 0;
        const char* q = field;
        // Counts the colons first, since the pointer array's size must be known before the names
        // are placed: "a:b:c" has two colons and gives 3 names, an empty field gives 0.
        for (; *q && *q != ';'; ++q) pieces += *q == ':';
        if (*q == 0) {
            r.Fail(Malformed);
            break;
        }
        const u32 length = u32(q - field);
        if (length) ++pieces;
        // The pointer array goes behind the bank name, aligned for pointers.
        uintptr_t at = reinterpret_cast<uintptr_t>(r.Copy);
        at = (at + alignof(const char*) - 1) & ~uintptr_t(alignof(const char*) - 1);
        // Padding, pointers, text and NUL, plus one byte to end strictly before the buffer's end
        // as in Text. With 3 bytes of padding and 8-byte pointers, "a:b:c" needs 3 + 24 + 5 + 2 =
        // 34.
        const u64 needed = u64(at - reinterpret_cast<uintptr_t>(r.Copy)) + u64(pieces) * sizeof(const char*) +
                           length + 2;
        if (u64(bufferEnd - r.Copy) < needed) {
            r.Fail(InsufficientBuffer);
            break;
        }
        auto** names = reinterpret_cast<const char**>(at);
        char* copy = reinterpret_cast<char*>(names + pieces);
        std::memcpy(copy, field, length);
        copy[length] = 0;
        s32 n = 0;
        if (pieces) {
            names[n++] = copy;
            // Turns the colons into NULs and points a name behind each, filling exactly the
            // counted slots. A trailing colon yields an empty last name.
            for (u32 i = 0; i < length; ++i) {
                if (copy[i] == ':') {
                    copy[i] = 0;
                    names[n++] = copy + i + 1;
                }
            }
        }
        // With an empty list the pointer is still set but has no entries behind it, so readers
        // must go by soundCount.
        c.soundNames = names;
        c.soundCount = pieces;
        r.Copy = copy + length + 1;
        r.P = q + 1;
        break;
    }
    case EVENT_STEP_PERSIST_PRESET: {
        auto& p = info->persist;
        // The preset name comes before the persist name in the text.
        p.presetName = r.Text();
        p.persistName = r.Text();
        p.labelQuery = r.Text();
        break;
    }
    default:
        // The returned cursor is then this same step, so a loop over steps has to stop at an
        // unknown type; RunStep does so by returning false.
        break;  // no fields; the cursor stays on the type character
    }
    if (r.Failed) return nullptr;
    *step = info;
    return EndsEvent(*r.P) ? nullptr : r.P;
}
