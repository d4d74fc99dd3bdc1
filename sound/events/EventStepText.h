#pragma once
// Sound-event step text: the builders that write it and the reader that
// parses it step by step.
//
// An event is "9;3;" followed by steps; a step is a type character, ";" and
// its fields, each ended by ";". The text ends at a NUL, CR or LF where a step
// would begin, so an event can be read in place from a bank line.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderMemory.h"

struct _SDSSTRINGC {
    const char* str;
    s32 len;
};

enum EVENT_STEP_TYPE : s32 {
    EVENT_STEP_START_SOUND = 1,
    EVENT_STEP_CONTROL_SOUNDS = 2,
    EVENT_STEP_APPLY_ENVIRONMENT = 3,
    EVENT_STEP_COMMENT = 4,
    EVENT_STEP_CACHE_SOUNDS = 5,
    EVENT_STEP_UNCACHE_SOUNDS = 6,
    EVENT_STEP_SET_LABEL_LIMITS = 7,
    EVENT_STEP_PERSIST_PRESET = 8,
    EVENT_STEP_HEADER = 9,
};

constexpr s32 EVENT_TEXT_VERSION = 3;

// One parsed step. The texts point into the reader's buffer behind the
// record, so the record owns nothing and lives as long as the buffer.
struct EVENT_STEP_INFO {
    s32 type;
    union {
        struct {
            _SDSSTRINGC soundList, presetName, completionEvent, labels, loopStartMarker, loopEndMarker, startMarker;
            s32 stream;
            f32 volumeMin, volumeMax, rateMin, rateMax;
            u16 delayMin, delayMax;
            u8 canLoad, priority, loopCount, evictionMode;
        } start;
        struct {
            _SDSSTRINGC query, loopStartMarker, loopEndMarker, positionMarker, presetName;
            u8 loopCount;
            u8 action;
        } control;
        _SDSSTRINGC environmentName;  // type 3
        _SDSSTRINGC comment;          // type 4
        _SDSSTRINGC limits;           // type 7
        struct {
            _SDSSTRINGC bankName;
            const char** soundNames;
            s32 soundCount;
        } cache;                      // types 5 and 6
        struct {
            _SDSSTRINGC persistName, presetName, labelQuery;
        } persist;
    };
};

// Builders. The event grows in a text writer; each builder returns 1, or 0
// when the event is null.
HMEMDUMP SDR_create_event();
s32 SDR_add_start_sound_event_step(HMEMDUMP event, const char* soundList, const char* presetName,
                                   const char* completionEvent, const char* loopStartMarker,
                                   const char* loopEndMarker, const char* labels, s32 stream, s32 canLoad,
                                   u16 delayMin, u16 delayMax, u8 priority, u8 loopCount, const char* startMarker,
                                   f32 volumeMin, f32 volumeMax, f32 rateMin, f32 rateMax, u8 evictionMode);
s32 SDR_add_control_sounds_event_step(HMEMDUMP event, const char* query, const char* loopStartMarker,
                                      const char* loopEndMarker, const char* positionMarker,
                                      const char* presetName, u8 loopCount, u32 action);
// Ends the event: the whole text in one block the receiver frees with
// SDR_mem_free_lock; null for a null event or a failed writer.
char* SDR_close_event(HMEMDUMP event);

// Parses the step at cursor into buffer (at least sizeof(EVENT_STEP_INFO)
// bytes) and sets *step to it; returns the next step's cursor, or null when
// the text ends after this step. A call that leaves *step null failed (the
// reason, if any, is the last-error text) or found no step.
const char* SDR_next_event_step(const char* cursor, EVENT_STEP_INFO** step, void* buffer, u32 bufferSize);
