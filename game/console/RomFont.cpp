/*
 * Draws and measures text with the console's ROM font. The constructor loads the font image, whose
 * header then supplies the cell size and line spacing, and creates two textures of one glyph cell
 * each. RenderText walks the text through Layout, unpacks each character into one of the two
 * textures in turn and draws it as a quad. CalcTextArea runs the same Layout with the same wrap
 * width but only asks for character widths.
 */
#include "game/console/RomFont.h"

#include <cstring>

#include "base/math/ColorRGBA.h"
#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/AttributeDescription.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/device/VertexDescription.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"

namespace {

constexpr unsigned kRomFontDiffuseSlot = 0;  // "DiffuseTexture"
constexpr unsigned kRomFontHeap = 1;         // "MEM2"

// Goes by the loaded font's own type; a null header counts as not Shift JIS.
bool RomFontIsShiftJis(const OSFontHeader* header) {
    return header != nullptr && header->fontType == OS_FONT_ENCODE_SJIS;
}

}  // namespace

RomFont::RomFont() {
    const bool sjis = OSGetFontEncode() == OS_FONT_ENCODE_SJIS;
    // The encoding decides both sizes: the font image that is kept and the scratch buffer used
    // while loading.
    const unsigned fontBytes = sjis ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI;
    const unsigned tempBytes = sjis ? OS_FONT_ROM_SIZE_SJIS : OS_FONT_ROM_SIZE_ANSI;
    unsigned char* temp = nullptr;
    {
        // The braces end the hint after these two buffers, so the textures and other objects below
        // are not placed by it.
        MemoryHint hint(kRomFontHeap, 0);
        unsigned char* image = new (MemoryAlignment{32}) unsigned char[fontBytes];
        std::memset(image, 0, fontBytes);
        fontData = reinterpret_cast<OSFontHeader*>(image);
        temp = new (MemoryAlignment{32}) unsigned char[tempBytes];
    }
    const BOOL loaded = OSLoadFont(fontData, temp);
    // The scratch buffer only serves the load, so it is freed before the result is checked.
    delete[] temp;
    if (!loaded) OSPanic("RomFont", __LINE__, "ROM font is available in boot ROM ver 0.8 or later.");

    TextureManager* textures = TextureManager::Instance();
    // Has to follow the load, since the cell size comes from the font header.
    textureA = textures->CreateTexture(fontData->cellWidth, fontData->cellHeight, TEXTURE_FORMAT_I4, 1);
    textureB = textures->CreateTexture(fontData->cellWidth, fontData->cellHeight, TEXTURE_FORMAT_I4, 1);
    currentTexture = textureA;

    using Usage = AttributeDescription::Usage;
    VertexDescription description;
    // Position, colour, texture coordinate: RenderText must send each vertex's values in this
    // order.
    description.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    description.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
    description.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    vertexDeclaration = new VertexDeclaration(description);
    material = new TextureColorShaderMaterial();
    material->MarkNeeded(kRomFontDiffuseSlot);
    shader = ShaderManager::Instance()->CreateShader("TextureColorShader");
}

RomFont::~RomFont() {
    delete vertexDeclaration;
    if (shader != nullptr) shader->RemoveReference();
    if (material != nullptr) material->RemoveReference();
    if (textureA != nullptr) textureA->RemoveReference();
    if (textureB != nullptr) textureB->RemoveReference();
    // Allocated as an unsigned char array, so it is deleted as one. currentTexture only points at
    // one of the two textures and gets no release of its own.
    delete[] reinterpret_cast<unsigned char*>(fontData);
}

void RomFont::CalcTextArea(const char* text, bool, unsigned int& width, unsigned int& height) const {
    const unsigned lines = Layout(text, wrapWidth, RomFontIsShiftJis(fontData), width,
                                  [](const Placement& at, const char*& next) {
                                      s32 advance = 0;
                                      next = OSGetFontWidth(at.character, &advance);
                                      // A negative advance would become a huge unsigned width, so
                                      // it counts as 0.
                                      return unsigned(advance > 0 ? advance : 0);
                                  });
    // Two lines with a leading of 24 give a height of 48.
    height = lines * fontData->leading;
}

void RomFont::RenderText(int x, int y, const char* text) {
    const unsigned cellWidth = fontData->cellWidth;
    const unsigned cellHeight = fontData->cellHeight;
    const unsigned leading = fontData->leading;
    const u32 rgba = ColorRGBA(color).value;
    RenderStatesBuffer states;
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    // GX reads an I4 texel into alpha as well as colour, so glyph edges come already scaled by
    // their coverage and the source factor is ONE. A texel of 0 leaves the picture behind it
    // unchanged.
    states.Set(RenderState::BlendSrc, s32(GX_BL_ONE));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    unsigned width = 0;
    Layout(text, wrapWidth, RomFontIsShiftJis(fontData), width, [&](const Placement& at, const char*& next) {
        currentTexture = currentTexture == textureA ? textureB : textureA;
        // The GPU may still sample this texture from the character before last.
        BroadwayHollywoodSync::Label label;
        BroadwayHollywoodSync::MarkLabel(label);
        // Waits for the GPU once per character, so the cost grows with the length of the text.
        BroadwayHollywoodSync::WaitForLabel(label);
        TextureImpl* impl = currentTexture->GetImpl();
        impl->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        // I4 packs two pixels into a byte, hence the half: a 24 x 24 cell takes 288 bytes.
        // Clearing keeps remains of the texture's previous glyph out of the new one.
        std::memset(impl->GetLockedData(), 0, cellWidth * cellHeight / 2);
        s32 advance = 0;
        next = OSGetFontTexel(at.character, impl->GetLockedData(), 0, s32(cellWidth / 4), &advance);
        impl->Unlock(0);
        // The texture cache may still hold this texture's glyph from two
        // characters ago: it would be drawn again instead of the new one.
        GXInvalidateTexAll();

        material->SetTexture(currentTexture, kRomFontDiffuseSlot);
        const float left = float(x + int(at.x));
        const float top = float(y + int(at.line * leading));
        // The quad spans the whole cell, not the advance. Neighbouring cells may overlap, which
        // the blending allows because empty texels draw nothing.
        const float right = left + float(cellWidth);
        const float bottom = top + float(cellHeight);
        const float z = float(depth);
        RenderImmediate::Begin(shader, material, vertexDeclaration, PRIMITIVE_QUADS, 4, 1);
        // Vertex data may only be sent inside an open primitive. If none was opened, the character
        // is not drawn but still takes up its width.
        if (RenderImmediate::IsOpen()) {
            GXPosition3f32(left, top, z);
            GXColor1u32(rgba);
            GXTexCoord2f32(0.0f, 0.0f);
            GXPosition3f32(right, top, z);
            GXColor1u32(rgba);
            GXTexCoord2f32(1.0f, 0.0f);
            GXPosition3f32(right, bottom, z);
            GXColor1u32(rgba);
            GXTexCoord2f32(1.0f, 1.0f);
            GXPosition3f32(left, bottom, z);
            GXColor1u32(rgba);
            GXTexCoord2f32(0.0f, 1.0f);
            RenderImmediate::End();
        }
        return unsigned(advance > 0 ? advance : 0);
    });
    material->ReleaseTexture(kRomFontDiffuseSlot);
    states.Reset();
}
