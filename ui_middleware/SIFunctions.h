#pragma once
// The middleware's side of the player core's call-outs, as the core calls
// them. Declared here so that the core and the middleware meet on one set of
// signatures; the bodies come with the player, movie and resource classes
// they work on. Memory and time call-outs are plain functions; the rest are
// static members of SIFunctions and SIRenderingFunctions.
#include <cstdint>

#include "ui_middleware/PlayerCoreTypes.h"

namespace vesk {

class ExternalTexture;
class FontDescriptor;
class MovieElementPrivate;
class SharedGradient;
class SharedTexture;
struct ParametersHolder;

class SIFunctions {
public:
    // Errors, events, time.
    static void SI_NotifyError(PC_Object* core, int error);
    static void SI_UpdateFrameInterval(PC_Object* core, unsigned long milliseconds);
    static int SI_RegisterForEvent(PC_Object* core, const char16_t* name);
    static int SI_UnregisterEvent(PC_Object* core, const char16_t* name);
    static int SI_GetLocalizedText(PC_Object* core, const char16_t* id, unsigned short argc,
                                   const char16_t* const* args, FI_ReturnString* out);

    // Movie elements.
    static MovieElementPrivate* SI_RegisterMovieElement(PC_Object* core, ScriptThread* clip, const char16_t* name);
    static void SI_UnregisterMovieElement(PC_Object* core, MovieElementPrivate* element);
    static MovieElementPrivate* SI_RegisterHiddenMovieElement(PC_Object* core, ScriptThread* clip,
                                                              const char16_t* name);
    static void SI_UnregisterHiddenMovieElement(PC_Object* core, MovieElementPrivate* element, bool all);
    static void SI_ExecuteMovieElementCallback(PC_Object* core, MovieElementPrivate* element,
                                               FI_MovieElementCallbackType type);

    // Parameters and native objects.
    static ParametersHolder* SI_CreateParametersHolder(PC_Object* core, unsigned short count);
    static void SI_SetParameter(ParametersHolder* holder, unsigned short index, void* value);
    static void* SI_GetReturnValue(ParametersHolder* holder);
    static void SI_DestroyParametersHolder(ParametersHolder* holder);
    static void* SI_CallNativeObjFactory(PC_Object* core, void* scriptObject, int index, ParametersHolder* holder);
    static void SI_CallNativeObjFunction(PC_Object* core, void* nativeObject, void* function,
                                         ParametersHolder* holder);
    static void SI_CallNativeObjDestructor(PC_Object* core, void* nativeObject);
    static void SI_RegisterNativeObjects(PC_Object* core, void* target);

    // Resources, fonts and sounds.
    static bool SI_IsWaitingForVeskResources(PC_Object* object, ScriptThread* clip);
    static SharedTexture* SI_AcquireTexture(PC_Object* object, const char* name, ScriptThread* clip);
    static void SI_ReleaseTexture(PC_Object* object, void* texture);
    static FontDescriptor* SI_AcquireFont(PC_Object* object, const char* name, ScriptThread* clip);
    static void SI_ReleaseFont(PC_Object* object, void* font);
    static const unsigned char* SI_AcquireFontTag(PC_Object* object, void* font, unsigned long& size);
    static int SI_CacheSound(PC_Object* object, void* name, unsigned long length, void*& sound, ScriptThread* clip);
    static int SI_PlayCachedSound(PC_Object* object, void* sound, unsigned long loops, double value);
    static void SI_FreeCachedSound(PC_Object* object, void* sound);
    static int SI_IsResourceAvailable(void* resource);

    // URL streams and file buffers.
    static int SI_OpenURLStream(PC_Object* object, const FI_URLStreamInfo* info, unsigned short streamId);
    static void SI_CancelURLStream(PC_Object* object, unsigned short streamId);
    static void SI_ReleaseURLStreamDataBuffer(PC_Object* object, const unsigned char* data);
    static void SI_CreateVeskFileBuffer(const unsigned char* bytes, unsigned long size, void* owner);

    // Tweens.
    static int SI_CreateVeskTween(PC_Object* object, const char16_t* element, const char16_t* property,
                                  const char16_t* ease, double from, double to, double duration, double control1,
                                  double control2, bool loop, const char16_t* endEvent);
    static int SI_DestroyVeskTween(PC_Object* object, const char16_t* element, const char16_t* property);
};

class SIRenderingFunctions {
public:
    static void* SI_CreateVertexCache(PC_Object* core, unsigned long count, unsigned long& bytes, bool hasColour,
                                      bool& xyOnly, bool& rendererCacheMade, bool& memoryAllocated);
    static void SI_DeleteVertexCache(PC_Object* core, void* cache);
    static void SI_IsVertexCacheCleanupRequired(PC_Object* core, bool& rendererOverLimit, bool& memoryOverLimit);
    static SharedGradient* SI_CreateGradient(PC_Object* object, const FI_GradientDescriptor& descriptor,
                                             unsigned int& flags, ScriptThread* clip);
    static void SI_DeleteGradient(PC_Object* object, void* gradient);
};

}  // namespace vesk

// Memory call-outs. playerState is the player's private state (null:
// engine-wide memory); pool a pool of that player or null.
void* SI_VeskMalloc(void* playerState, void* pool, unsigned long size, const char* file, unsigned long line);
void SI_VeskFree(void* block);
void* SI_GetClassPool(void* playerState, const char* name, unsigned long size, unsigned long alignment);
void* SI_StackAlloc(PC_Object* object, unsigned long size, const char* file, unsigned long line);
void* SI_GetStackAllocMarker(PC_Object* object);
void SI_FreeStackAllocMarker(PC_Object* object, void* marker);

// Time call-outs: the console clock and the movie clock, in milliseconds.
std::uint32_t SI_GetTime();
std::uint32_t SI_GetTickTime(PC_Object* core);

// The core's unmangled call-out for SIFunctions::SI_CreateVeskFileBuffer.
extern "C" void PC_SI_CreateVeskFileBuffer(const unsigned char* bytes, unsigned long size, void* owner);
