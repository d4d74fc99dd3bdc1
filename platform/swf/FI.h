#pragma once
// The movie player core's entry functions (FI_*) and the types that cross
// between the core and its host. The host reaches the core only through these
// entries; the core reaches the host only through the call-out table
// (SICallouts.h). Every entry that concerns an instance takes its handle first.
#include <cstddef>
#include <cstdint>

class PlatformPlayer;
class ScriptThread;
class ASValuePrivate;

// The handle of one core instance: the host object and the instance's player
// (null once the player has shut down).
struct PC_Object {
    void* host;
    PlatformPlayer* player;
};

enum FI_MovieElementCallbackType : int {
    FI_MOVIE_ELEMENT_CALLBACK_PRE_RENDER = 0,
    FI_MOVIE_ELEMENT_CALLBACK_POST_RENDER = 1,
};

// Clip property numbers as movies index them.
enum FI_PropertyId : int {
    FI_PROPERTY_X = 0,
    FI_PROPERTY_Y = 1,
    FI_PROPERTY_XSCALE = 2,
    FI_PROPERTY_YSCALE = 3,
    FI_PROPERTY_ALPHA = 6,
    FI_PROPERTY_VISIBLE = 7,
    FI_PROPERTY_WIDTH = 8,
    FI_PROPERTY_HEIGHT = 9,
    FI_PROPERTY_ROTATION = 10,
};

enum FI_BlendingMode : int {
    FI_BLEND_NORMAL = 0,
    FI_BLEND_LAYER = 1,
    FI_BLEND_MULTIPLY = 2,
    FI_BLEND_SCREEN = 3,
    FI_BLEND_LIGHTEN = 4,
    FI_BLEND_DARKEN = 5,
    FI_BLEND_ADD = 6,
    FI_BLEND_SUBTRACT = 7,
    FI_BLEND_DIFFERENCE = 8,
    FI_BLEND_INVERT = 9,
    FI_BLEND_ALPHA = 10,
    FI_BLEND_ERASE = 11,
    FI_BLEND_OVERLAY = 12,
    FI_BLEND_HARDLIGHT = 13,
};

enum FI_PrimitiveType : int {
    FI_PRIMITIVE_TRIANGLES = 0,
    FI_PRIMITIVE_TRIANGLE_STRIP = 1,
};

enum FI_AddressingMode : int {
    FI_ADDRESS_CLAMP = 0,
    FI_ADDRESS_REPEAT = 1,
    FI_ADDRESS_MIRROR = 2,
};

// Pixel layouts of texture data: rows of R, G, B, A bytes (0); the graphics
// processor's tiled RGBA8 (1: 4 x 4 tiles of 64 bytes, the A, R pairs then
// the G, B pairs, sides rounded up to 4); rows of A, R, G, B bytes (2).
enum FI_TextureFormat : int {
    FI_TEXTURE_RGBA8 = 0,
    FI_TEXTURE_RGBA8_TILED = 1,
    FI_TEXTURE_ARGB8 = 2,
    FI_TEXTURE_OTHER = 3,
};

// A vertex in quarter pixels (shapes without per-vertex colour).
struct FI_Vertex {
    float x;
    float y;
};

// Multiplier and offset pairs, channels alpha, red, green, blue.
struct FI_ColorTransform {
    int16_t aMul, aAdd;
    int16_t rMul, rAdd;
    int16_t gMul, gAdd;
    int16_t bMul, bAdd;
};

// A gradient texture's description (tag 250); colours as bytes R, G, B, A.
struct FI_GradientDescriptor {
    uint8_t ratios[16];
    uint8_t colors[16][4];
    uint8_t count;
    uint8_t mode;
};

// How a host hands a text back to the core.
struct FI_ReturnString {
    int (*setCString)(FI_ReturnString* self, const char* text);
    int (*setUTF16String)(FI_ReturnString* self, const char16_t* text);
    void* user;
};

// A text handed across the port: data, encoding (1 8-bit, 2 UTF-16), length
// in characters.
struct FI_Text {
    const void* data;
    uint16_t encoding;
    uint32_t length;
};

// A key offered to the core: kind 0 is a key code. A key that types a
// character points at it (its 32-bit code); null for keys that type none.
struct FI_KeyInfo {
    int kind;
    uint16_t code;
    uint8_t flags;
    const uint32_t* character;
};

struct FI_PlayerEventInfo {
    uint32_t word;
    int code;
    const FI_KeyInfo* key;
};

// A navigation or a stream request: the URL, the post data (null when
// none) and its length in bytes, the window or load target, and, for a
// stream, the request's options and flags as the core opened it.
struct FI_URLStreamInfo {
    const char* url;
    const char* postData;
    const char* target;
    uint32_t postDataLength;
    uint32_t options;
    uint32_t flags;
};

// Header facts of a movie read without an instance.
struct FI_SwfInfo {
    int32_t xMin, xMax, yMin, yMax;  // twips
    uint16_t version;
    uint16_t frameCount;
};

// The core's order: the x range, then the y range.
struct FI_Rect16 {
    int16_t left, right, top, bottom;
};

extern "C" {

// Instance and movie.
PC_Object* FI_CreatePlayer(void* allocContext, void* unused1, void* host, void* unused2, uint32_t flags);
void FI_DestroyPlayer(PC_Object* handle);
int FI_InitHardwareRendering(PC_Object* handle, uint32_t width, uint32_t height, uint32_t slabSize);
int FI_SetSWFDataBuffer(PC_Object* handle, const char* url, const uint8_t* data, uint32_t length, int unused,
                        int copy, int streamValue, uint32_t unused2);
void FI_SetQuality(PC_Object* handle, int quality);
void FI_GetSWFDimensions(PC_Object* handle, uint16_t* width, uint16_t* height);
int FI_GetBackgroundColor(PC_Object* handle, uint8_t* out4);
int FI_GetSwfInfo(const uint8_t* data, uint32_t length, FI_SwfInfo* info);
void FI_SetNativeCodePage(PC_Object* handle, int codePage);
void FI_SetupDeviceSound(PC_Object* handle, int count, const char* const* mimeTypes, int cached);
int FI_SetLanguage(PC_Object* handle, const char* language);
int FI_SetAdvanceIfInvisible(PC_Object* handle, int value);
bool FI_IsInsideFI_Func(PC_Object* handle);

// Ticking and drawing.
int FI_DoPlayNoUpdate(PC_Object* handle, bool untimed, int maxFrames);
int FI_Update(PC_Object* handle, int unused);

// Input and events.
int FI_OfferKeyEvent(PC_Object* handle, const FI_KeyInfo* key, int event);
int FI_OfferMouseEvent(PC_Object* handle, int index, int button, int x, int y, int event, int extra);
int FI_SendEvent(PC_Object* handle, int count, const FI_Text* texts);
int FI_SetURLStreamDataBuffer(PC_Object* handle, uint16_t streamId, int unused, const uint8_t* data,
                              uint32_t length);
int FI_URLStreamClosed(PC_Object* handle, uint16_t streamId, int mode, uint32_t status);

// Values, objects and natives.
ASValuePrivate* FI_CreateASValuePrivate(PC_Object* handle);
ASValuePrivate* FI_CreateCopyASValuePrivate(ASValuePrivate* holder);
void FI_ReleaseASValuePrivate(ASValuePrivate* holder);
int FI_GetType(ASValuePrivate* holder);
int FI_GetAtomDouble(ASValuePrivate* holder, double* out);
int FI_GetAtomBool(ASValuePrivate* holder, bool* out);
int FI_GetAtomScriptObject(ASValuePrivate* holder, void** out);
int FI_GetAtomString(ASValuePrivate* holder, FI_ReturnString* out);
int FI_SetAtomDouble(ASValuePrivate* holder, double value);
int FI_SetAtomBool(ASValuePrivate* holder, bool value);
int FI_SetAtomScriptObject(ASValuePrivate* holder, void* object);
int FI_SetAtomString(ASValuePrivate* holder, const char16_t* value);
void* FI_CreateScriptObject(PC_Object* handle);
void* FI_CreateArray(PC_Object* handle);
ASValuePrivate* FI_GetVariableFromObject(PC_Object* handle, void* object, const char* name);
int FI_SetVariableInObject(PC_Object* handle, void* object, const char* name, ASValuePrivate* holder);
void FI_PushVariableInArray(void* array, ASValuePrivate* holder);
void FI_AddRefScriptObject(void* object);
void FI_ReleaseScriptObject(void* object);
// Binds a middleware method as member name of object: calls reach
// SI_CallNativeObjFunction with nativeObject and function.
int FI_SetClientNativeObjFunction(PC_Object* handle, const char* name, void* nativeObject, void* object,
                                  void* function);
int FI_RegisterNativeObject(PC_Object* handle, const char* className, int classIndex, void* object);
void FI_SetMovieElementPrivate(ScriptThread* clip, void* element);
void FI_SetHiddenMovieElementPrivate(ScriptThread* clip, void* element);
int FI_SetFlashPropertyDouble(PC_Object* handle, ScriptThread* clip, FI_PropertyId property, double value,
                              double second);
int FI_SetHardwareClippingRect(PC_Object* handle, const FI_Rect16* rect);
void FI_WrapVeskTextureToSWF(const char* name, uint32_t width, uint32_t height, void* file);

// Rendering state and gradients.
void FI_EnableEdgeAntiAliasing(PC_Object* handle, uint32_t mask);
void FI_SetRenderStateColor(PC_Object* handle, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void FI_SetRenderStateTexture(PC_Object* handle, void* texture);
void FI_ApplyRenderState(PC_Object* handle);
// Rasterises a gradient into width x height pixels of the format: linear
// (mode 0) pixel i samples ratio i x 255 / (width - 1); radial (modes 1 and
// 2) 255 x the pixel centre's distance from the middle / (width / 2), at most
// 255. 1 when written; 0 for no descriptor or buffer, no stops, a side of 0
// or above 4096, or another format.
int FI_GetGradientData(const FI_GradientDescriptor* descriptor, uint8_t* buffer, uint32_t width, uint32_t height,
                       FI_TextureFormat format);

}  // extern "C"
