/*
 * Draws text as textured quads. Init builds the texture, material, shader and vertex layout that
 * the drawing code shares, and Exit releases them. RenderCharacterArray walks the bytes with a pen
 * position and gathers visible characters in a static cache; DrawCache turns the cache into one
 * primitive, with RenderCharacter sending each quad's vertices. As the cache is shared, one text
 * must be finished before another begins.
 */
#include "engine/debug/DebugFontDisplay.h"

#include <cstring>

#include "base/image/Image.h"
#include "engine/debug/DebugFontData.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"

DebugFontDisplay::CharacterInfo DebugFontDisplay::characterCache[DebugFontDisplay::kCacheSize];

namespace {

constexpr int kImageWidth = 256;
constexpr int kImageHeight = 128;

// Transparent glyph pixels are cut away by the alpha test; quads of either
// winding are drawn.
void PushTextStates(RenderStatesBuffer& states) {
    states.Set(RenderState::AlphaTest, 1);
    states.Set(RenderState::AlphaRef, 128);
    states.Set(RenderState::AlphaFunc, s32(GX_GEQUAL));
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
}

}  // namespace

void DebugFontDisplay::Init() {
    Image* image = new Image(kImageWidth, kImageHeight, 32);
    DebugFontData::CreateFontImage32Bit(image->pixels);
    fontTexture = TextureManager::Instance()->CreateTexture(kImageWidth, kImageHeight, TEXTURE_FORMAT_RGBA8, 1);
    fontTexture->FromImage(image, 0);
    delete image;

    fontMaterial = new TextureColorShaderMaterial();
    fontMaterial->SetTexture(fontTexture, 0);
    fontShader = ShaderManager::Instance()->CreateShader("TextureColorShader");

    using Usage = AttributeDescription::Usage;
    // RenderCharacter must send each vertex in this order and these formats: three floats, a
    // packed four-byte colour, two floats.
    VertexDescription description;
    description.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    description.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
    description.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    fontDeclaration = new VertexDeclaration(description);
}

// Clearing the pointers makes a second Exit, or one without Init, do nothing.
void DebugFontDisplay::Exit() {
    delete fontDeclaration;
    if (fontShader) fontShader->RemoveReference();
    if (fontMaterial) fontMaterial->RemoveReference();
    if (fontTexture) fontTexture->RemoveReference();
    fontDeclaration = nullptr;
    fontShader = nullptr;
    fontMaterial = nullptr;
    fontTexture = nullptr;
}

float DebugFontDisplay::RenderString(const char* text, float x, float y, ColorRGBA colour, float scale) {
    if (text == nullptr) return 0.0f;
    return RenderCharacterArray(text, unsigned(std::strlen(text)), x, y, colour, scale);
}

float DebugFontDisplay::RenderCharacterArray(const char* text, unsigned int length, float x, float y,
                                             ColorRGBA colour, float scale) {
    if (text == nullptr) return 0.0f;
    const float advance = 8.0f * scale, lineHeight = 16.0f * scale;
    float penX = x, penY = y;
    // Counting from 1 gives an empty text the height of one line, 16 * scale.
    unsigned lines = 1, count = 0;
    // Pushed once, before the first batch, and popped after the last.
    RenderStatesBuffer states;
    for (unsigned i = 0; i < length; ++i) {
        // The cast keeps bytes from 128 up positive where char is signed.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            penX += advance;
        } else if (c == '\r') {
        } else if (c == '\n') {
            penX = x;
            penY += lineHeight;
            // A line feed that ends the text adds no line: two lines, each with its line feed,
            // still measure 32 at scale 1.
            if (i + 1 < length) ++lines;
        } else {
            // Flushed only when another character needs room, so 1024 visible characters make one
            // batch and 1025 make two.
            if (count == kCacheSize) {
                if (states.GetCount() == 0) PushTextStates(states);
                DrawCache(count, colour.value, scale);
                count = 0;
            }
            characterCache[count++] = CharacterInfo{c, penX, penY};
            penX += advance;
        }
    }
    if (count > 0) {
        // Nothing has been pushed yet if the text fitted into one batch; a text of blanks pushes
        // no states at all.
        if (states.GetCount() == 0) PushTextStates(states);
        DrawCache(count, colour.value, scale);
    }
    states.Reset();
    return float(lines) * lineHeight;
}

void DebugFontDisplay::DrawCache(unsigned count, unsigned int colour, float scale) {
    RenderImmediate::Begin(fontShader, fontMaterial, fontDeclaration, PRIMITIVE_QUADS, 4 * count, count);
    // Without an open primitive there is nothing to fill or close, so both the vertices and End
    // are skipped.
    if (!RenderImmediate::IsOpen()) return;
    for (unsigned i = 0; i < count; ++i) {
        RenderCharacter(characterCache[i].character, characterCache[i].x, characterCache[i].y, colour, scale);
    }
    RenderImmediate::End();
}

void DebugFontDisplay::RenderCharacter(unsigned int character, float x, float y, unsigned int colour, float scale) {
    // 'A' (65) is column 1, row 2: u = 1/32, v = 0.25. The % 8 wraps codes above 255 back onto the
    // sheet, so 256 draws glyph 0.
    const float u = float(character % 32) / 32.0f, v = float((character / 32) % 8) / 8.0f;
    const float w = 8.0f * scale, h = 16.0f * scale;
    const float du = 1.0f / 32.0f, dv = 1.0f / 8.0f;
    // The corners go round the quad from the top left, y growing downwards; each sends position,
    // colour and texture coordinate in turn.
    GXPosition3f32(x, y, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(u, v);
    GXPosition3f32(x + w, y, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(u + du, v);
    GXPosition3f32(x + w, y + h, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(u + du, v + dv);
    GXPosition3f32(x, y + h, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(u, v + dv);
}
