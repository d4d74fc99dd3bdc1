#pragma once
// The game's drawing interface for one panel's movies. The base answers say
// "not done" (-1) for what a renderer must provide itself; vertex caches are
// not supported and the port owns the bitmap-list buffer. Slot order is part
// of the interface. While a movie is drawn the port attaches its
// RendererPrivate; the matrix queries read its stacks.
//
// Vertex records are read only by our own processor code (immediate
// vertices), so floats are in host order; colours are bytes A, B, G, R.
#include <cstdint>

#include "ui_middleware/Color.h"
#include "ui_middleware/ColorTransform.h"

namespace vesk {

class Gradient;
class Player;
class RendererPrivate;
class Texture;

class SIRenderingFunctions;

class Renderer {
public:
    // Transpose of the port's stack matrix: translation in 12, 13, 14.
    struct Matrix {
        float m[16];
    };
    enum VertexFormat : int { VERTEX_XY32 = 0, VERTEX_XY32UV32 = 1, VERTEX_XY32C32 = 2, VERTEX_XY32UV32C32 = 3 };
    enum PrimitiveType : int { kTriangleList = 0, kTriangleStrip = 1, kCorePrimitive = 2 };
    enum AddressingMode : int { kAddress0 = 0, kAddress1 = 1, kAddress2 = 2 };
    enum BlendingMode : int {
        kNormal = 0, kLayer, kDarken, kMultiply, kLighten, kScreen, kOverlay, kHardLight,
        kAdd, kSubtract, kDifference, kInvert, kAlpha, kErase, kUnknownBlend,
    };
    struct VertexXY32 {
        float x, y;
    };
    struct VertexXY32UV32 {
        float x, y, u, v;
    };
    struct VertexXY32C32 {
        float x, y;
        Color color;
    };
    // One bitmap-list record.
    struct VertexXY32UV32C32 {
        float x, y, u, v;
        Color color;
    };
    // Bytes per vertex of a format (0 for a value outside the four).
    static unsigned VertexSize(VertexFormat format);

    Renderer() = default;
    virtual ~Renderer() = default;
    virtual int BeginRendering(Player* player);
    virtual int EndRendering();
    virtual void* CreateVertexCache(unsigned long count, VertexFormat format, unsigned long& bytes);
    virtual int DeleteVertexCache(void* cache);
    virtual int FeedVertexCache(void* cache, const void* vertices, unsigned long first, unsigned long count,
                                VertexFormat format);
    virtual int RenderVertexCache(void* cache, unsigned long first, unsigned long count, VertexFormat format,
                                  PrimitiveType primitive);
    virtual int RenderDirect(const void* vertices, unsigned long count, VertexFormat format,
                             PrimitiveType primitive) = 0;
    // The capacity is 180 vertices; null: the port allocates the buffer.
    virtual VertexXY32UV32C32* GetBitmapListBuffer(unsigned long& capacity);
    virtual int RenderBitmapList(const VertexXY32UV32C32* vertices, unsigned long count);
    virtual int SetColor(const Color& color) = 0;
    virtual int ApplyTexture(Texture* texture, bool smooth);
    virtual int SetAddressingMode(AddressingMode u, AddressingMode v);
    // 0 only for the identity transform in mode 0.
    virtual int SetPixelHandling(const ColorTransform& transform, BlendingMode mode);
    virtual int ApplyGradient(Gradient* gradient);
    virtual int StartMask();
    virtual int IncrementMask();
    virtual int EndMask();
    virtual int StartMasked();
    virtual int EndMasked();
    virtual bool IsVertexFormatSupported(VertexFormat format);
    virtual unsigned GetXYVertexFormatThreshold();

    // Transposes of the attached movie's stack tops; the identity when no
    // movie is being drawn.
    void GetWorldMatrix(Matrix& out) const;
    void GetTextureMatrix(Matrix& out) const;

protected:
    RendererPrivate* m_private = nullptr;  // the movie being drawn; null outside rendering

private:
    friend class SIRenderingFunctions;  // attaches and detaches m_private
};

static_assert(sizeof(Renderer::Matrix) == 64);
static_assert(sizeof(Renderer::VertexXY32) == 8);
static_assert(sizeof(Renderer::VertexXY32UV32) == 16);
static_assert(sizeof(Renderer::VertexXY32C32) == 12);
static_assert(sizeof(Renderer::VertexXY32UV32C32) == 20);

// Draws nothing and answers 0; no vertex caches.
class NullRenderer : public Renderer {
public:
    void* CreateVertexCache(unsigned long, VertexFormat, unsigned long&) override { return nullptr; }
    int DeleteVertexCache(void*) override { return 0; }
    int FeedVertexCache(void*, const void*, unsigned long, unsigned long, VertexFormat) override { return 0; }
    int RenderVertexCache(void*, unsigned long, unsigned long, VertexFormat, PrimitiveType) override { return 0; }
    int RenderDirect(const void*, unsigned long, VertexFormat, PrimitiveType) override { return 0; }
    int SetColor(const Color&) override { return 0; }
    int ApplyTexture(Texture*, bool) override { return 0; }
    int SetAddressingMode(AddressingMode, AddressingMode) override { return 0; }
    int SetPixelHandling(const ColorTransform&, BlendingMode) override { return 0; }
    int ApplyGradient(Gradient*) override { return 0; }
    int StartMask() override { return 0; }
    int IncrementMask() override { return 0; }
    int EndMask() override { return 0; }
    int StartMasked() override { return 0; }
    int EndMasked() override { return 0; }
    static NullRenderer ms_instance;
};

}  // namespace vesk
