/*
 * Turns the middleware's drawing calls into immediate-mode primitives. The Set, Apply and mask
 * calls only record state, in members or in the shared shader material, and RenderDirect and
 * RenderBitmapList use it at the next draw. Each draw prepares the target copy, pushes render
 * states and matrices, streams its vertices and then undoes what it pushed. A mask runs through
 * StartMask, any IncrementMask calls, EndMask, StartMasked and EndMasked, which share maskDepth,
 * so their order matters.
 */
#include "ui/CVeskRenderer.h"

#include <algorithm>
#include <cstring>

#include "base/math/ColorRGBA.h"
#include "base/math/Matrix4Util.h"
#include "base/memory/MemoryAllocation.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/device/ViewPort.h"
#include "engine/render/Constants.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "ui/CBackBufferDuplicator.h"
#include "ui/CVeskGradient.h"
#include "ui/CVeskShaderMaterial.h"
#include "ui/CVeskTexture.h"
#include "ui/ExtFunc.h"
#include "ui/VeskHeap.h"

namespace CVesk {

namespace {

// Bytes of one vertex per format: XY, XY UV, XY colour, XY UV colour.
constexpr unsigned kRendererVertexBytes[4] = {8, 16, 12, 20};

struct RendererBlendRow {
    u32 code;
    int source;
    int destination;
};
// Per blending mode 0-13: the blend code the material keeps, then the
// processor's factors (0 zero, 1 one, 2 destination colour, 4 source alpha,
// 5 inverse source alpha). Codes 0-7 draw over a copy of the target.
constexpr RendererBlendRow kRendererBlendTable[14] = {
    {8, 4, 5},  {0, 4, 5},  {13, 1, 1}, {11, 2, 0}, {12, 1, 1}, {1, 4, 5},  {2, 4, 5},
    {3, 4, 5},  {9, 4, 1},  {10, 4, 1}, {4, 4, 5},  {5, 4, 5},  {6, 4, 5},  {7, 4, 5},
};

// The movie's matrices are transposed: element 4i + j is row j, column i.
Matrix4 RendererEngineLayout(const vesk::Renderer::Matrix& m) {
    // A movie translation in x is element 12 (column 3, row 0) and lands in out.m[3].
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[4 * r + c] = m.m[4 * c + r];
    return out;
}

float RendererFloat(const unsigned char* p) {
    // Copied bytewise, because the vertex data comes in as plain bytes with no promise of float
    // alignment.
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

VertexDescription RendererDescription() {
    using Usage = AttributeDescription::Usage;
    // Both draw methods send position, colour and texture coordinate for each vertex in this
    // order. A change here needs the same change in both loops.
    VertexDescription d;
    d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    return d;
}

}  // namespace

void* CVeskRenderer::operator new(std::size_t size) {
    // The console asked for 4; the host's virtual-table pointer needs 8.
    constexpr std::uint32_t alignment = std::max<std::uint32_t>(4, alignof(CVeskRenderer));
    void* p = ExtFunc::VeskExternMemAlloc(std::uint32_t(size), alignment, nullptr, vesk::Engine::AllocInfo{});
    if (p == nullptr) MemoryAllocation::OutOfMemory(size, ExtFunc::VeskHeap::kHeapType);
    return p;
}

void CVeskRenderer::operator delete(void* p) { ExtFunc::VeskExternMemFree(p); }

// The duplicator is only borrowed: the destructor leaves it alone, so it must outlive the draws
// that use it.
CVeskRenderer::CVeskRenderer(CBackBufferDuplicator* duplicator)
    : shader(ShaderManager::Instance()->CreateShader("CVESK_VeskShader")),
      material(new CVeskShaderMaterial()),
      declaration(new VertexDeclaration(RendererDescription())),
      duplicator(duplicator) {}

CVeskRenderer::~CVeskRenderer() {
    // The declaration is owned outright, while material and shader are reference counted and only
    // give up this renderer's reference.
    delete declaration;
    material->RemoveReference();
    if (shader != nullptr) shader->RemoveReference();
}

int CVeskRenderer::BeginRendering(vesk::Player*) {
    // Texture use, mask matrix and depth state start afresh for each render. The current colour,
    // the blend factors and the material's transform carry over from earlier calls.
    textured = false;
    maskMatrix = Matrix4();
    colorWrites = 1;
    depthTest = 0;
    depthFunction = 7;
    return 0;
}

int CVeskRenderer::EndRendering() { return 0; }

void CVeskRenderer::PrepareDestinationCopy() {
    // Mode 0 has code 8 and needs no copy; mode 1 has code 0 and does. Clearing the pointer keeps
    // an earlier draw's copy from staying in the material.
    if (material->blendCode > 7) {
        material->destinationTexture = nullptr;
        return;
    }
    RenderDevice* device = RenderDevice::Instance();
    // The copy is taken while neither device nor target is rendering. Both are closed in one order
    // and reopened in the reverse one, and the viewport is bound again last.
    device->EndRender();
    if (renderTarget != nullptr) renderTarget->EndRender();
    const RenderView* view = RenderEngine::Instance()->GetCurrentView();
    const ViewPort* viewport = view != nullptr ? view->viewPort : nullptr;
    material->destinationTexture =
        duplicator != nullptr && renderTarget != nullptr ? duplicator->CopyTextureObj(renderTarget, viewport) : nullptr;
    if (renderTarget != nullptr) renderTarget->BeginRender();
    device->BeginRender();
    if (viewport != nullptr) viewport->Bind();
}

void CVeskRenderer::PushDrawStates(RenderStatesBuffer& states) {
    states.Set(RenderState::AlphaTest, 0);
    states.Set(RenderState::ColorWrite, colorWrites);
    states.Set(RenderState::DepthTest, depthTest);
    states.Set(RenderState::DepthFunc, depthFunction);
    states.Set(RenderState::BlendMode, 1);
    // Copy-based codes use source alpha and its inverse. The members are overwritten as well, so
    // the getters report the factors really drawn with.
    if (material->blendCode <= 7) {
        sourceBlend = 4;
        destinationBlend = 5;
    }
    states.Set(RenderState::BlendSrc, sourceBlend);
    states.Set(RenderState::BlendDst, destinationBlend);
}

void CVeskRenderer::ClampTexture() const {
    // The mode is set on the texture object itself, and nothing here puts an earlier one back
    // after the draw.
    TextureBase<TextureImpl>* texture = material->GetTexture();
    TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
    if (impl == nullptr) return;
    impl->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    impl->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
}

int CVeskRenderer::RenderDirect(const void* vertices, unsigned long count, VertexFormat format,
                                PrimitiveType primitive) {
    PrepareDestinationCopy();
    // The immediate count is 16-bit; an unknown format has no layout.
    if (vertices == nullptr || format < VERTEX_XY32 || format > VERTEX_XY32UV32C32 || count > 0xFFFF) return -1;
    material->color = Vector4(color.r, color.g, color.b, color.a);
    RenderStatesBuffer states;
    PushDrawStates(states);

    Matrix movieWorld;
    GetWorldMatrix(movieWorld);
    // The rightmost matrix acts first: the movie's transform, then the mask's shift in z, then the
    // view.
    const Matrix4 world = viewMatrix * maskMatrix * RendererEngineLayout(movieWorld);
    material->textured = textured;
    if (textured) ClampTexture();
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushWorldMatrix(world);
    engine->PushProjectionMatrix(projectionMatrix);

    const ::PrimitiveType type = primitive == kTriangleStrip ? PRIMITIVE_TRIANGLE_STRIP : PRIMITIVE_TRIANGLES;
    // Six vertices make 2 triangles as a list and 4 as a strip. Fewer than three make none, and
    // the subtraction is guarded so that it cannot wrap below zero.
    lastPrimitiveCount = primitive == kTriangleList ? unsigned(count / 3) : (count > 2 ? unsigned(count - 2) : 0);
    const bool hasUV = format == VERTEX_XY32UV32 || format == VERTEX_XY32UV32C32;
    const bool hasColor = format == VERTEX_XY32C32 || format == VERTEX_XY32UV32C32;
    if (!hasUV) {
        // Without coordinates of their own, textured vertices get them from their positions: the
        // shader runs the position through the texture matrix stored here.
        material->coordinatesFromPosition = textured;
        if (textured) {
            Matrix textureMatrix;
            GetTextureMatrix(textureMatrix);
            material->textureMatrix = RendererEngineLayout(textureMatrix);
        }
    } else {
        material->coordinatesFromPosition = false;
    }

    const float r = Constants::rasterizationOffset;
    const unsigned stride = kRendererVertexBytes[format];
    // Colour follows the position at byte 8, or the coordinates at byte 16. With both present the
    // stride is 20 and the colour fills bytes 16 to 19.
    const unsigned colorAt = hasUV ? 16 : 8;
    RenderImmediate::Begin(shader, material, declaration, type, unsigned(count), lastPrimitiveCount);
    // If the primitive did not open, no vertex may be sent, but the matrices and states pushed
    // above are still undone below.
    if (RenderImmediate::IsOpen()) {
        const auto* p = static_cast<const unsigned char*>(vertices);
        for (unsigned long i = 0; i < count; ++i, p += stride) {
            // Each vertex must send all three attributes, and the loop must run exactly as often
            // as the count given to Begin, or the graphics processor misreads the stream. That is
            // why missing colours go out as white and missing coordinates as zero.
            GXPosition3f32(RendererFloat(p) + r, RendererFloat(p + 4) + r, 1.0f);
            // Stored alpha, blue, green, red: sent in reverse.
            if (hasColor) {
                GXColor4u8(p[colorAt + 3], p[colorAt + 2], p[colorAt + 1], p[colorAt]);
            } else {
                GXColor4u8(255, 255, 255, 255);
            }
            if (hasUV) {
                GXTexCoord2f32(RendererFloat(p + 8), RendererFloat(p + 12));
            } else {
                GXTexCoord2f32(0.0f, 0.0f);
            }
        }
        RenderImmediate::End();
    }
    engine->PopProjectionMatrix();
    engine->PopWorldMatrix();
    states.Reset();
    return 0;
}

int CVeskRenderer::RenderBitmapList(const VertexXY32UV32C32* vertices, unsigned long count) {
    if (vertices == nullptr || count > 0xFFFF) return -1;
    PrepareDestinationCopy();
    RenderStatesBuffer states;
    PushDrawStates(states);
    if (textured) ClampTexture();
    material->coordinatesFromPosition = false;
    material->textured = true;
    // White leaves the vertex colours unchanged, so a colour from SetColor does not tint bitmaps.
    material->color = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    // Positions are in the movie's screen space already.
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushProjectionMatrix(projectionMatrix);

    const float r = Constants::rasterizationOffset;
    lastPrimitiveCount = unsigned(count / 3);
    RenderImmediate::Begin(shader, material, declaration, PRIMITIVE_TRIANGLES, unsigned(count), lastPrimitiveCount);
    if (RenderImmediate::IsOpen()) {
        for (unsigned long i = 0; i < count; ++i) {
            const VertexXY32UV32C32& v = vertices[i];
            // No world matrix is pushed here, so the mask's shift is applied to each vertex by
            // hand. With maskDepth at -0.5 the z of 1 becomes 0.5.
            const Vector3 p = maskMatrix * Vector3(v.x + r, v.y + r, 1.0f);
            GXPosition3f32(p.x, p.y, p.z);
            GXColor4u8(v.color.r, v.color.g, v.color.b, v.color.a);
            GXTexCoord2f32(v.u, v.v);
        }
        RenderImmediate::End();
    }
    engine->PopProjectionMatrix();
    states.Reset();
    return 0;
}

int CVeskRenderer::SetColor(const vesk::Color& c) {
    // Bytes become fractions, so 51 gives 0.2. RenderDirect copies the colour to the material at
    // each draw.
    color = Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    return 0;
}

int CVeskRenderer::ApplyTexture(vesk::Texture* texture, bool) {
    if (texture == nullptr) {
        material->SetTexture(nullptr);
        textured = false;
        return 0;
    }
    auto* veskTexture = dynamic_cast<CVeskTexture*>(texture);
    TextureBase<TextureImpl>* engineTexture = veskTexture != nullptr ? veskTexture->GetTexture() : nullptr;
    // The camera's picture is shown texel for texel.
    const bool camera = veskTexture != nullptr && veskTexture->IsCameraPicture();
    if (engineTexture != nullptr && engineTexture->GetImpl() != nullptr) {
        TextureImpl* impl = engineTexture->GetImpl();
        // The filter is written to the texture itself, so a texture in use elsewhere is affected
        // too.
        const TextureFilterType kind = camera ? TEXTURE_FILTER_POINT : TEXTURE_FILTER_LINEAR;
        impl->SetFilterType(TEXTURE_FILTER_MAG, kind);
        impl->SetFilterType(TEXTURE_FILTER_MIN, kind);
        impl->SetFilterType(TEXTURE_FILTER_MIP, TEXTURE_FILTER_NONE);
    }
    material->SetTexture(engineTexture);
    material->cameraPicture = camera;
    textured = true;
    return 0;
}

int CVeskRenderer::SetAddressingMode(AddressingMode u, AddressingMode v) {
    addressingU = u;
    addressingV = v;
    return 0;
}

int CVeskRenderer::SetPixelHandling(const vesk::ColorTransform& t, BlendingMode mode) {
    material->offsets = Vector4(t.addRed, t.addGreen, t.addBlue, t.addAlpha);
    material->multipliers = Vector4(t.mulRed, t.mulGreen, t.mulBlue, t.mulAlpha);
    if (mode < kNormal || mode > kErase) return -1;
    // Mode 3 picks code 11 with factors 2 and 0: source times destination colour, plus nothing,
    // which multiplies the two. The range check above also protects this index.
    const RendererBlendRow& row = kRendererBlendTable[mode];
    material->blendCode = row.code;
    sourceBlend = row.source;
    destinationBlend = row.destination;
    return 0;
}

int CVeskRenderer::ApplyGradient(vesk::Gradient* gradient) {
    auto* veskGradient = dynamic_cast<CVeskGradient*>(gradient);
    // Gradients use the same material slot as textures, so the later of ApplyGradient and
    // ApplyTexture decides what is drawn.
    material->SetTexture(veskGradient != nullptr ? veskGradient->GetTexture() : nullptr);
    material->cameraPicture = false;
    textured = gradient != nullptr;
    return 0;
}

int CVeskRenderer::StartMask() {
    // Depth is cleared to 1 first, so that no earlier mask's depths remain. Colour writes are then
    // off, and the shape leaves its mark in the depth buffer only.
    RenderDevice::Instance()->Clear(RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 0), 1.0f, 0);
    colorWrites = 0;
    depthTest = 1;
    depthFunction = 7;
    maskDepth = -0.5f;
    maskMatrix = Matrix4Util::CreateTranslation(Vector3(0.0f, 0.0f, maskDepth));
    return 0;
}

int CVeskRenderer::IncrementMask() {
    // Each step halves the shift: -0.5, -0.25, -0.125. Vertices sent at z 1 move from 0.5 to 0.75
    // and 0.875, so each nested shape gets a depth of its own.
    maskDepth *= 0.5f;
    depthFunction = 6;
    maskMatrix = Matrix4Util::CreateTranslation(Vector3(0.0f, 0.0f, maskDepth));
    return 0;
}

int CVeskRenderer::EndMask() {
    // From here on depths must be equal. The matrix is reset but maskDepth is kept, because
    // StartMasked needs it.
    depthFunction = 2;
    colorWrites = 1;
    maskMatrix = Matrix4();
    return 0;
}

int CVeskRenderer::StartMasked() {
    depthTest = 1;
    // Content gets the same shift as the last mask shape, so it passes the equal test only where
    // that shape was drawn.
    maskMatrix = Matrix4Util::CreateTranslation(Vector3(0.0f, 0.0f, maskDepth));
    return 0;
}

int CVeskRenderer::EndMasked() {
    // Turning the test off is enough to end masking; the depth function left behind has no effect
    // until the test is on again.
    depthTest = 0;
    maskMatrix = Matrix4();
    return 0;
}

bool CVeskRenderer::IsVertexFormatSupported(VertexFormat format) {
    // RenderDirect accepts the same range, which keeps its index into the vertex size table within
    // bounds.
    return format >= VERTEX_XY32 && format <= VERTEX_XY32UV32C32;
}

}  // namespace CVesk
