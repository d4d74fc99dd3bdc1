/*
 * Supplies the answers a renderer inherits for calls it does not override, and the two matrix
 * queries. ApplyTexture, ApplyGradient and SetPixelHandling accept the request that leaves nothing
 * to apply and refuse others with -1. The matrix queries read whichever movie m_private points to
 * at the time of the call, so their result changes as movies are attached and detached.
 */
#include "ui_middleware/Renderer.h"

#include <cmath>

#include "ui_middleware/RendererPrivate.h"

namespace vesk {

NullRenderer NullRenderer::ms_instance;

unsigned Renderer::VertexSize(VertexFormat format) {
    switch (format) {
        case VERTEX_XY32: return sizeof(VertexXY32);
        case VERTEX_XY32UV32: return sizeof(VertexXY32UV32);
        case VERTEX_XY32C32: return sizeof(VertexXY32C32);
        case VERTEX_XY32UV32C32: return sizeof(VertexXY32UV32C32);
    }
    return 0;
}

int Renderer::BeginRendering(Player*) { return 0; }
int Renderer::EndRendering() { return 0; }
void* Renderer::CreateVertexCache(unsigned long, VertexFormat, unsigned long&) { return nullptr; }
int Renderer::DeleteVertexCache(void*) { return -1; }
int Renderer::FeedVertexCache(void*, const void*, unsigned long, unsigned long, VertexFormat) { return -1; }
int Renderer::RenderVertexCache(void*, unsigned long, unsigned long, VertexFormat, PrimitiveType) { return -1; }

Renderer::VertexXY32UV32C32* Renderer::GetBitmapListBuffer(unsigned long& capacity) {
    // Set even though no buffer is returned: RendererPrivate::PrepareBuffer sizes its own
    // allocation from it, here 180 records of 20 bytes, or 3600 bytes.
    capacity = 180;
    return nullptr;
}

int Renderer::RenderBitmapList(const VertexXY32UV32C32*, unsigned long) { return -1; }
int Renderer::ApplyTexture(Texture* texture, bool) { return texture == nullptr ? 0 : -1; }
int Renderer::SetAddressingMode(AddressingMode, AddressingMode) { return -1; }

int Renderer::SetPixelHandling(const ColorTransform& t, BlendingMode mode) {
    // Rounding left by combined transforms still counts as identity: a multiplier of 1.000001
    // passes, 1.00001 does not. A NaN fails either comparison and is refused.
    auto zero = [](float v) { return std::fabs(v) <= 1e-6f; };
    auto one = [](float v) { return std::fabs(v - 1.0f) <= 2e-6f; };
    bool identity = zero(t.addRed) && zero(t.addGreen) && zero(t.addBlue) && zero(t.addAlpha) && one(t.mulRed) &&
                    one(t.mulGreen) && one(t.mulBlue) && one(t.mulAlpha);
    return identity && mode == kNormal ? 0 : -1;
}

int Renderer::ApplyGradient(Gradient* gradient) { return gradient == nullptr ? 0 : -1; }
int Renderer::StartMask() { return -1; }
int Renderer::IncrementMask() { return -1; }
int Renderer::EndMask() { return -1; }
int Renderer::StartMasked() { return -1; }
int Renderer::EndMasked() { return -1; }
bool Renderer::IsVertexFormatSupported(VertexFormat format) { return format == VERTEX_XY32UV32; }
unsigned Renderer::GetXYVertexFormatThreshold() { return 8; }

namespace {
// Element 4 i + j holds stack row j, column i.
void RendererTranspose(const MatrixStack::Matrix& in, Renderer::Matrix& out) {
    // The stack keeps translation in column 3, so in.m[0][3], in.m[1][3] and in.m[2][3] land in
    // elements 12, 13 and 14.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[4 * i + j] = in.m[j][i];
}
}  // namespace

void Renderer::GetWorldMatrix(Matrix& out) const {
    RendererTranspose(m_private != nullptr ? m_private->GetWorldStack().Top() : MatrixStack::Matrix::Identity(), out);
}

void Renderer::GetTextureMatrix(Matrix& out) const {
    RendererTranspose(m_private != nullptr ? m_private->GetTextureStack().Top() : MatrixStack::Matrix::Identity(),
                      out);
}

}  // namespace vesk
