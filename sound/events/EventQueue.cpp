#include "sound/events/EventQueue.h"

HDIGDRIVER s_Driver = nullptr;
u32 s_RandomSeed = 0;
u64 s_NextSoundId = 0x8000000000000001ull;

const char* SonderFindEventInternal(SDSSOUNDBANK* bank, const char* name) {
    const char* text = nullptr;
    if (bank == nullptr || !SDR_get_event_contents(bank, name, &text)) return nullptr;
    return text;
}
