#pragma once
// Label limits: up to 32 label queries, each with a maximum number of
// running sounds, and the eviction that makes room for a new sound.
//
// Checking compares label prefixes; counting matches the limit's query
// against a sound's labels, so the two can differ (wild cards, prefixes).
#include "platform/os/OSTypes.h"
#include "sound/events/EventStepText.h"

constexpr s32 SOUND_LIMIT_SLOTS = 32;
constexpr u32 SOUND_LIMIT_TEXT_MAX = 512;

extern s32 s_SoundLimits[SOUND_LIMIT_SLOTS];
extern s32 s_SoundCounts[SOUND_LIMIT_SLOTS];
extern const char* s_SoundLimitLabels[SOUND_LIMIT_SLOTS];
extern s32 s_SoundLimitCount;

// Replaces all limits ("Music 1,Voice 2"); 1, or 0 with no limit in force.
// The counters are recounted from the running instances.
s32 SonderSetSoundLabelLimitsInternal(const char* limits);
// The number (from 1) of the first limit a sound with these labels would
// exceed, or 0.
s32 IsLabelLimited(_SDSSTRINGC labels);
// Evicts one running sound of limit number limit by the mode (0 lowest
// priority below priority, 1 farthest, 2 quietest, 3 oldest); 1 or 0.
s32 EvictSound(u8 evictionMode, s32 priority, s32 limit);
// Adds delta to every limit in force whose query matches the label list.
void LabelLimits_Count(const char* labels, s32 delta);
