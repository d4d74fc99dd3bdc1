#pragma once
// The middleware's side of the player core's call-outs, one static member per
// row of platform/swf/SICallouts.def with that row's exact types (rendering
// rows in SIRenderingFunctions), so the port's table takes
// &SIFunctions::SI_X uncast. Instance rows take the core's
// handle first; the handle's host is the vesk::Movie. Only rows with a body
// are written into the table (InstallPortTable); the others keep what the
// table held before.
#include <cstdint>

#include "platform/swf/SICallouts.h"
#include "ui_middleware/SIRenderingFunctions.h"

namespace vesk {

struct ParametersHolder;

class SIFunctions {
public:
    // Errors, frame interval, events, time.
    static void SI_NotifyError(PC_Object* handle, int error);
    static void SI_UpdateFrameInterval(PC_Object* handle, std::uint32_t milliseconds);
    static int SI_RegisterForEvent(PC_Object* handle, const FI_Text* name);
    static int SI_UnregisterEvent(PC_Object* handle, const FI_Text* name);
    static std::uint32_t SI_GetTickTime(PC_Object* handle);
    static int SI_GetLocalizedText(PC_Object* handle, const char16_t* id, int count, const char16_t* const* arguments,
                                   FI_ReturnString* out);

    // Textures, fonts and sounds.
    static void* SI_AcquireTexture(PC_Object* handle, const char* name, ScriptThread* clip);
    static void SI_ReleaseTexture(PC_Object* handle, void* texture);
    static void* SI_AcquireFont(PC_Object* handle, const char* name, ScriptThread* clip);
    static const std::uint8_t* SI_AcquireFontTag(PC_Object* handle, void* font, unsigned long& size);
    static void SI_ReleaseFont(PC_Object* handle, void* font);
    static int SI_IsResourceAvailable(void* resource);
    static bool SI_IsWaitingForVeskResources(PC_Object* handle, ScriptThread* clip);
    static int SI_CacheSound(PC_Object* handle, const char* name, unsigned long length, void*& sound,
                             ScriptThread* clip);
    static int SI_PlayCachedSound(PC_Object* handle, void* sound, unsigned long loops, double value);
    static void SI_FreeCachedSound(PC_Object* handle, void* sound);

    // URL streams and file buffers.
    static int SI_OpenURLStream(PC_Object* handle, const FI_URLStreamInfo* info, std::uint16_t streamId);
    static void SI_CancelURLStream(PC_Object* handle, std::uint16_t streamId);
    static void SI_ReleaseURLStreamDataBuffer(PC_Object* handle, const std::uint8_t* data);
    static void SI_CreateVeskFileBuffer(const std::uint8_t* bytes, unsigned long size, void* owner);

    // Parameters of native calls: the player, a return value and count
    // undefined values.
    static void* SI_CreateParametersHolder(PC_Object* handle, std::uint16_t count);
    static void SI_DestroyParametersHolder(void* holder);
    static void SI_SetParameter(void* holder, int index, ASValuePrivate* value);
    static ASValuePrivate* SI_GetReturnValue(void* holder);

    // Movie elements: clips bind by name (visible through their element-id
    // property, hidden for tweens); the id is the element's own text.
    static void* SI_RegisterMovieElement(PC_Object* handle, ScriptThread* clip, const char16_t* name);
    static void SI_UnregisterMovieElement(PC_Object* handle, void* element);
    static void* SI_RegisterHiddenMovieElement(PC_Object* handle, ScriptThread* clip, const char16_t* name);
    static void SI_UnregisterHiddenMovieElement(PC_Object* handle, void* element, bool final);
    static const char16_t* SI_GetMovieElementId(PC_Object* handle, void* element);
    static void SI_ExecuteMovieElementCallback(PC_Object* handle, void* element, FI_MovieElementCallbackType type);
    static int SI_CreateVeskTween(PC_Object* handle, const char16_t* element, const char16_t* property, const char16_t* ease, double from, double to, double duration, double control1, double control2, bool loop, const char16_t* endEvent);
    static int SI_DestroyVeskTween(PC_Object* handle, const char16_t* element, const char16_t* property);

    // Native classes: the factory, the methods and the destruction of the
    // native objects behind script objects.
    static void* SI_CallNativeObjFactory(PC_Object* handle, void* scriptObject, int classIndex, void* holder);
    static void SI_CallNativeObjFunction(PC_Object* handle, void* nativeObject, void* function, void* holder);
    static void SI_CallNativeObjDestructor(PC_Object* handle, void* nativeObject);
    static void SI_RegisterNativeObjects(PC_Object* handle, void* target);

    // Memory: the core's allocations go to the owning player's pools, its
    // stack allocator or the heap hook. context is the player's private state.
    static void* SI_VeskMalloc(void* context, void* pool, unsigned long size, const char* file, unsigned long line);
    static void SI_VeskFree(void* block);
    static void* SI_GetClassPool(void* context, const char* name, unsigned long size, unsigned long alignment);
    static void* SI_StackAlloc(PC_Object* handle, unsigned long size, const char* file, unsigned long line);
    static void* SI_GetStackAllocMarker(PC_Object* handle);
    static void SI_FreeStackAllocMarker(PC_Object* handle, void* marker);

    // The script bridge, texts, what the console is and its time. A row
    // without a movie answers its failure value.
    static int SI_GetDeviceCapabilities(PC_Object* handle);
    static int SI_ConvertCStringToUTF16String(PC_Object* handle, const char* text, FI_ReturnString* out);
    static int SI_ConvertUTF16StringToCString(PC_Object* handle, const char16_t* text, FI_ReturnString* out);
    static int SI_Send(PC_Object* handle, int count, const FI_Text* texts, const FI_PlayerEventInfo* info);
    static int SI_Get(PC_Object* handle, int count, const FI_Text* texts, FI_ReturnString* out);
    static int SI_Set(PC_Object* handle, int count, const FI_Text* texts, const FI_PlayerEventInfo* info);
    static int SI_GetURL(PC_Object* handle, const FI_URLStreamInfo* call, const FI_PlayerEventInfo* info);
    static void SI_GetFontMetrics(PC_Object* handle, int font, int16_t* ascent, int16_t* descent, uint16_t* leading);
    static int SI_GetPlatform(PC_Object* handle, char* out);
    static int SI_GetUTCTimeStamp(PC_Object* handle, double* out);
    static int SI_ConvertUTCToLocalTime(PC_Object* handle, double utc, double* out);
    static int SI_ConvertLocalToUTCTime(PC_Object* handle, double local, double* out);
    static int SI_PlaySound(PC_Object* handle, const void* data, unsigned long size, unsigned long loops);
    static void SI_StopSound(PC_Object* handle, const void* data);
    static const char* SI_GetVeskVersion();
    static std::uint32_t SI_GetTime();

    // The first engine start copies the installed table, writes the rows
    // above over it and installs the copy; the last shutdown puts the old
    // table back.
    static void InstallPortTable();
    static void RestorePreviousTable();
    // The rows that have bodies here, written into table.
    static void WritePortRows(SI_CalloutTable& table);
};


}  // namespace vesk
