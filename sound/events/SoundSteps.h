#pragma once
// The steps that act on sounds: start a sound (weighted choice, random
// delay, volume and rate, label limits, data, presets, markers), control
// running sounds, cache and uncache sound data, persist presets by label.
#include "platform/os/OSTypes.h"
#include "sound/events/EventStepText.h"
#include "sound/events/HandleMemory.h"
#include "sound/events/SoundBank.h"

constexpr s32 PERSIST_SLOTS = 8;

struct PersistedPreset {
    Handle persistName;
    Handle presetName;
    Handle labelQuery;
    const char* preset;  // the preset's text in its bank; null marks the slot free
};
extern PersistedPreset s_PersistedPresets[PERSIST_SLOTS];

// One draw of the 32-bit LCG: a 20-bit number.
u32 SoundRandom();

s32 ExecuteStartSound(const EVENT_STEP_INFO* step, const void* payload, s32 payloadSize, s32 flags, u64 eventId,
                      u64 parentId);
s32 ExecuteControlSounds(const EVENT_STEP_INFO* step, u64 targetId);
s32 ExecuteCacheSounds(const EVENT_STEP_INFO* step, s32 load);
s32 Persist_Create(const EVENT_STEP_INFO* step);
void Persist_Free(const char* persistName);
// A marker field: decimal digits (one "-" allowed in front) are the position
// itself, anything else a marker of the list. 1 and *position, or 0.
s32 FindMarker(const MarkerSet* list, const char* name, s32* position);
