#pragma once
// The sound-event system's two lists in handle memory: loaded sound sources
// (shared by reference count) and sound instances (one per started sound),
// and the enumeration the sound worker uses to observe instances.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderTypes.h"
#include "sound/events/HandleMemory.h"
#include "sound/events/PODHandleArray.h"

enum SOUND_STATE : s32 { SOUND_PENDING = 1, SOUND_PLAYING = 2, SOUND_COMPLETE = 4 };
enum SOUND_STATE_FLAGS : u8 { SOUND_SILENT = 1, SOUND_EVICTED = 2 };
constexpr s32 EVENT_FLAG_POINTER_PAYLOAD = 1;

struct SoundSource {
    Handle name;       // full sound name, NUL-ended
    s32 nameLength;
    void* data;        // platform whole-file buffer: byte count, then the bytes
    s32 referenceCount;
};

struct SoundInstance {
    u64 eventId;
    u64 parentId;
    u64 soundId;
    HSAMPLE sample;
    HSTREAM stream;
    Handle source;
    const char* completionEvent;
    Handle name;
    Handle labels;
    Handle payload;
    s32 nameLength;
    s32 payloadSize;
    s32 flags;
    s32 state;
    u32 startTime;
    f32 rateFactor;
    f32 volumeFactor;
    s32 delay;
    u8 priority;
    u8 stateFlags;
};

struct SOUND_INSTANCE_INFO {
    u64 parentId;
    u64 soundId;
    u64 eventId;
    HSAMPLE sample;
    HSTREAM stream;
    void* payload;
    s32 payloadSize;
    s32 state;
    u32 stateFlags;
    s32 delay;
    f32 volumeFactor;
    f32 rateFactor;
    const char* name;
};

extern PODHandleArray<Handle> s_SoundInstances;
extern PODHandleArray<Handle> s_SoundSources;

// Loads a sound by full name into a new source (reference count 1).
Handle Sound_Load(const char* fullName);
// Drops one reference; the last frees the source and its data.
void Sound_Free(Handle source);
// The first source whose name equals fullName ignoring ASCII case.
Handle Sound_FindCached(const char* fullName);

// Next instance after *iterator (-1 before the first call) whose state has a
// bit of stateMask (0: any), that targetId names (0: any) and whose labels
// match query (null: any); 1 and info filled, or 0 at the end.
s32 SonderEnumerateSoundInstancesInternal(s32* iterator, s32 stateMask, const char* query, u64 targetId,
                                          SOUND_INSTANCE_INFO* info);
