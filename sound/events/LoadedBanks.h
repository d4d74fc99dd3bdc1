#pragma once
// The loaded sound banks and lookups by bank-qualified name ("UI.SDSBNK/
// Music/Calm0": the bank's file name, "/", the name inside the bank). The
// executor reaches banks only through the Container_ wrappers of a table
// whose defaults use the loaded-bank list.
#include "platform/os/OSTypes.h"
#include "sound/events/PODHandleArray.h"
#include "sound/events/SoundBank.h"

extern PODHandleArray<SDSSOUNDBANK*> s_LoadedBanks;

// Longest bank part of a name, terminator included; longer ones match nothing.
constexpr u32 CONTAINER_BANK_NAME_MAX = 268;

struct ContainerFunctions;
struct ContainerFunctions {
    void (*freeAll)(ContainerFunctions*);
    const char* (*getPreset)(const char*, ContainerFunctions*);
    const char* (*getEnvironment)(const char*, ContainerFunctions*);
    s32 (*getSound)(const char*, char*, ContainerFunctions*);
    const char* (*getEvent)(const char*, ContainerFunctions*);
    MarkerSet* (*getMarkerList)(const char*, ContainerFunctions*);
    s32 (*getLoadedCount)(ContainerFunctions*);
    s32 (*getMemUsage)(ContainerFunctions*);
    const char* (*getLoadedFilename)(s32, ContainerFunctions*);
};
extern ContainerFunctions s_Functions;

// Opens a bank and appends it; null when it cannot be opened. When the list
// cannot grow the bank is closed and null returned (so it cannot leak), its
// result (SDR_soundbank_result) BANK_OUT_OF_MEMORY.
SDSSOUNDBANK* SonderAddSoundBankInternal(const char* path);
// The first loaded bank whose base file name equals the part before the
// first "/" (ASCII case ignored); *rest points after the "/".
SDSSOUNDBANK* GetContainer(const char* name, const char** rest);

void Container_FreeAll();
const char* Container_GetPreset(const char* name);
const char* Container_GetEnvironment(const char* name);
// Writes the sound's sub-file name (SOUNDBANK_SUBFILE_NAME_MAX bytes); 1 or 0.
s32 Container_GetSound(const char* name, char* out);
const char* Container_GetEvent(const char* name);
MarkerSet* Container_GetMarkerList(const char* name);
s32 Container_GetLoadedCount();
const char* Container_GetLoadedFilename(s32 index);
s32 Container_GetMemUsage();
