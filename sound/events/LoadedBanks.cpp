/*
 * Holds the open sound banks and answers lookups for names of the form "bank/item". The Container_
 * functions call through the s_Functions table; its default lookups use GetContainer to find the
 * bank by the part before the slash and then ask that bank for the rest. Banks join the list in
 * SonderAddSoundBankInternal and are closed together by Default_FreeAll.
 */
#include "sound/events/LoadedBanks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sonder/SonderText.h"
#include "sound/events/SonderEvents.h"

// Owns the banks: each pointer in the list is an open bank that Default_FreeAll closes. The
// array's storage can move, so Refresh is called before its elements are read.
PODHandleArray<SDSSOUNDBANK*> s_LoadedBanks;

namespace {

void Default_FreeAll(ContainerFunctions*) {
    SDSSOUNDBANK** banks = s_LoadedBanks.Refresh();
    // Freeing the array releases just the pointers, so the banks have to be closed while the list
    // can still be read.
    for (s32 i = 0; banks && i < s_LoadedBanks.count; ++i) SDR_close_soundbank(banks[i]);
    s_LoadedBanks.Free();
}

const char* Default_GetPreset(const char* name, ContainerFunctions*) {
    const char* rest = nullptr;
    SDSSOUNDBANK* bank = GetContainer(name, &rest);
    // rest is valid whenever a bank was found, because GetContainer sets it before it searches.
    return bank ? SDR_find_sound_preset(bank, rest) : nullptr;
}

const char* Default_GetEnvironment(const char* name, ContainerFunctions*) {
    const char* rest = nullptr;
    SDSSOUNDBANK* bank = GetContainer(name, &rest);
    return bank ? SDR_find_environment_preset(bank, rest) : nullptr;
}

s32 Default_GetSound(const char* name, char* out, ContainerFunctions*) {
    const char* rest = nullptr;
    SDSSOUNDBANK* bank = GetContainer(name, &rest);
    if (bank == nullptr) return 0;
    char local[SOUNDBANK_SUBFILE_NAME_MAX];
    // With a null out the caller learns only whether the sound was found, and the name goes to the
    // local buffer.
    char* target = out ? out : local;
    return SDR_sound_asset_filename(bank, rest, target) != -1 || target[0] ? 1 : 0;
}

const char* Default_GetEvent(const char* name, ContainerFunctions*) {
    const char* rest = nullptr;
    SDSSOUNDBANK* bank = GetContainer(name, &rest);
    return bank ? SonderFindEvent(bank, rest) : nullptr;
}

MarkerSet* Default_GetMarkerList(const char* name, ContainerFunctions*) {
    const char* rest = nullptr;
    SDSSOUNDBANK* bank = GetContainer(name, &rest);
    return bank ? SDR_get_marker_list(bank, rest) : nullptr;
}

s32 Default_GetLoadedCount(ContainerFunctions*) { return s_LoadedBanks.count; }

s32 Default_GetMemUsage(ContainerFunctions*) {
    SDSSOUNDBANK** banks = s_LoadedBanks.Refresh();
    // Each bank reports up to the largest s32: the sum is kept within it too.
    s64 sum = 0;
    for (s32 i = 0; banks && i < s_LoadedBanks.count; ++i) sum += SDR_get_soundbank_mem_usage(banks[i]);
    return s32(std::min<s64>(sum, INT32_MAX));
}

const char* Default_GetLoadedFilename(s32 index, ContainerFunctions*) {
    SDSSOUNDBANK** banks = s_LoadedBanks.Refresh();
    // A null result covers an empty list as well as an index out of range, so callers can pass an
    // unchecked index.
    if (banks == nullptr || index < 0 || index >= s_LoadedBanks.count) return nullptr;
    // This is the same form of the name that GetContainer compares, so it can serve as the part
    // before the slash in a lookup.
    return SDR_get_soundbank_filename(banks[index], 1);
}

}  // namespace

// The initialiser is positional: the entries must stay in the order of the members of
// ContainerFunctions. The table is not const, so an entry can be replaced, and each function
// receives the table's address.
ContainerFunctions s_Functions = {Default_FreeAll,      Default_GetPreset,      Default_GetEnvironment,
                                  Default_GetSound,     Default_GetEvent,       Default_GetMarkerList,
                                  Default_GetLoadedCount, Default_GetMemUsage, Default_GetLoadedFilename};

// Returns the bank only once it is in the list, which then owns it; callers must not close it
// themselves, or Default_FreeAll would close it again.
SDSSOUNDBANK* SonderAddSoundBankInternal(const char* path) {
    SDSSOUNDBANK* bank = SDR_open_soundbank(path);
    if (bank == nullptr) return nullptr;
    if (!s_LoadedBanks.Append(bank)) {
        // Returning a bank that is in no list would leak it.
        SDR_close_soundbank(bank);
        // Set after the close, so this is the result that remains whatever closing does to it.
        SDR_set_soundbank_result(BANK_OUT_OF_MEMORY);
        return nullptr;
    }
    s_LoadedBanks.elements = nullptr;  // handle memory may move before the next use
    return bank;
}

// Splits at the first slash: "ambience/wind/soft" looks for bank "ambience" and sets rest to
// "wind/soft". The bank name is compared without regard to case, and with duplicates the first in
// the list wins. Without a slash it returns null and leaves rest untouched.
SDSSOUNDBANK* GetContainer(const char* name, const char** rest) {
    if (name == nullptr) return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr) return nullptr;
    const size_t length = size_t(slash - name);
    if (rest) *rest = slash + 1;
    // The equal case is refused too, because the copy needs one more character for its NUL.
    if (length >= CONTAINER_BANK_NAME_MAX) return nullptr;
    char bankName[CONTAINER_BANK_NAME_MAX];
    std::memcpy(bankName, name, length);
    bankName[length] = 0;
    SDSSOUNDBANK** banks = s_LoadedBanks.Refresh();
    SDSSOUNDBANK* found = nullptr;
    for (s32 i = 0; banks && i < s_LoadedBanks.count && !found; ++i) {
        if (SDR_stricmp(SDR_get_soundbank_filename(banks[i], 1), bankName) == 0) found = banks[i];
    }
    // Drops the cached pointer for the same reason as after an append; found is the bank itself
    // and is not affected.
    s_LoadedBanks.elements = nullptr;
    return found;
}

// Goes through the table rather than calling the default directly, so a replaced entry takes
// effect for every caller. The same holds for the functions below.
void Container_FreeAll() { s_Functions.freeAll(&s_Functions); }
const char* Container_GetPreset(const char* name) { return s_Functions.getPreset(name, &s_Functions); }
const char* Container_GetEnvironment(const char* name) { return s_Functions.getEnvironment(name, &s_Functions); }
s32 Container_GetSound(const char* name, char* out) { return s_Functions.getSound(name, out, &s_Functions); }
const char* Container_GetEvent(const char* name) { return s_Functions.getEvent(name, &s_Functions); }
MarkerSet* Container_GetMarkerList(const char* name) { return s_Functions.getMarkerList(name, &s_Functions); }
s32 Container_GetLoadedCount() { return s_Functions.getLoadedCount(&s_Functions); }
const char* Container_GetLoadedFilename(s32 index) { return s_Functions.getLoadedFilename(index, &s_Functions); }
s32 Container_GetMemUsage() { return s_Functions.getMemUsage(&s_Functions); }
