/*
 * Looks up a provider's four sample filter functions by name and hands them over only as a full
 * set, so the caller's table stays untouched on failure.
 */
#include "platform/sonder/SonderFilter.h"

s32 FLT_find_sample_functions(HPROVIDER provider, FLT_SAMPLE_FUNCTIONS* out) {
    FLT_SAMPLE_FUNCTIONS f;
    f.open = reinterpret_cast<FLT_SAMPLE_OPEN>(PRB_find_entry(provider, "FLT sample filter", "FLT_sample_open"));
    f.close = reinterpret_cast<FLT_SAMPLE_CLOSE>(PRB_find_entry(provider, "FLT sample filter", "FLT_sample_close"));
    f.property =
        reinterpret_cast<FLT_SAMPLE_PROPERTY>(PRB_find_entry(provider, "FLT sample filter", "FLT_sample_property"));
    f.process =
        reinterpret_cast<FLT_SAMPLE_PROCESS>(PRB_find_entry(provider, "FLT sample filter", "FLT_sample_process"));
    if (!f.open || !f.close || !f.property || !f.process) return 0;
    // A null out only asks whether all four exist.
    if (out) *out = f;
    return 1;
}
