/*
 * Draws quads in immediate mode with one of two shared sets of shader, material and vertex
 * declaration, one for plain colour and one for texture with colour. Init creates both sets and
 * must come before drawing; Exit gives them back. A draw opens a batch, writes four corners and
 * closes it.
 */
#include "engine/render/Render3D.h"

#include "engine/device/RenderImmediate.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"

namespace {

using Usage = AttributeDescription::Usage;

// The order of the attributes must match the order in which the quad functions write them, because
// the vertex stream carries bare values without tags.
VertexDescription PositionColor(bool texture) {
    VertexDescription d;
    d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
    if (texture) d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    return d;
}

}  // namespace

void Render3D::Init() {
    colorDeclaration = new VertexDeclaration(PositionColor(false));
    textureDeclaration = new VertexDeclaration(PositionColor(true));
    colorMaterial = new ColorShaderMaterial();
    textureMaterial = new TextureColorShaderMaterial();
    colorShader = ShaderManager::Instance()->CreateShader("ColorShader");
    textureShader = ShaderManager::Instance()->CreateShader("TextureColorShader");
}

void Render3D::Exit() {
    // Shaders and materials are reference counted, so they are released, while the declarations
    // are deleted outright. Clearing the pointers afterwards lets Exit run twice and lets Init
    // start afresh.
    if (colorShader) colorShader->RemoveReference();
    if (textureShader) textureShader->RemoveReference();
    if (colorMaterial) colorMaterial->RemoveReference();
    if (textureMaterial) textureMaterial->RemoveReference();
    delete colorDeclaration;
    delete textureDeclaration;
    colorShader = textureShader = nullptr;
    colorMaterial = nullptr;
    textureMaterial = nullptr;
    colorDeclaration = textureDeclaration = nullptr;
}

void Render3D::InternalRenderQuad(const Vector3* positions, const unsigned int* colours) {
    RenderImmediate::Begin(colorShader, colorMaterial, colorDeclaration, PRIMITIVE_QUADS, 4, 1);
    // Vertex data may only be written inside an open batch, so the corners and End are skipped
    // when Begin did not open one.
    if (!RenderImmediate::IsOpen()) return;
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(positions[i].x, positions[i].y, positions[i].z);
        GXColor1u32(colours[i]);
    }
    RenderImmediate::End();
}

void Render3D::InternalRenderQuad(const Vector3* positions, const unsigned int* colours, const Vector2* texCoords,
                                  const TextureBase<TextureImpl>* texture) {
    if (texture == nullptr) return;
    // The material is shared by all textured quads, so the texture must be in place before Begin
    // is given the material.
    textureMaterial->SetTexture(const_cast<TextureBase<TextureImpl>*>(texture), 0);
    RenderImmediate::Begin(textureShader, textureMaterial, textureDeclaration, PRIMITIVE_QUADS, 4, 1);
    if (RenderImmediate::IsOpen()) {
        for (int i = 0; i < 4; ++i) {
            GXPosition3f32(positions[i].x, positions[i].y, positions[i].z);
            GXColor1u32(colours[i]);
            GXTexCoord2f32(texCoords[i].x, texCoords[i].y);
        }
        RenderImmediate::End();
    }
    // Runs even when the batch did not open, so the shared material does not hold on to the
    // texture after the call.
    textureMaterial->ReleaseTexture(0);
}
