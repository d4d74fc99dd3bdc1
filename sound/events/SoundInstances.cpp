/*
 * Keeps loaded sounds shared by reference count and steps through the list of started sounds. A
 * full name becomes a sub-file name, the file is read whole, and a source holding the name copy
 * and the data joins s_SoundSources. Sound_Load does not look for an existing source, so a caller
 * that wants sharing asks Sound_FindCached first and counts its own reference up. s_SoundInstances
 * is only read here.
 */
#include "sound/events/SoundInstances.h"

#include <cstdint>
#include <cstring>

#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"
#include "sound/events/EventErrors.h"
#include "sound/events/LabelQuery.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/SoundBank.h"

PODHandleArray<Handle> s_SoundInstances;
PODHandleArray<Handle> s_SoundSources;

Handle Sound_Load(const char* fullName) {
    char fileName[SOUNDBANK_SUBFILE_NAME_MAX];
    if (fullName == nullptr || !Container_GetSound(fullName, fileName)) {
        ErrorHandler(ErrorSoundLoad, fullName);
        return NullHandle;
    }
    void* data = SDR_file_read(fileName, -1);
    if (data == nullptr) {
        ErrorHandler(ErrorSoundLoad, fullName);
        return NullHandle;
    }
    // Room in the list is reserved before the handles exist, so a failure here has only the file
    // data to give back.
    if (!s_SoundSources.ReserveOneMore()) {
        ErrorHandler(ErrorOutOfMemory, fullName);
        SDR_mem_free_lock(data);
        return NullHandle;
    }
    const s32 length = s32(std::strlen(fullName));
    const Handle source = Handle_Allocate(sizeof(SoundSource));
    const Handle name = Handle_Allocate(length + 1);
    if (Handle_Resolve(source) == nullptr || Handle_Resolve(name) == nullptr) {
        Handle_Free(source);
        Handle_Free(name);
        ErrorHandler(ErrorOutOfMemory, fullName);
        SDR_mem_free_lock(data);
        return NullHandle;
    }
    std::memcpy(Handle_Get<char>(name), fullName, size_t(length) + 1);
    *Handle_Get<SoundSource>(source) = SoundSource{name, length, data, 1};
    s_SoundSources.Append(source);
    return source;
}

void Sound_Free(Handle source) {
    SoundSource* s = Handle_Get<SoundSource>(source);
    // A handle without a source is ignored, so callers may pass NullHandle. A count of 2 drops to
    // 1 and returns; a count of 1 reaches 0 and goes on to free.
    if (s == nullptr || --s->referenceCount > 0) return;
    Handle_Free(s->name);
    SDR_mem_free_lock(s->data);
    Handle_Free(source);
    const Handle* list = s_SoundSources.Refresh();
    for (s32 i = 0; list && i < s_SoundSources.count; ++i) {
        if (list[i] == source) {
            s_SoundSources.RemoveAt(i);
            break;
        }
    }
}

Handle Sound_FindCached(const char* fullName) {
    if (fullName == nullptr) return NullHandle;
    const s32 length = s32(std::strlen(fullName));
    const Handle* list = s_SoundSources.Refresh();
    for (s32 i = 0; list && i < s_SoundSources.count; ++i) {
        const SoundSource* s = Handle_Get<SoundSource>(list[i]);
        // The cheap length test comes first, so texts are compared only when their lengths agree.
        if (s && s->nameLength == length && SDR_stricmp(Handle_Get<char>(s->name), fullName) == 0) return list[i];
    }
    return NullHandle;
}

s32 SonderEnumerateSoundInstancesInternal(s32* iterator, s32 stateMask, const char* query, u64 targetId,
                                          SOUND_INSTANCE_INFO* info) {
    if (info == nullptr) return 0;
    if (query == nullptr) query = "";
    u16 compiled[LABEL_AREA_WORDS];
    wild_card_compile_query(compiled, query, LABEL_TEXT_NUL_ENDED, 0);
    s32 start = 0;
    s32 local = -1;
    if (iterator == nullptr) iterator = &local;
    const Handle* list = s_SoundInstances.Refresh();
    // The caller's iterator is the index last examined, -1 before the first
    // call: one below -1 starts at the first instance too, and one at or past
    // the end stays there (without wrapping at the largest index).
    const s32 count = list ? s_SoundInstances.count : 0;
    if (*iterator < -1) *iterator = -1;
    if (*iterator >= count) {
        if (*iterator < INT32_MAX) ++*iterator;
        return 0;
    }
    // The index is stored before the tests, so the next call resumes after the instance returned:
    // from 1 the search begins at 2.
    for (start = *iterator + 1; ; ++start) {
        *iterator = start;
        if (start >= count) return 0;
        SoundInstance* s = Handle_Get<SoundInstance>(list[start]);
        if (s == nullptr) continue;
        // States are single bits, so a mask of 3 takes pending (1) and playing (2) instances and
        // passes over complete ones (4).
        if (stateMask && !(s->state & stateMask)) continue;
        if (targetId && targetId != s->eventId && targetId != s->soundId && targetId != s->parentId) continue;
        const char* labels = Handle_Get<char>(s->labels);
        if (labels == nullptr) labels = "";
        u16 labelArea[LABEL_AREA_WORDS];
        parse_string_list(labelArea, labels, LABEL_TEXT_NUL_ENDED, ',', 0);
        if (!wild_card_match_list_to_query(labelArea, labels, compiled, query)) continue;
        void* payload = Handle_Resolve(s->payload);
        // With this flag the stored bytes are themselves a pointer, and the caller gets that
        // pointer instead of the address of the stored copy. The size test keeps the read inside
        // the payload.
        if ((s->flags & EVENT_FLAG_POINTER_PAYLOAD) && payload && s->payloadSize >= s32(sizeof(void*))) {
            std::memcpy(&payload, payload, sizeof(void*));
        }
        // The name is handed out as a pointer into the instance's own memory, not as a copy.
        const char* name = Handle_Get<char>(s->name);
        *info = SOUND_INSTANCE_INFO{s->parentId,    s->soundId,    s->eventId,   s->sample,
                                    s->stream,      payload,       s->payloadSize, s->state,
                                    s->stateFlags,  s->delay,      s->volumeFactor, s->rateFactor,
                                    name ? name : ""};
        return 1;
    }
}
