/*
 * Keeps a table of label limits with a running count for each, and ends a sound when room is
 * needed. SonderSetSoundLabelLimitsInternal splits the limit text into slots and recounts;
 * LabelLimits_Count then moves the counters, so each +1 for a sound needs one -1 when it
 * completes. IsLabelLimited returns a slot number from 1, the form EvictSound takes as its limit.
 * Slots from s_SoundLimitCount upward are not in force and may hold old values.
 */
#include "sound/events/LabelLimits.h"

#include <climits>
#include <cstring>

#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderTime.h"
#include "sound/events/EventErrors.h"
#include "sound/events/EventNumbers.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LabelQuery.h"
#include "sound/events/SoundInstances.h"

s32 s_SoundLimits[SOUND_LIMIT_SLOTS];
s32 s_SoundCounts[SOUND_LIMIT_SLOTS];
const char* s_SoundLimitLabels[SOUND_LIMIT_SLOTS];
s32 s_SoundLimitCount = 0;

namespace {

// The slots' label pointers point into this copy, so they change meaning when new limits are set.
char s_SoundLimitSource[SOUND_LIMIT_TEXT_MAX];

void CompileLimit(s32 slot, u16* area) {
    wild_card_compile_query(area, s_SoundLimitLabels[slot], LABEL_TEXT_NUL_ENDED, ' ');
}

// Compiles the sound's labels on the stack for each call; query must come from CompileLimit for
// the same slot, since matching also reads that slot's text.
bool Counts(const u16* query, s32 slot, const char* labels) {
    u16 list[LABEL_AREA_WORDS];
    parse_string_list(list, labels, LABEL_TEXT_NUL_ENDED, ',', 0);
    return wild_card_match_list_to_query(list, labels, query, s_SoundLimitLabels[slot]) != 0;
}

const char* Labels(const SoundInstance* s) {
    const char* labels = Handle_Get<char>(s->labels);
    return labels ? labels : "";
}

// Sums in 64 bits and clamps, so a counter stops at the s32 limits instead of overflowing.
void Add(s32& counter, s32 delta) {
    const s64 v = s64(counter) + delta;
    counter = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : s32(v);
}

}  // namespace

void LabelLimits_Count(const char* labels, s32 delta) {
    if (labels == nullptr) labels = "";
    for (s32 slot = 0; slot < s_SoundLimitCount; ++slot) {
        u16 query[LABEL_AREA_WORDS];
        CompileLimit(slot, query);
        if (Counts(query, slot, labels)) Add(s_SoundCounts[slot], delta);
    }
}

s32 SonderSetSoundLabelLimitsInternal(const char* limits) {
    // No limit is in force while the text is parsed, so each failing return below leaves all
    // limits off.
    s_SoundLimitCount = 0;
    if (limits == nullptr) return 1;
    const size_t length = std::strlen(limits);
    if (length >= SOUND_LIMIT_TEXT_MAX) return 0;
    std::memcpy(s_SoundLimitSource, limits, length + 1);
    s32 pairs = 0;
    char* p = s_SoundLimitSource;
    while (*p) {
        char* space = std::strchr(p, ' ');
        if (space == nullptr || space[1] < '0' || space[1] > '9') {
            ErrorHandler(ErrorMalformedInput, limits);
            return 0;
        }
        *space = 0;
        s32 used = 0;
        const s32 count = atoi_with_len(space + 1, 0, &used);
        if (pairs == SOUND_LIMIT_SLOTS) {
            ErrorHandler(ErrorNoLimitSlot, limits);
            return 0;
        }
        s_SoundLimits[pairs] = count;
        s_SoundLimitLabels[pairs] = p;
        ++pairs;
        p = space + 1 + used;
        if (*p) ++p;
    }
    s_SoundLimitCount = pairs;
    // Counters are recounted for the new limits: left from the old ones they
    // would count sounds the new queries do not match, and never come down.
    for (s32 slot = 0; slot < SOUND_LIMIT_SLOTS; ++slot) s_SoundCounts[slot] = 0;
    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        const SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        // Completed sounds are left out because EvictSound takes a sound off the counters when it
        // completes it.
        if (s && s->state != SOUND_COMPLETE) LabelLimits_Count(Labels(s), 1);
    }
    return 1;
}

s32 IsLabelLimited(_SDSSTRINGC labels) {
    if (s_SoundLimitCount == 0 || labels.str == nullptr || labels.len <= 0) return 0;
    const char* label = labels.str;
    const char* end = labels.str + labels.len;
    while (label <= end) {
        const char* comma = static_cast<const char*>(std::memchr(label, ',', size_t(end - label)));
        const char* labelEnd = comma ? comma : end;
        const u32 n = u32(labelEnd - label);
        for (s32 slot = 0; slot < s_SoundLimitCount; ++slot) {
            // Only the first n characters are compared, n being the sound's label length, so label
            // "Mus" meets limit "Music". With a limit of 2 and 2 sounds counted, 3 > 2 reports the
            // slot; the 64-bit sum holds even for a counter at its maximum. Labels are tried in
            // the sound's order, so the first label with a full slot decides.
            if (SDR_strnicmp(s_SoundLimitLabels[slot], label, n) == 0 && s64(s_SoundCounts[slot]) + 1 > s_SoundLimits[slot]) {
                return slot + 1;
            }
        }
        if (comma == nullptr) break;
        label = comma + 1;
    }
    return 0;
}

s32 EvictSound(u8 evictionMode, s32 priority, s32 limit) {
    if (limit < 1 || limit > s_SoundLimitCount) return 0;
    u16 query[LABEL_AREA_WORDS];
    CompileLimit(limit - 1, query);
    const Handle* list = s_SoundInstances.Refresh();
    SoundInstance* chosen = nullptr;
    f32 listener[3] = {0, 0, 0};
    if (evictionMode == 1 && s_Driver) SDR_listener_3D_position(s_Driver, &listener[0], &listener[1], &listener[2]);
    // The starting values lose to the first real candidate. Distance starts at 0 and must be
    // exceeded, so a sound exactly at the listener is not chosen in mode 1.
    f32 bestDistance = 0.0f, bestLevel = 100.0f;
    s32 bestPriority = 255;
    // The age is taken by unsigned subtraction, which survives a wrap of the clock: started at
    // 0xFFFFFFFB and now 5 gives 10.
    const u32 now = SDR_ms_count();
    s32 bestAge = 0;
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        if (s == nullptr || s->state == SOUND_COMPLETE || !Counts(query, limit - 1, Labels(s))) continue;
        if (evictionMode == 0) {
            // The first sound in list order with a priority under the given one ends the search.
            if (s->priority < priority) {
                chosen = s;
                break;
            }
        } else if (evictionMode == 1) {
            f32 p[3] = {0, 0, 0};
            if (s->sample) SDR_sample_3D_position(s->sample, &p[0], &p[1], &p[2]);
            // Squared distances order the same way as distances, so no square root is needed.
            const f32 d = (p[0] - listener[0]) * (p[0] - listener[0]) + (p[1] - listener[1]) * (p[1] - listener[1]) +
                          (p[2] - listener[2]) * (p[2] - listener[2]);
            if (d > bestDistance) bestDistance = d, chosen = s;
        } else if (evictionMode == 2) {
            // A sound without a sample counts as silent, which makes it an early choice in this
            // mode.
            const f32 level = s->sample ? SDR_sample_output_level(s->sample) : 0.0f;
            const f32 diff = level > bestLevel ? level - bestLevel : bestLevel - level;
            // Levels less than 0.01 apart count as equal and the lower priority wins: 0.205 with
            // priority 3 replaces 0.200 with priority 5, although it is louder.
            const bool replace = diff < 0.01f ? s->priority < bestPriority : level < bestLevel;
            if (replace) bestLevel = level, bestPriority = s->priority, chosen = s;
        } else if (evictionMode == 3) {
            // Age before the call, in signed milliseconds; the same millisecond never qualifies.
            const s32 age = s32(now - s->startTime);
            if (age > bestAge) bestAge = age, chosen = s;
        }
    }
    if (chosen == nullptr) return 0;
    chosen->completionEvent = nullptr;
    chosen->stateFlags |= SOUND_EVICTED;
    if (chosen->state != SOUND_COMPLETE) {
        if (chosen->sample) SDR_end_sample(chosen->sample);
        chosen->state = SOUND_COMPLETE;
        // Takes the sound off every limit it matched, not just the one being relieved, mirroring
        // how it was counted.
        LabelLimits_Count(Labels(chosen), -1);
    }
    return 1;
}
