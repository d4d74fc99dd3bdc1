#pragma once
// The core's rendering rows: they keep the movie's renderer state (matrix
// stacks, colour, bitmap list), decide how vertex caches are stored and
// batched, and call the player's renderer. Every row ignores a null movie.
#include <cstdint>

#include "platform/swf/SICallouts.h"

namespace vesk {

class SIRenderingFunctions {
public:
    // One vertex cache as the core holds it (from the player's memory).
    struct VertexCache {
        void* memory;                // port-side vertices (may be null)
        std::uint32_t memoryBytes;
        void* rendererCache;         // the renderer's cache (may be null)
        std::uint32_t rendererBytes; // what the renderer reported for it
        bool portOnly;               // no renderer cache was asked for
        std::uint32_t format;        // Renderer::VertexFormat
    };

    // Writes every rendering row into table.
    static void WriteRows(SI_CalloutTable& table);

    static void SI_BeginRendering(PC_Object* handle);
    static void SI_EndRendering(PC_Object* handle);
    static void* SI_CreateVertexCache(PC_Object* handle, uint32_t count, uint32_t& bytes, bool hasColor, bool& xyOnly, bool& rendererCache, bool& memory);
    static void SI_DeleteVertexCache(PC_Object* handle, void* cache);
    static void SI_FeedVertexCache(PC_Object* handle, void* cache, const FI_Vertex* vertices, uint32_t count, int flag);
    static void SI_RenderVertexCache(PC_Object* handle, void* cache, uint32_t count, FI_PrimitiveType primitive, int flag, bool textureCoordinates);
    static void SI_IsVertexCacheCleanupRequired(PC_Object* handle, bool& rendererOver, bool& memoryOver);
    static void SI_SetColor(PC_Object* handle, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    static void SI_SetPixelHandling(PC_Object* handle, const FI_ColorTransform& transform, FI_BlendingMode mode);
    static void SI_PopMatrix(PC_Object* handle);
    static void SI_PushMatrix(PC_Object* handle);
    static void SI_ScaleMatrix(PC_Object* handle, float x, float y, float z);
    static void SI_TranslateMatrix(PC_Object* handle, float x, float y, float z);
    static void SI_LoadScaleMatrix(PC_Object* handle, float x, float y, float z);
    static void SI_LoadMatrixTransformation(PC_Object* handle, float a, float b, float c, float d, float tx, float ty);
    static void SI_SetMatrixMode(PC_Object* handle, int mode);
    static void SI_MultiplyMatrixTransformation(PC_Object* handle, float a, float b, float c, float d, float tx, float ty);
    static void SI_DeleteSwfTexture(PC_Object* handle, void* texture);
    static void* SI_CreateSwfTexture(PC_Object* handle, uint32_t width, uint32_t height, uint32_t& bytes);
    static void SI_ApplyTexture(PC_Object* handle, void* texture, bool smoothing, bool coreBitmap);
    static void SI_FillTexture(PC_Object* handle, void* texture, uint32_t a, uint32_t b, uint32_t c, FI_TextureFormat format, const void* data);
    static void SI_SetAddressingMode(PC_Object* handle, FI_AddressingMode u, FI_AddressingMode v);
    static void SI_FlushBitmapList(PC_Object* handle);
    static void* SI_CreateGradient(PC_Object* handle, const FI_GradientDescriptor& descriptor, uint32_t& bytes, ScriptThread* clip);
    static void SI_DeleteGradient(PC_Object* handle, void* gradient);
    static void SI_ApplyGradient(PC_Object* handle, void* gradient);
    static void* SI_CreateText(PC_Object* handle);
    static void* SI_CreateTextBuffer(PC_Object* handle, void* text, void* font, uint16_t height, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint32_t count);
    static void SI_FeedCharacter(PC_Object* handle, void* buffer, uint16_t character, int32_t x, int32_t y);
    static void SI_EndCharacterFeed(PC_Object* handle, void* buffer, int32_t left, int32_t right, bool clip);
    static void SI_DrawText(PC_Object* handle, void* text);
    static void SI_DeleteText(PC_Object* handle, void* text);
    static void SI_MaskDrawStart(PC_Object* handle);
    static void SI_MaskDrawIncrement(PC_Object* handle);
    static void SI_MaskDrawEnd(PC_Object* handle);
    static void SI_MaskedStart(PC_Object* handle);
    static void SI_MaskedEnd(PC_Object* handle);
};

}  // namespace vesk
