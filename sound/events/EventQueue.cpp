#include "sound/events/EventQueue.h"

HDIGDRIVER s_Driver = nullptr;

const char* SonderFindEventInternal(SDSSOUNDBANK* bank, const char* name) {
    const char* text = nullptr;
    if (bank == nullptr || !SDR_get_event_contents(bank, name, &text)) return nullptr;
    return text;
}
