#pragma once
// Event queue and execution. Only the bank lookup of events is here so far;
// the queue, the frame steps, start-up and the report are not built yet.
#include "platform/sonder/SonderSample.h"
#include "sound/events/SoundBank.h"

// The driver handed to start-up; null while the system is not started.
extern HDIGDRIVER s_Driver;
// State of the start-sound choices, seeded at start-up.
extern u32 s_RandomSeed;
// The next sound-instance id: the top bit set, from 0x8000000000000001.
extern u64 s_NextSoundId;

// The step text of the bank's named event; null when the bank is null or the
// event absent (the bank sets "Event Not Found.").
const char* SonderFindEventInternal(SDSSOUNDBANK* bank, const char* name);
