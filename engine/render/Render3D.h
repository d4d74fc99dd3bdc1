#pragma once
// Coloured or textured quads in immediate mode, for overlays and screens.
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"

class ColorShaderMaterial;
class Shader;
class TextureColorShaderMaterial;
class TextureImpl;
class VertexDeclaration;
template <class Impl>
class TextureBase;

class Render3D {
public:
    static void Init();
    static void Exit();
    // Four corners in order, one 32-bit colour (R in the top byte) each.
    static void InternalRenderQuad(const Vector3* positions, const unsigned int* colours);
    // The texture sits in the material's diffuse slot for the one draw only.
    static void InternalRenderQuad(const Vector3* positions, const unsigned int* colours, const Vector2* texCoords,
                                   const TextureBase<TextureImpl>* texture);

private:
    static inline VertexDeclaration* colorDeclaration = nullptr;
    static inline VertexDeclaration* textureDeclaration = nullptr;
    static inline ColorShaderMaterial* colorMaterial = nullptr;
    static inline TextureColorShaderMaterial* textureMaterial = nullptr;
    static inline Shader* colorShader = nullptr;
    static inline Shader* textureShader = nullptr;
};
