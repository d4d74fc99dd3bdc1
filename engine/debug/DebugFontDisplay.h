#pragma once
// Text for the engine's debug screens: the built-in 8 x 16 font as a texture,
// one textured quad per character through the immediate renderer. Main
// thread only, between Init and Exit, inside a frame with a 2D camera pushed.
#include "base/math/ColorRGBA.h"
#include "platform/os/OSTypes.h"

class Shader;
class TextureColorShaderMaterial;
class TextureImpl;
class VertexDeclaration;
template <class Impl>
class TextureBase;

class DebugFontDisplay {
public:
    struct CharacterInfo {
        u32 character;
        float x;
        float y;
    };
    // Visible characters drawn by one immediate-mode primitive; longer texts
    // are drawn in further batches.
    static constexpr unsigned kCacheSize = 1024;

    static void Init();
    static void Exit();

    // Height of the text block (lines x 16 x scale). A null text draws
    // nothing and returns 0.
    static float RenderString(const char* text, float x, float y, ColorRGBA colour, float scale);
    // Space advances, carriage return is ignored, line feed starts a new line
    // at x; every other byte is a glyph.
    static float RenderCharacterArray(const char* text, unsigned int length, float x, float y, ColorRGBA colour,
                                      float scale);
    // One quad (4 vertices) into the open immediate-mode primitive.
    static void RenderCharacter(unsigned int character, float x, float y, unsigned int colour, float scale);

    static TextureBase<TextureImpl>* GetFontTexture() { return fontTexture; }

private:
    static void DrawCache(unsigned count, unsigned int colour, float scale);

    static inline TextureBase<TextureImpl>* fontTexture = nullptr;
    static inline TextureColorShaderMaterial* fontMaterial = nullptr;
    static inline Shader* fontShader = nullptr;
    static inline VertexDeclaration* fontDeclaration = nullptr;
    static CharacterInfo characterCache[kCacheSize];
};
