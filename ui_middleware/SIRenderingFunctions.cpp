#include "ui_middleware/SIRenderingFunctions.h"

#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/SharedGradient.h"

namespace vesk {

namespace {

Movie* RenderingMovieOf(PC_Object* handle) {
    return handle != nullptr ? static_cast<Movie*>(handle->host) : nullptr;
}

PlayerPrivate* RenderingStateOf(PC_Object* handle) {
    Movie* movie = RenderingMovieOf(handle);
    return movie != nullptr ? movie->GetState() : nullptr;
}

}  // namespace

void SIRenderingFunctions::SI_BeginRendering(PC_Object* handle) {
    if (PlayerPrivate* state = RenderingStateOf(handle)) state->renderer->BeginRendering(state->owner);
}

void SIRenderingFunctions::SI_EndRendering(PC_Object* handle) {
    if (PlayerPrivate* state = RenderingStateOf(handle)) state->renderer->EndRendering();
}

void* SIRenderingFunctions::SI_CreateVertexCache(PC_Object*, uint32_t, uint32_t& bytes, bool, bool& xyOnly,
                                                 bool& rendererCache, bool& memory) {
    bytes = 0;
    xyOnly = false;
    rendererCache = false;
    memory = false;
    return nullptr;
}

void SIRenderingFunctions::SI_DeleteVertexCache(PC_Object* handle, void* cache) {
    Movie* movie = RenderingMovieOf(handle);
    if (movie != nullptr && cache != nullptr) movie->ReleaseClientVertexCache(cache, 0);
}

void SIRenderingFunctions::SI_FeedVertexCache(PC_Object*, void*, const FI_Vertex*, uint32_t, int) {}
void SIRenderingFunctions::SI_RenderVertexCache(PC_Object*, void*, uint32_t, FI_PrimitiveType, int, bool) {}

void SIRenderingFunctions::SI_IsVertexCacheCleanupRequired(PC_Object*, bool& rendererOver, bool& memoryOver) {
    rendererOver = false;
    memoryOver = false;
}

void SIRenderingFunctions::SI_SetColor(PC_Object*, uint8_t, uint8_t, uint8_t, uint8_t) {}
void SIRenderingFunctions::SI_SetPixelHandling(PC_Object*, const FI_ColorTransform&, FI_BlendingMode) {}
void SIRenderingFunctions::SI_PopMatrix(PC_Object*) {}
void SIRenderingFunctions::SI_PushMatrix(PC_Object*) {}
void SIRenderingFunctions::SI_ScaleMatrix(PC_Object*, float, float, float) {}
void SIRenderingFunctions::SI_TranslateMatrix(PC_Object*, float, float, float) {}
void SIRenderingFunctions::SI_LoadScaleMatrix(PC_Object*, float, float, float) {}
void SIRenderingFunctions::SI_LoadMatrixTransformation(PC_Object*, float, float, float, float, float, float) {}
void SIRenderingFunctions::SI_SetMatrixMode(PC_Object*, int) {}
void SIRenderingFunctions::SI_MultiplyMatrixTransformation(PC_Object*, float, float, float, float, float, float) {}
void SIRenderingFunctions::SI_DeleteSwfTexture(PC_Object*, void*) {}

void* SIRenderingFunctions::SI_CreateSwfTexture(PC_Object*, uint32_t, uint32_t, uint32_t& bytes) {
    bytes = 0;
    return nullptr;
}

void SIRenderingFunctions::SI_ApplyTexture(PC_Object*, void*, bool, bool) {}
void SIRenderingFunctions::SI_FillTexture(PC_Object*, void*, uint32_t, uint32_t, uint32_t, FI_TextureFormat,
                                          const void*) {}
void SIRenderingFunctions::SI_SetAddressingMode(PC_Object*, FI_AddressingMode, FI_AddressingMode) {}
void SIRenderingFunctions::SI_FlushBitmapList(PC_Object*) {}

void* SIRenderingFunctions::SI_CreateGradient(PC_Object*, const FI_GradientDescriptor&, uint32_t& bytes,
                                              ScriptThread*) {
    bytes = 0;
    return nullptr;
}

void SIRenderingFunctions::SI_DeleteGradient(PC_Object* handle, void* gradient) {
    Movie* movie = RenderingMovieOf(handle);
    if (movie != nullptr && gradient != nullptr) movie->ReleaseGradient(static_cast<SharedGradient*>(gradient));
}

void SIRenderingFunctions::SI_ApplyGradient(PC_Object*, void*) {}
void* SIRenderingFunctions::SI_CreateText(PC_Object*) { return nullptr; }

void* SIRenderingFunctions::SI_CreateTextBuffer(PC_Object*, void*, void*, uint16_t, uint8_t, uint8_t, uint8_t, uint8_t,
                                                uint32_t) {
    return nullptr;
}

void SIRenderingFunctions::SI_FeedCharacter(PC_Object*, void*, uint16_t, int32_t, int32_t) {}
void SIRenderingFunctions::SI_EndCharacterFeed(PC_Object*, void*, int32_t, int32_t, bool) {}
void SIRenderingFunctions::SI_DrawText(PC_Object*, void*) {}
void SIRenderingFunctions::SI_DeleteText(PC_Object*, void*) {}
void SIRenderingFunctions::SI_MaskDrawStart(PC_Object*) {}
void SIRenderingFunctions::SI_MaskDrawIncrement(PC_Object*) {}
void SIRenderingFunctions::SI_MaskDrawEnd(PC_Object*) {}
void SIRenderingFunctions::SI_MaskedStart(PC_Object*) {}
void SIRenderingFunctions::SI_MaskedEnd(PC_Object*) {}

void SIRenderingFunctions::WriteRows(SI_CalloutTable& table) {
    table.SI_BeginRendering = &SIRenderingFunctions::SI_BeginRendering;
    table.SI_EndRendering = &SIRenderingFunctions::SI_EndRendering;
    table.SI_CreateVertexCache = &SIRenderingFunctions::SI_CreateVertexCache;
    table.SI_DeleteVertexCache = &SIRenderingFunctions::SI_DeleteVertexCache;
    table.SI_FeedVertexCache = &SIRenderingFunctions::SI_FeedVertexCache;
    table.SI_RenderVertexCache = &SIRenderingFunctions::SI_RenderVertexCache;
    table.SI_IsVertexCacheCleanupRequired = &SIRenderingFunctions::SI_IsVertexCacheCleanupRequired;
    table.SI_SetColor = &SIRenderingFunctions::SI_SetColor;
    table.SI_SetPixelHandling = &SIRenderingFunctions::SI_SetPixelHandling;
    table.SI_PopMatrix = &SIRenderingFunctions::SI_PopMatrix;
    table.SI_PushMatrix = &SIRenderingFunctions::SI_PushMatrix;
    table.SI_ScaleMatrix = &SIRenderingFunctions::SI_ScaleMatrix;
    table.SI_TranslateMatrix = &SIRenderingFunctions::SI_TranslateMatrix;
    table.SI_LoadScaleMatrix = &SIRenderingFunctions::SI_LoadScaleMatrix;
    table.SI_LoadMatrixTransformation = &SIRenderingFunctions::SI_LoadMatrixTransformation;
    table.SI_SetMatrixMode = &SIRenderingFunctions::SI_SetMatrixMode;
    table.SI_MultiplyMatrixTransformation = &SIRenderingFunctions::SI_MultiplyMatrixTransformation;
    table.SI_DeleteSwfTexture = &SIRenderingFunctions::SI_DeleteSwfTexture;
    table.SI_CreateSwfTexture = &SIRenderingFunctions::SI_CreateSwfTexture;
    table.SI_ApplyTexture = &SIRenderingFunctions::SI_ApplyTexture;
    table.SI_FillTexture = &SIRenderingFunctions::SI_FillTexture;
    table.SI_SetAddressingMode = &SIRenderingFunctions::SI_SetAddressingMode;
    table.SI_FlushBitmapList = &SIRenderingFunctions::SI_FlushBitmapList;
    table.SI_CreateGradient = &SIRenderingFunctions::SI_CreateGradient;
    table.SI_DeleteGradient = &SIRenderingFunctions::SI_DeleteGradient;
    table.SI_ApplyGradient = &SIRenderingFunctions::SI_ApplyGradient;
    table.SI_CreateText = &SIRenderingFunctions::SI_CreateText;
    table.SI_CreateTextBuffer = &SIRenderingFunctions::SI_CreateTextBuffer;
    table.SI_FeedCharacter = &SIRenderingFunctions::SI_FeedCharacter;
    table.SI_EndCharacterFeed = &SIRenderingFunctions::SI_EndCharacterFeed;
    table.SI_DrawText = &SIRenderingFunctions::SI_DrawText;
    table.SI_DeleteText = &SIRenderingFunctions::SI_DeleteText;
    table.SI_MaskDrawStart = &SIRenderingFunctions::SI_MaskDrawStart;
    table.SI_MaskDrawIncrement = &SIRenderingFunctions::SI_MaskDrawIncrement;
    table.SI_MaskDrawEnd = &SIRenderingFunctions::SI_MaskDrawEnd;
    table.SI_MaskedStart = &SIRenderingFunctions::SI_MaskedStart;
    table.SI_MaskedEnd = &SIRenderingFunctions::SI_MaskedEnd;
}

}  // namespace vesk
