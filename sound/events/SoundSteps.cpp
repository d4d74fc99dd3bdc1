/*
 * Carries out the sound steps of an event. A start picks a name by weight, makes room under the
 * label limits, takes the sound from a stream or a shared source, sets up a sample and appends a
 * pending instance to s_SoundInstances. Control steps find their sounds by walking that list,
 * while cache steps touch only the shared sources. s_PersistedPresets works in both directions: a
 * new slot is applied to the instances already listed, and each new sound receives the slots whose
 * query matches its labels.
 */
#include "sound/events/SoundSteps.h"

#include <cstring>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderTime.h"
#include "sound/events/EventErrors.h"
#include "sound/events/EventNumbers.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LabelLimits.h"
#include "sound/events/LabelQuery.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/PresetApply.h"
#include "sound/events/SoundInstances.h"

// A slot is in use exactly while its preset is not null.
PersistedPreset s_PersistedPresets[PERSIST_SLOTS];

namespace {

constexpr u32 FullNameMax = 512;
const u8 s_SilentSoundData[8] = {};

// queryLength is a character count or LABEL_TEXT_NUL_ENDED; labels must end in a NUL.
bool QueryMatches(const char* query, u32 queryLength, const char* labels) {
    u16 q[LABEL_AREA_WORDS], l[LABEL_AREA_WORDS];
    wild_card_compile_query(q, query, queryLength, 0);
    parse_string_list(l, labels, LABEL_TEXT_NUL_ENDED, ',', 0);
    return wild_card_match_list_to_query(l, labels, q, query) != 0;
}

const char* Text(Handle h) {
    const char* t = Handle_Get<char>(h);
    return t ? t : "";
}

// length leaves out the NUL, which is added here. A failed allocation still returns its handle, so
// callers must test it with Handle_Resolve.
Handle Copy(const char* text, s32 length) {
    const Handle h = Handle_Allocate(length + 1);
    char* p = Handle_Get<char>(h);
    if (p) {
        std::memcpy(p, text, size_t(length));
        p[length] = 0;
    }
    return h;
}

// The chosen entry's name: "name:weight:" entries, weights in decimal.
bool ChooseSound(const _SDSSTRINGC& list, char* out) {
    const char* p = list.str;
    const char* end = list.str + list.len;
    u32 sum = 0;
    // The first pass adds up the weights. It stops at a name without a colon, and a weight without
    // digits counts as 0.
    for (const char* q = p; q < end;) {
        const char* colon = static_cast<const char*>(std::memchr(q, ':', size_t(end - q)));
        if (colon == nullptr) break;
        const char* w = colon + 1;
        u32 weight = 0;
        while (w < end && *w >= '0' && *w <= '9') weight = weight * 10 + u32(*w++ - '0');
        sum += weight;
        const char* next = static_cast<const char*>(std::memchr(w, ':', size_t(end - w)));
        q = next ? next + 1 : end;
    }
    const char* chosen = nullptr;
    size_t chosenLength = 0;
    // With no weight to draw by, the first name is taken, up to its colon or to the end: "hit" and
    // "hit:0:miss:0:" both give "hit".
    if (sum == 0) {
        const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(end - p)));
        chosen = p;
        chosenLength = colon ? size_t(colon - p) : size_t(end - p);
    } else {
        // The second pass lowers r by each weight it passes. For "a:1:b:3:" the sum is 4: r = 0
        // picks a, while r = 2 passes a, becomes 1 and picks b, since 3 is above 1. An entry of
        // weight 0 is not picked here.
        u32 r = SoundRandom() % sum;
        for (const char* q = p; q < end;) {
            const char* colon = static_cast<const char*>(std::memchr(q, ':', size_t(end - q)));
            if (colon == nullptr) break;
            const char* w = colon + 1;
            u32 weight = 0;
            while (w < end && *w >= '0' && *w <= '9') weight = weight * 10 + u32(*w++ - '0');
            if (weight > r) {
                chosen = q;
                chosenLength = size_t(colon - q);
                break;
            }
            r -= weight;
            const char* next = static_cast<const char*>(std::memchr(w, ':', size_t(end - w)));
            q = next ? next + 1 : end;
        }
    }
    // Names that do not fit the name buffer fail the step.
    if (chosenLength >= FullNameMax) return false;
    if (chosen) std::memcpy(out, chosen, chosenLength);
    out[chosenLength] = 0;
    return true;
}

void ApplyPersisted(HSAMPLE sample, const char* labels) {
    for (const PersistedPreset& p : s_PersistedPresets) {
        if (p.preset && QueryMatches(Text(p.labelQuery), LABEL_TEXT_NUL_ENDED, labels)) {
            SDR_apply_raw_sound_preset(sample, p.preset);
        }
    }
}

}  // namespace

// A linear congruential generator over the shared s_RandomSeed, wrapping at 32 bits. The low bits
// of such a generator repeat after short periods, so 12 are dropped, leaving 0 to 1048575.
u32 SoundRandom() {
    s_RandomSeed = s_RandomSeed * 1664525u + 1013904223u;
    return s_RandomSeed >> 12;
}

// Digits with an optional minus count as a position, anything else as a marker name: "1200" is a
// position, "-" and "12a" are names. *position stays untouched when 0 is returned, so callers can
// set a default beforehand.
s32 FindMarker(const MarkerSet* list, const char* name, s32* position) {
    if (name == nullptr || *name == 0) return 0;
    const char* p = name[0] == '-' ? name + 1 : name;
    bool digits = *p != 0;
    for (const char* q = p; *q; ++q) digits = digits && *q >= '0' && *q <= '9';
    if (digits) {
        *position = atoi_with_len(name, 0, nullptr);
        return 1;
    }
    const s32 found = SDR_find_marker_in_list(list, name);
    if (found == -1) return 0;
    *position = found;
    return 1;
}

// A failure gives back the stream, sample and source reference taken so far and returns 0, but
// sounds already evicted stay evicted. A return of 1 does not prove that a sound started, since a
// step held back by a label limit returns it too.
s32 ExecuteStartSound(const EVENT_STEP_INFO* step, const void* payload, s32 payloadSize, s32 flags, u64 eventId,
                      u64 parentId) {
    const auto& s = step->start;
    char name[FullNameMax];
    if (!ChooseSound(s.soundList, name)) {
        ErrorHandler(ErrorMalformedInput, s.soundList.str);
        return 0;
    }
    if (name[0] == 0 && s.stream) {
        SDR_set_error("Can't stream an empty sound.");
        return 0;
    }
    // delayMax below delayMin gives delayMin without a draw.
    s32 delay = s.delayMin;
    // delayMax itself is not drawn: 100 and 200 give 100 to 199.
    if (s.delayMax > s.delayMin) delay += s32(SoundRandom() % u32(s.delayMax - s.delayMin));
    f32 volume = s.volumeMin, rate = s.rateMin;
    // Dividing 0 to 1023 by 1023 lets both ends come up: for 0.5 to 1.0, a draw of 0 gives 0.5 and
    // 1023 gives 1.0. A spread of 0.001 or less takes the minimum without a draw.
    if (s.volumeMax - s.volumeMin > 0.001f) volume += (s.volumeMax - s.volumeMin) * f32(SoundRandom() & 1023) / 1023.0f;
    if (s.rateMax - s.rateMin > 0.001f) rate += (s.rateMax - s.rateMin) * f32(SoundRandom() & 1023) / 1023.0f;

    // The limit is asked for again after each eviction, as one may not be enough. When EvictSound
    // gives 0 the new sound is dropped and the step still counts as done; nothing is held yet that
    // needs releasing.
    for (s32 limit; (limit = IsLabelLimited(s.labels)) != 0;) {
        if (!EvictSound(s.evictionMode, s.priority, limit)) return 1;
    }
    u8 stateFlags = 0;
    char fileName[SOUNDBANK_SUBFILE_NAME_MAX];
    // A sound that is not found turns silent instead of failing the step. The emptied name steers
    // the code below past the stream, the source and the marker list. A name empty from the start
    // goes the same way, but without SOUND_SILENT.
    if (name[0] && !Container_GetSound(name, fileName)) {
        name[0] = 0;
        stateFlags |= SOUND_SILENT;
    }
    HSTREAM stream = nullptr;
    HSAMPLE sample = nullptr;
    Handle source = NullHandle;
    // A stream's sample came from the stream, so only the stream is closed. The sample goes before
    // the source, whose data it may be using.
    auto release = [&] {
        if (stream) {
            SDR_close_stream(stream);
        } else if (sample) {
            SDR_release_sample_handle(sample);
        }
        Sound_Free(source);
    };
    if (name[0] && s.stream) {
        stream = SDR_open_stream(s_Driver, fileName, SDR_get_preference(SDR_STREAM_BUFFER_PREFERENCE));
        if (stream == nullptr) {
            ErrorHandler(ErrorPlatform, name);
            return 0;
        }
        sample = SDR_stream_sample_handle(stream);
    } else if (name[0]) {
        // The instance owns one reference either way: a cached source is counted up here, and
        // Sound_Load starts a new one at 1. Without canLoad, an uncached sound turns silent.
        source = Sound_FindCached(name);
        if (SoundSource* cached = Handle_Get<SoundSource>(source)) {
            ++cached->referenceCount;
        } else if (!s.canLoad) {
            name[0] = 0;
            stateFlags |= SOUND_SILENT;
        } else if ((source = Sound_Load(name)) == NullHandle) {
            return 0;
        }
    }
    if (sample == nullptr) {
        sample = SDR_allocate_sample_handle(s_Driver);
        if (sample == nullptr) {
            ErrorHandler(ErrorPlatform, name);
            release();
            return 0;
        }
        if (name[0]) {
            const SoundSource* src = Handle_Get<SoundSource>(source);
            u32 bytes = 0;
            // The buffer starts with a 4-byte count: a count of 1000 means 1000 bytes of sound
            // from data + 4.
            std::memcpy(&bytes, src->data, 4);
            if (!SDR_set_named_sample_file(sample, fileName, static_cast<const u8*>(src->data) + 4, bytes, 0)) {
                ErrorHandler(ErrorPlatform, name);
                release();
                return 0;
            }
        } else {
            // Silence still gets a sample, so the settings below and later control steps have
            // something to act on.
            SDR_init_sample(sample, 3);
            SDR_set_sample_address(sample, s_SilentSoundData, sizeof s_SilentSoundData);
        }
    }

    const char* labels = s.labels.str ? s.labels.str : "";
    // Persisted presets go first, so the step's own preset is applied on top of them.
    ApplyPersisted(sample, labels);
    if (s.presetName.len > 0) SDR_apply_raw_sound_preset(sample, Container_GetPreset(s.presetName.str));

    const MarkerSet* markers = name[0] ? Container_GetMarkerList(name) : nullptr;
    // The list stays with the sample so that ExecuteControlSounds can look up marker names later.
    SDR_set_sample_marker_list(sample, markers);
    // The sound's own markers are the defaults, replaced only when a marker given by the step is
    // found. With neither, the start becomes 0 and the end stays -1.
    s32 loopStart = SDR_find_marker_in_list(markers, "LoopStart");
    s32 loopEnd = SDR_find_marker_in_list(markers, "LoopEnd");
    if (s.loopEndMarker.len > 0) FindMarker(markers, s.loopEndMarker.str, &loopEnd);
    if (s.loopStartMarker.len > 0) FindMarker(markers, s.loopStartMarker.str, &loopStart);
    if (loopStart == -1) loopStart = 0;
    s32 start = 0;
    const bool hasStart = s.startMarker.len > 0 && FindMarker(markers, s.startMarker.str, &start);
    if (stream) {
        SDR_set_stream_loop_block(stream, loopStart, loopEnd);
        SDR_set_stream_loop_count(stream, s.loopCount);
        if (hasStart) SDR_set_stream_position(stream, start);
    } else {
        SDR_set_sample_loop_block(sample, loopStart, loopEnd);
        SDR_set_sample_loop_count(sample, s.loopCount);
        if (hasStart) SDR_set_sample_position(sample, start);
    }
    SDR_set_sample_playback_delay(sample, delay);
    f32 left = 1.0f, right = 1.0f;
    // Levels are read after the presets and then scaled, so a level of 0.8 with a volume of 0.5
    // gives 0.4. The order matters, as a preset applied later could replace the result.
    SDR_sample_volume_levels(sample, &left, &right);
    SDR_set_sample_volume_levels(sample, left * volume, right * volume);
    SDR_set_sample_playback_rate_factor(sample, SDR_sample_playback_rate_factor(sample) * rate);

    const char* completion = nullptr;
    if (s.completionEvent.len > 0) {
        // Looked up now, so an unknown event fails the step at the start and not when the sound
        // ends. The instance keeps this pointer, so the text must outlive it.
        completion = Container_GetEvent(s.completionEvent.str);
        if (completion == nullptr) {
            release();
            ErrorHandler(ErrorPlatform, s.completionEvent.str);
            return 0;
        }
    }
    if (!s_SoundInstances.ReserveOneMore()) {
        ErrorHandler(ErrorOutOfMemory, name);
        release();
        return 0;
    }
    const s32 nameLength = s32(std::strlen(name));
    const s32 size = payloadSize > 0 ? payloadSize : 0;
    const Handle h = Handle_Allocate(sizeof(SoundInstance));
    // Without a payload this still allocates, with size 0, and the handle must resolve like the
    // others or the step fails.
    const Handle payloadCopy = Handle_Allocate(size);
    const Handle nameCopy = Copy(name, nameLength);
    const Handle labelCopy = Copy(labels, s.labels.len > 0 ? s.labels.len : 0);
    if (!Handle_Resolve(h) || !Handle_Resolve(payloadCopy) || !Handle_Resolve(nameCopy) || !Handle_Resolve(labelCopy)) {
        for (Handle f : {h, payloadCopy, nameCopy, labelCopy}) Handle_Free(f);
        ErrorHandler(ErrorOutOfMemory, name);
        release();
        return 0;
    }
    if (size && payload) std::memcpy(Handle_Resolve(payloadCopy), payload, size_t(size));
    SoundInstance instance{};
    instance.nameLength = nameLength;
    instance.sample = sample;
    instance.stateFlags = stateFlags;
    instance.stream = stream;
    instance.state = SOUND_PENDING;
    instance.payload = payloadCopy;
    instance.flags = flags;
    instance.payloadSize = size;
    instance.source = source;
    instance.priority = s.priority;
    instance.eventId = eventId;
    instance.parentId = parentId;
    instance.completionEvent = completion;
    instance.soundId = s_NextSoundId++;
    instance.startTime = SDR_ms_count();
    instance.rateFactor = rate;
    instance.volumeFactor = volume;
    instance.delay = delay;
    instance.name = nameCopy;
    instance.labels = labelCopy;
    *Handle_Get<SoundInstance>(h) = instance;
    // The list now holds the instance, still pending, as nothing here starts the sample. The label
    // count goes up last because the failure paths above do not take it back.
    s_SoundInstances.Append(h);
    LabelLimits_Count(labels, 1);
    return 1;
}

s32 ExecuteControlSounds(const EVENT_STEP_INFO* step, u64 targetId) {
    const auto& c = step->control;
    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        // Skipping complete instances also keeps the label counts right, as a second end step
        // would otherwise count the same sound down twice.
        if (s == nullptr || s->state == SOUND_COMPLETE) continue;
        if (targetId && targetId != s->eventId && targetId != s->soundId && targetId != s->parentId) continue;
        const char* labels = Text(s->labels);
        if (c.query.len > 0 && !QueryMatches(c.query.str, u32(c.query.len), labels)) continue;
        HSAMPLE sample = s->sample;
        // Actions 3 and 4 both end the sound, and 4 also drops its completion event. The instance
        // stays in the list, so the walk by index is not disturbed.
        if (c.action == 3 || c.action == 4) {
            if (sample) SDR_end_sample(sample);
            s->state = SOUND_COMPLETE;
            LabelLimits_Count(labels, -1);
            if (c.action == 4) s->completionEvent = nullptr;
            continue;
        }
        if (sample == nullptr) continue;
        // Stopping comes before the changes and resuming after them, so position, loop and preset
        // are set when the sound goes on. Other action values only apply the changes.
        if (c.action == 1) SDR_stop_sample(sample);
        const auto* markers = static_cast<const MarkerSet*>(SDR_sample_marker_list(sample));
        s32 start = 0, end = -1;
        // The present block is read first so that a step naming one end keeps the other: 0 to 5000
        // with a start of 1000 becomes 1000 to 5000.
        SDR_sample_loop_block(sample, &start, &end);
        bool loop = false;
        if (c.loopEndMarker.len > 0) loop |= FindMarker(markers, c.loopEndMarker.str, &end) != 0;
        if (c.loopStartMarker.len > 0) loop |= FindMarker(markers, c.loopStartMarker.str, &start) != 0;
        if (loop) SDR_set_sample_loop_block(sample, start, end);
        s32 position = 0;
        if (c.positionMarker.len > 0 && FindMarker(markers, c.positionMarker.str, &position)) {
            SDR_set_sample_position(sample, position);
        }
        // 0xff leaves the present loop count alone; 0 is passed on as a value.
        if (c.loopCount != 0xff) SDR_set_sample_loop_count(sample, c.loopCount);
        if (c.presetName.len > 0) {
            if (const char* preset = Container_GetPreset(c.presetName.str)) SDR_apply_raw_sound_preset(sample, preset);
        }
        if (c.action == 2) SDR_resume_sample(sample);
    }
    return 1;
}

// With load set, each name gains a reference by counting up or loading; otherwise a cached name
// loses one and an uncached name is passed over. A started sound holds its own reference, and a
// name listed twice counts twice.
s32 ExecuteCacheSounds(const EVENT_STEP_INFO* step, s32 load) {
    const auto& c = step->cache;
    for (s32 i = 0; i < c.soundCount; ++i) {
        char full[FullNameMax];
        // "ui" and "click" give "ui/click", the full name that sources are kept under. A negative
        // result skips just this name.
        if (SDR_sprintf(full, sizeof full, "%s/%s", c.bankName.str, c.soundNames[i]) < 0) continue;
        const Handle cached = Sound_FindCached(full);
        if (SoundSource* s = Handle_Get<SoundSource>(cached)) {
            if (load) {
                ++s->referenceCount;
            } else {
                Sound_Free(cached);
            }
        } else if (load) {
            Sound_Load(full);  // a failure is reported; the step goes on
        }
    }
    return 1;
}

// The name is not compared with the slots in use, so creating it twice takes two slots.
s32 Persist_Create(const EVENT_STEP_INFO* step) {
    const auto& p = step->persist;
    PersistedPreset* slot = nullptr;
    for (PersistedPreset& candidate : s_PersistedPresets) {
        if (candidate.preset == nullptr) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) {
        ErrorHandler(ErrorNoPersistSlot, p.persistName.str);
        return 0;
    }
    const Handle persistName = Copy(p.persistName.str, p.persistName.len);
    const Handle presetName = Copy(p.presetName.str, p.presetName.len);
    const Handle labelQuery = Copy(p.labelQuery.str, p.labelQuery.len);
    auto freeCopies = [&] {
        for (Handle h : {persistName, presetName, labelQuery}) Handle_Free(h);
    };
    if (!Handle_Resolve(persistName) || !Handle_Resolve(presetName) || !Handle_Resolve(labelQuery)) {
        freeCopies();
        ErrorHandler(ErrorOutOfMemory, p.persistName.str);
        return 0;
    }
    const char* preset = Container_GetPreset(Text(presetName));
    // A preset that is not found leaves the slot free and still counts as a done step.
    if (preset == nullptr) {
        freeCopies();
        return 1;
    }
    *slot = PersistedPreset{persistName, presetName, labelQuery, preset};
    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        if (s && s->sample && QueryMatches(Text(labelQuery), u32(p.labelQuery.len), Text(s->labels))) {
            SDR_apply_raw_sound_preset(s->sample, preset);
        }
    }
    return 1;
}

// Case matters here, unlike in Sound_FindCached. Only the first slot with the name is freed, so a
// name created twice needs two calls.
void Persist_Free(const char* persistName) {
    if (persistName == nullptr) return;
    for (PersistedPreset& slot : s_PersistedPresets) {
        if (slot.preset == nullptr || std::strcmp(Text(slot.persistName), persistName) != 0) continue;
        const Handle* list = s_SoundInstances.Refresh();
        for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
            SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
            // The preset is taken back while the slot's query is still there to find the sounds,
            // so this must come before the handles are freed.
            if (s && s->sample && QueryMatches(Text(slot.labelQuery), LABEL_TEXT_NUL_ENDED, Text(s->labels))) {
                SDR_unapply_raw_sound_preset(s->sample, slot.preset);
            }
        }
        for (Handle h : {slot.persistName, slot.presetName, slot.labelQuery}) Handle_Free(h);
        slot = PersistedPreset{};
        return;
    }
}
