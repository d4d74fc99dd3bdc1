#pragma once
// The game's renderer of one panel's movie: the middleware's drawing calls
// become immediate-mode primitives of the engine, drawn with CVeskShader.
// Blending, depth and colour writes go through the render-state stack and
// are undone after every draw. Masks live in the depth buffer (the target
// has no stencil): the shape is drawn at the mask depth, the content then
// with an equal-depth test. Vertex caches are not supported; the port keeps
// the bitmap-list buffer (180 vertices).
#include <cstddef>

#include "base/math/Color.h"
#include "base/math/Matrix4.h"
#include "ui_middleware/Renderer.h"

class IRenderTarget;
class RenderStatesBuffer;
class Shader;
class VertexDeclaration;

namespace CVesk {

class CBackBufferDuplicator;
class CVeskShaderMaterial;

class CVeskRenderer : public vesk::Renderer {
public:
    // Allocated from the UI heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    explicit CVeskRenderer(CBackBufferDuplicator* duplicator);
    ~CVeskRenderer() override;
    CVeskRenderer(const CVeskRenderer&) = delete;
    CVeskRenderer& operator=(const CVeskRenderer&) = delete;

    int BeginRendering(vesk::Player* player) override;
    int EndRendering() override;
    int RenderDirect(const void* vertices, unsigned long count, VertexFormat format,
                     PrimitiveType primitive) override;
    // -1 for a null array.
    int RenderBitmapList(const VertexXY32UV32C32* vertices, unsigned long count) override;
    int SetColor(const vesk::Color& color) override;
    int ApplyTexture(vesk::Texture* texture, bool smooth) override;
    // Stored only: drawing always clamps.
    int SetAddressingMode(AddressingMode u, AddressingMode v) override;
    // -1 for a mode outside 0-13; the transform is stored even then.
    int SetPixelHandling(const vesk::ColorTransform& transform, BlendingMode mode) override;
    int ApplyGradient(vesk::Gradient* gradient) override;
    int StartMask() override;
    int IncrementMask() override;
    int EndMask() override;
    int StartMasked() override;
    int EndMasked() override;
    bool IsVertexFormatSupported(VertexFormat format) override;

    // State the draws use (tests and tools).
    const CVeskShaderMaterial* GetMaterial() const { return material; }
    bool IsTextured() const { return textured; }
    int GetColorWrites() const { return colorWrites; }
    int GetDepthTest() const { return depthTest; }
    int GetDepthFunction() const { return depthFunction; }
    int GetSourceBlend() const { return sourceBlend; }
    int GetDestinationBlend() const { return destinationBlend; }
    int GetAddressingU() const { return addressingU; }
    int GetAddressingV() const { return addressingV; }
    float GetMaskDepth() const { return maskDepth; }
    // Primitives of the last draw (direct or list).
    unsigned GetLastPrimitiveCount() const { return lastPrimitiveCount; }

    // Written by the panel before each render.
    Matrix4 projectionMatrix;
    Matrix4 viewMatrix;
    IRenderTarget* renderTarget = nullptr;

private:
    // Copy-based modes (blend codes 0-7) copy the target before each draw.
    void PrepareDestinationCopy();
    void PushDrawStates(RenderStatesBuffer& states);
    void ClampTexture() const;

    Shader* shader = nullptr;
    CVeskShaderMaterial* material = nullptr;
    VertexDeclaration* declaration = nullptr;
    bool textured = false;
    int colorWrites = 1;
    int depthTest = 0;
    int depthFunction = 6;
    // Normal's factors until the first SetPixelHandling.
    int sourceBlend = 4;
    int destinationBlend = 5;
    int addressingU = 1;
    int addressingV = 1;
    float maskDepth = 0.0f;
    Matrix4 maskMatrix;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    CBackBufferDuplicator* duplicator;
    unsigned lastPrimitiveCount = 0;
};

}  // namespace CVesk
