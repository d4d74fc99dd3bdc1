/*
 * Carries the player core's drawing calls over to the movie's renderer. Each call that takes a
 * handle finds its movie afresh and does nothing, or answers a null or false result, when there is
 * none. Small textured rectangles are not drawn at once but collected in a bitmap list, so calls
 * that change texture, gradient, blending or addressing compare against the remembered draw state
 * and flush the list before they change it. Drawing is bracketed by SI_BeginRendering and
 * SI_EndRendering, while vertex caches, textures, gradients and texts go out as opaque pointers
 * that must come back through their matching delete call.
 */
#include "ui_middleware/SIRenderingFunctions.h"

#include <cassert>
#include <cstring>
#include <iterator>
#include <new>

#include "ui_middleware/Engine.h"
#include "ui_middleware/Factory.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/RendererPrivate.h"
#include "ui_middleware/SIHelper.h"
#include "ui_middleware/SharedGradient.h"
#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/Text.h"
#include "ui_middleware/TextBuffer.h"
#include "ui_middleware/Texture.h"

namespace vesk {

namespace {

using SIRCache = SIRenderingFunctions::VertexCache;

// The movie, its player state and its renderer state, all or none.
struct SIRContext {
    Movie* movie = nullptr;
    PlayerPrivate* state = nullptr;
    RendererPrivate* rp = nullptr;
    Renderer* renderer = nullptr;

    // The fields are assigned only after the handle, host, player state and renderer have all
    // proved non-null, so a test of movie alone tells whether the four pointers can be used.
    explicit SIRContext(PC_Object* handle) {
        Movie* m = handle != nullptr ? static_cast<Movie*>(handle->host) : nullptr;
        if (m == nullptr || m->GetState() == nullptr || m->GetState()->renderer == nullptr) return;
        movie = m;
        state = m->GetState();
        rp = &m->GetRendererPrivate();
        renderer = state->renderer;
    }
    explicit operator bool() const { return movie != nullptr; }
};

// Byte counters never go below 0.
void SIRUncount(std::uint32_t& counter, std::uint32_t bytes) {
    // Debug builds stop on a mismatch; with asserts off the counter is clamped, so 100 less 160
    // gives 0 and not a huge wrapped value that would keep the cleanup test true.
    assert(bytes <= counter && "vertex memory uncounted twice");
    counter = bytes > counter ? 0 : counter - bytes;
}

// Saturates at the top of 32 bits: the sum is formed in 64 bits first, so it cannot wrap to a
// small number and hide memory that is in use.
void SIRCount(std::uint32_t& counter, std::uint64_t bytes) {
    const std::uint64_t sum = std::uint64_t(counter) + bytes;
    counter = sum > UINT32_MAX ? UINT32_MAX : std::uint32_t(sum);
}

bool SIRHasTexCoords(std::uint32_t format) {
    return format == Renderer::VERTEX_XY32UV32 || format == Renderer::VERTEX_XY32UV32C32;
}

bool SIRHasColor(std::uint32_t format) {
    return format == Renderer::VERTEX_XY32C32 || format == Renderer::VERTEX_XY32UV32C32;
}

// Vertices the port memory holds.
std::uint32_t SIRCapacity(const SIRCache& cache) {
    // The division rounds down to whole vertices: 1600 bytes of a 16-byte layout hold 100. Without
    // port memory memoryBytes is 0, and so is the capacity.
    const unsigned size = Renderer::VertexSize(Renderer::VertexFormat(cache.format));
    return size == 0 ? 0 : cache.memoryBytes / size;
}

// Core vertices (x, y, and four colour bytes for formats with colour) into
// the port memory's layout; texture coordinates are left as they are.
void SIRCopyIn(const SIRCache& cache, const unsigned char* source, std::uint32_t count) {
    // The caller must have cut count to SIRCapacity, as nothing is checked here. Source and target
    // advance by different steps: core vertices are packed in 8 or 12 bytes, while the target also
    // has room for texture coordinates if its format has them.
    const unsigned size = Renderer::VertexSize(Renderer::VertexFormat(cache.format));
    const unsigned stride = SIRHasColor(cache.format) ? 12 : 8;
    auto* out = static_cast<unsigned char*>(cache.memory);
    for (std::uint32_t i = 0; i < count; ++i, source += stride, out += size) {
        std::memcpy(out, source, 8);
        // Colour sits in the last four bytes of a target vertex, behind the texture coordinates if
        // there are any, but directly after the position in the source.
        if (SIRHasColor(cache.format)) std::memcpy(out + size - 4, source + 8, 4);
    }
}

// The core's value is an index into the table, so the order of the entries matters: 6 gives kAdd.
// The table has 14 entries, and a negative value or one from 14 up gives kUnknownBlend.
Renderer::BlendingMode SIRBlend(FI_BlendingMode mode) {
    static constexpr Renderer::BlendingMode kMap[] = {
        Renderer::kNormal,  Renderer::kLayer,      Renderer::kMultiply, Renderer::kScreen, Renderer::kLighten,
        Renderer::kDarken,  Renderer::kAdd,        Renderer::kSubtract, Renderer::kDifference, Renderer::kInvert,
        Renderer::kAlpha,   Renderer::kErase,      Renderer::kOverlay,  Renderer::kHardLight,
    };
    const int index = int(mode);
    return index >= 0 && index < int(std::size(kMap)) ? kMap[index] : Renderer::kUnknownBlend;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs no more than an extra
// flush.
bool SIRSameTransform(const ColorTransform& a, const ColorTransform& b) {
    return std::memcmp(&a, &b, sizeof(ColorTransform)) == 0;
}

}  // namespace

// Opens a frame with one push on the world stack, which SI_EndRendering pops, so the two calls
// must come in pairs. The scale makes a core distance of 40 come out as 10 pixels.
void SIRenderingFunctions::SI_BeginRendering(PC_Object* handle) {
    SIRContext c(handle);
    if (!c) return;
    // Players without a renderer of their own share the null renderer, maybe
    // on other threads: it keeps no movie's state.
    if (c.renderer != &NullObject::GetInstance<Renderer>()) c.renderer->m_private = c.rp;
    c.rp->SetMatrixMode(0);
    MatrixStack& world = c.rp->GetWorldStack();
    world.Push();
    // Core coordinates are quarter pixels.
    world.Multiply(MatrixStack::Matrix::Translation(float(c.state->viewportX), float(c.state->viewportY), 0.0f));
    world.Multiply(MatrixStack::Matrix::Scale(0.25f, 0.25f, 1.0f));
    c.renderer->BeginRendering(c.state->owner);
}

void SIRenderingFunctions::SI_EndRendering(PC_Object* handle) {
    SIRContext c(handle);
    if (!c) return;
    // Quads still waiting must be drawn while the renderer is inside its frame and m_private still
    // points to this movie's state, so the flush comes before everything else.
    c.rp->FlushBitmapList(*c.renderer);
    c.renderer->EndRendering();
    // The core may have left another matrix mode selected; the pop names the world stack itself
    // and takes off the level pushed at the start of the frame.
    c.rp->SetMatrixMode(0);
    c.rp->GetWorldStack().Pop();
    if (c.renderer != &NullObject::GetInstance<Renderer>()) c.renderer->m_private = nullptr;
    c.rp->ResetBitmapListCapacity();
}

// Makes a cache record backed by a renderer cache, by port memory or by both, and returns it as
// the opaque handle for the feed, render and delete calls. The outputs are cleared first, so each
// failure path reports zero bytes and no storage.
void* SIRenderingFunctions::SI_CreateVertexCache(PC_Object* handle, uint32_t count, uint32_t& bytes, bool hasColor,
                                                 bool& xyOnly, bool& rendererCache, bool& memory) {
    bytes = 0;
    xyOnly = false;
    rendererCache = false;
    memory = false;
    SIRContext c(handle);
    if (!c || count == 0) return nullptr;
    Renderer& r = *c.renderer;
    // The position-only layout, with or without colour, is for large shapes: count must be above
    // the threshold, so a threshold of 100 still gives 100 vertices the layout with texture
    // coordinates and 101 the one without.
    const bool xy = r.IsVertexFormatSupported(Renderer::VERTEX_XY32) && r.GetXYVertexFormatThreshold() < count;
    const Renderer::VertexFormat format =
        xy ? (hasColor ? Renderer::VERTEX_XY32C32 : Renderer::VERTEX_XY32)
           : (hasColor ? Renderer::VERTEX_XY32UV32C32 : Renderer::VERTEX_XY32UV32);
    // Multiplied in 64 bits so that the size cannot wrap: 300,000,000 vertices of 16 bytes make
    // 4,800,000,000, which is over the 32-bit limit and is refused.
    const std::uint64_t total = std::uint64_t(count) * Renderer::VertexSize(format);
    if (total > UINT32_MAX) return nullptr;
    Player* player = c.state->owner;

    SIRCache record{nullptr, 0, nullptr, 0, false, std::uint32_t(format)};
    std::uint32_t reported = 0;
    // Enough vertices with caches enabled go to the renderer; smaller shapes stay in port memory
    // alone and are drawn directly or as bitmap quads.
    if (c.state->vertexCachesEnabled && count >= c.state->minVertexCountPerCache) {
        // Texture coordinates are computed on the CPU at draw time from the texture matrix, so a
        // format that has them needs a copy of the vertices here beside the renderer's cache.
        if (SIRHasTexCoords(format)) {
            record.memory = MemAllocStub::AllocAligned(total, 8, player, nullptr, 0);
            if (record.memory != nullptr) record.memoryBytes = std::uint32_t(total);
        }
        unsigned long rendererBytes = 0;
        record.rendererCache = r.CreateVertexCache(count, format, rendererBytes);
        if (record.rendererCache != nullptr) {
            record.rendererBytes = rendererBytes > UINT32_MAX ? UINT32_MAX : std::uint32_t(rendererBytes);
        }
        // Only the renderer's bytes are reported to the core for this kind; the copy in port
        // memory is counted in clientCacheBytes but is not part of the figure.
        reported = record.rendererBytes;
    } else {
        record.memory = MemAllocStub::AllocAligned(total, 8, player, nullptr, 0);
        if (record.memory != nullptr) record.memoryBytes = std::uint32_t(total);
        record.portOnly = true;
        reported = std::uint32_t(total);
    }
    // Either storage is enough to go on; only when both are absent is there nothing to keep.
    if (record.memory == nullptr && record.rendererCache == nullptr) return nullptr;

    void* block = MemAllocStub::AllocAligned(sizeof(SIRCache), 8, player, nullptr, 0);
    if (block == nullptr) {
        MemAllocStub::Free(record.memory);
        if (record.rendererCache != nullptr) r.DeleteVertexCache(record.rendererCache);
        return nullptr;
    }
    // Counting waits until nothing more can fail, so the early returns above have no counters to
    // put back.
    SIRCount(c.state->clientCacheBytes, record.memoryBytes);
    SIRCount(c.state->rendererCacheBytes, record.rendererBytes);
    bytes = reported;
    xyOnly = xy;
    rendererCache = record.rendererCache != nullptr;
    memory = record.memory != nullptr;
    return new (block) SIRCache(record);
}

// Frees the storage, then the record itself, so the handle is dead afterwards. The record was
// built by placement new in a MemAllocStub block and therefore needs an explicit destructor call
// and MemAllocStub's Free rather than delete.
void SIRenderingFunctions::SI_DeleteVertexCache(PC_Object* handle, void* cache) {
    SIRContext c(handle);
    if (!c || cache == nullptr) return;
    auto* record = static_cast<SIRCache*>(cache);
    if (record->memory != nullptr) {
        MemAllocStub::Free(record->memory);
        SIRUncount(c.state->clientCacheBytes, record->memoryBytes);
    }
    // The movie uncounts the renderer's bytes when it deletes the cache.
    if (!record->portOnly && record->rendererCache != nullptr) {
        c.movie->ReleaseClientVertexCache(record->rendererCache, record->rendererBytes);
    }
    record->~SIRCache();
    MemAllocStub::Free(record);
}

// Stores the core's vertices by one of three routes: port memory only, port memory and from there
// into the renderer's cache, or straight into the renderer's cache when the format has no texture
// coordinates and the core's packed layout can be passed as it is.
void SIRenderingFunctions::SI_FeedVertexCache(PC_Object* handle, void* cache, const FI_Vertex* vertices,
                                              uint32_t count, int) {
    SIRContext c(handle);
    if (!c || cache == nullptr || vertices == nullptr) return;
    auto* record = static_cast<SIRCache*>(cache);
    const auto* source = reinterpret_cast<const unsigned char*>(vertices);
    const auto format = Renderer::VertexFormat(record->format);
    // Limits copies into port memory to what was allocated: 120 vertices offered to a cache made
    // for 100 store the first 100.
    const std::uint32_t fits = count < SIRCapacity(*record) ? count : SIRCapacity(*record);
    if (record->portOnly) {
        if (record->memory != nullptr) SIRCopyIn(*record, source, fits);
        return;
    }
    if (record->rendererCache == nullptr) return;
    if (SIRHasTexCoords(format)) {
        if (record->memory == nullptr) return;
        SIRCopyIn(*record, source, fits);
        c.renderer->FeedVertexCache(record->rendererCache, record->memory, 0, fits, format);
    } else {
        c.renderer->FeedVertexCache(record->rendererCache, vertices, 0, count, format);
    }
}

// Draws a cache that SI_FeedVertexCache has filled. Texture coordinates are brought up to date
// first if asked for, then the shape is collected as a quad, drawn directly from port memory or
// drawn from the renderer's cache.
void SIRenderingFunctions::SI_RenderVertexCache(PC_Object* handle, void* cache, uint32_t count,
                                                FI_PrimitiveType primitive, int, bool textureCoordinates) {
    SIRContext c(handle);
    if (!c || cache == nullptr) return;
    auto* record = static_cast<SIRCache*>(cache);
    Renderer& r = *c.renderer;
    RendererPrivate& rp = *c.rp;
    const auto format = Renderer::VertexFormat(record->format);
    const auto type = primitive == FI_PRIMITIVE_TRIANGLES ? Renderer::kTriangleList : Renderer::kCorePrimitive;
    const std::uint32_t fits = count < SIRCapacity(*record) ? count : SIRCapacity(*record);

    // Remembers that port memory has changed, because a renderer cache fed earlier still holds the
    // old coordinates and must be fed again before it is drawn.
    bool rewritten = false;
    if (textureCoordinates && SIRHasTexCoords(format) && (rp.textureApplied || rp.gradientApplied) &&
        record->memory != nullptr) {
        // Coordinates are the vertex position put through the texture matrix. With a scale of 0.01
        // and an offset of 0.5 in the first row, and its other terms zero, x = 40 gives u = 0.9.
        // Positions are only read, so the same cache can be drawn again later under another
        // texture matrix.
        const MatrixStack::Matrix& t = rp.GetTextureStack().Top();
        const unsigned size = Renderer::VertexSize(format);
        auto* v = static_cast<unsigned char*>(record->memory);
        for (std::uint32_t i = 0; i < fits; ++i, v += size) {
            float xy[2];
            std::memcpy(xy, v, 8);
            const float uv[2] = {t.m[0][0] * xy[0] + t.m[0][1] * xy[1] + t.m[0][2] + t.m[0][3],
                                 t.m[1][0] * xy[0] + t.m[1][1] * xy[1] + t.m[1][2] + t.m[1][3]};
            std::memcpy(v + 8, uv, 8);
        }
        rewritten = true;
    }

    if (record->portOnly) {
        if (record->memory == nullptr) return;
        // One textured rectangle of the 16-byte layout becomes a bitmap quad.
        const bool quad = count == 6 && fits == 6 && format == Renderer::VERTEX_XY32UV32 && rp.textureApplied &&
                          c.state->bitmapListRendering && r.IsVertexFormatSupported(Renderer::VERTEX_XY32UV32C32);
        // Room is reserved before anything is appended; if the reservation fails the rectangle
        // falls through to the direct path below and is still drawn.
        if (quad && rp.Reserve(r, 6)) {
            const auto* in = static_cast<const Renderer::VertexXY32UV32*>(record->memory);
            const MatrixStack::Matrix& w = rp.GetWorldStack().Top();
            Renderer::VertexXY32UV32C32* out = rp.Append(6);
            // The second triangle is built from corners 2, 4 and 0, so input vertices 3 and 5 are
            // not read. This counts on the six vertices being two triangles that share the edge
            // from 0 to 2.
            static constexpr int kCorner[6] = {0, 1, 2, 2, 4, 0};
            for (int i = 0; i < 6; ++i) {
                const Renderer::VertexXY32UV32& p = in[kCorner[i]];
                // The world matrix and the colour are applied to each vertex now, not at the
                // flush, so rectangles with different positions and colours can share one list.
                out[i].x = w.m[0][0] * p.x + w.m[0][1] * p.y + w.m[0][3];
                out[i].y = w.m[1][0] * p.x + w.m[1][1] * p.y + w.m[1][3];
                out[i].u = p.u;
                out[i].v = p.v;
                out[i].color = rp.color;
            }
            // Nothing has reached the renderer yet; the rectangle appears at a later flush, which
            // is why calls that change shared draw state have to flush before they do so.
            return;
        }
        // Not a quad, or no bitmap-list buffer to put it in.
        rp.FlushBitmapList(r);
        r.RenderDirect(record->memory, fits, format, type);
        return;
    }
    if (rewritten && record->rendererCache != nullptr) {
        r.FeedVertexCache(record->rendererCache, record->memory, 0, fits, format);
    }
    // Flushing first keeps the drawing order: rectangles collected earlier must lie beneath this
    // shape.
    rp.FlushBitmapList(r);
    // Passes count and not fits, since a cache without texture coordinates has no port memory and
    // its fits would be 0.
    r.RenderVertexCache(record->rendererCache, 0, count, format, type);
}

// Tells the core which of the two memory budgets is exceeded. Usage exactly equal to a budget is
// not over it, and without a movie both answers are false.
void SIRenderingFunctions::SI_IsVertexCacheCleanupRequired(PC_Object* handle, bool& rendererOver, bool& memoryOver) {
    rendererOver = false;
    memoryOver = false;
    SIRContext c(handle);
    if (!c) return;
    rendererOver = c.state->rendererCacheBytes > c.state->rendererCacheBudget;
    memoryOver = c.state->clientCacheBytes > c.state->clientCacheBudget;
}

// No flush is needed here: collected quads already carry their own colour, and rp.color is what
// the next ones copy. Color takes alpha first and red last, the reverse of the arguments.
void SIRenderingFunctions::SI_SetColor(PC_Object* handle, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    SIRContext c(handle);
    if (!c) return;
    c.rp->color = Color{alpha, blue, green, red};
    c.renderer->SetColor(c.rp->color);
}

// Converts the core's integer colour transform to floats with two different scales: a multiplier
// of 256 is 1.0 and 128 is 0.5, while an added value of 255 is 1.0 and 51 is 0.2.
void SIRenderingFunctions::SI_SetPixelHandling(PC_Object* handle, const FI_ColorTransform& in, FI_BlendingMode mode) {
    SIRContext c(handle);
    if (!c) return;
    ColorTransform t;
    t.mulRed = float(in.rMul) / 256.0f;
    t.mulGreen = float(in.gMul) / 256.0f;
    t.mulBlue = float(in.bMul) / 256.0f;
    t.mulAlpha = float(in.aMul) / 256.0f;
    t.addRed = float(in.rAdd) / 255.0f;
    t.addGreen = float(in.gAdd) / 255.0f;
    t.addBlue = float(in.bAdd) / 255.0f;
    t.addAlpha = float(in.aAdd) / 255.0f;
    const Renderer::BlendingMode blend = SIRBlend(mode);
    RendererPrivate::DrawState& d = c.rp->drawState;
    // The comparison must come before the new values are stored, for quads in the list belong to
    // the old transform and blending. While known is false the remembered state is not relied on
    // and the list is flushed.
    if (!d.known || !SIRSameTransform(d.transform, t) || d.mode != blend) c.rp->FlushBitmapList(*c.renderer);
    d.transform = t;
    d.mode = blend;
    c.renderer->SetPixelHandling(t, blend);
}

// Like the other matrix calls below, this works on whichever stack SI_SetMatrixMode selected last,
// so the core must pop under the same mode it pushed in.
void SIRenderingFunctions::SI_PopMatrix(PC_Object* handle) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Pop();
}

void SIRenderingFunctions::SI_PushMatrix(PC_Object* handle) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Push();
}

void SIRenderingFunctions::SI_ScaleMatrix(PC_Object* handle, float x, float y, float z) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Multiply(MatrixStack::Matrix::Scale(x, y, z));
}

void SIRenderingFunctions::SI_TranslateMatrix(PC_Object* handle, float x, float y, float z) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Multiply(MatrixStack::Matrix::Translation(x, y, z));
}

// Replaces the top matrix, where SI_ScaleMatrix multiplies into it; levels saved by earlier pushes
// stay as they are.
void SIRenderingFunctions::SI_LoadScaleMatrix(PC_Object* handle, float x, float y, float z) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Load(MatrixStack::Matrix::Scale(x, y, z));
}

namespace {
// Places the six values so that x becomes a*x + cc*y + tx and y becomes b*x + d*y + ty. With a =
// 2, d = 3, tx = 5, ty = 7 and the others 0, the point (10, 10) goes to (25, 37). Note that b
// belongs to the second row and cc to the first.
MatrixStack::Matrix SIRAffine(float a, float b, float cc, float d, float tx, float ty) {
    MatrixStack::Matrix m = MatrixStack::Matrix::Identity();
    m.m[0][0] = a;
    m.m[0][1] = cc;
    m.m[0][3] = tx;
    m.m[1][0] = b;
    m.m[1][1] = d;
    m.m[1][3] = ty;
    return m;
}
}  // namespace

void SIRenderingFunctions::SI_LoadMatrixTransformation(PC_Object* handle, float a, float b, float cc, float d,
                                                       float tx, float ty) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Load(SIRAffine(a, b, cc, d, tx, ty));
}

void SIRenderingFunctions::SI_SetMatrixMode(PC_Object* handle, int mode) {
    SIRContext c(handle);
    if (c) c.rp->SetMatrixMode(mode);
}

void SIRenderingFunctions::SI_MultiplyMatrixTransformation(PC_Object* handle, float a, float b, float cc, float d,
                                                           float tx, float ty) {
    SIRContext c(handle);
    if (c) c.rp->GetCurrentStack().Multiply(SIRAffine(a, b, cc, d, tx, ty));
}

void SIRenderingFunctions::SI_DeleteSwfTexture(PC_Object*, void* texture) {
    const Factory* factory = Engine::GetFactory();
    if (factory != nullptr && texture != nullptr) factory->Delete(static_cast<Texture*>(texture));
}

// The texture comes from the engine's factory and must go back to it through SI_DeleteSwfTexture.
// A negative result from CreateForSwf means failure: the new texture is deleted at once and bytes
// stays 0.
void* SIRenderingFunctions::SI_CreateSwfTexture(PC_Object*, uint32_t width, uint32_t height, uint32_t& bytes) {
    bytes = 0;
    const Factory* factory = Engine::GetFactory();
    if (factory == nullptr) return nullptr;
    Texture* texture = factory->MakeTexture();
    if (texture == nullptr) return nullptr;
    unsigned long size = 0;
    if (texture->CreateForSwf(width, height, size) < 0) {
        factory->Delete(texture);
        return nullptr;
    }
    bytes = size > UINT32_MAX ? UINT32_MAX : std::uint32_t(size);
    return texture;
}

void SIRenderingFunctions::SI_ApplyTexture(PC_Object* handle, void* texture, bool smoothing, bool coreBitmap) {
    SIRContext c(handle);
    if (!c) return;
    // A core bitmap is the shared texture the core acquired; otherwise the
    // handle is the game's texture itself (text pages, movie textures).
    Texture* applied = static_cast<Texture*>(texture);
    if (coreBitmap) {
        // A void pointer may only be cast back to the type it was made from, here SharedResource,
        // and from there down to SharedTexture; a direct cast could give a wrong address if the
        // base does not lie at the start of the object.
        auto* shared = static_cast<SharedTexture*>(static_cast<SharedResource*>(texture));
        applied = shared != nullptr ? shared->GetTexture() : nullptr;
    }
    RendererPrivate::DrawState& d = c.rp->drawState;
    // A gradient in force also forces the flush, because texture and gradient replace each other
    // in the remembered state even when the texture itself is unchanged.
    if (!d.known || d.texture != applied || d.smoothing != smoothing || d.gradient != nullptr) {
        c.rp->FlushBitmapList(*c.renderer);
    }
    d.known = true;
    d.texture = applied;
    d.smoothing = smoothing;
    d.gradient = nullptr;
    // SI_RenderVertexCache reads this flag to decide whether coordinates need computing and
    // whether a rectangle may become a bitmap quad.
    c.rp->textureApplied = applied != nullptr;
    c.renderer->ApplyTexture(applied, smoothing);
}

void SIRenderingFunctions::SI_FillTexture(PC_Object*, void* texture, uint32_t a, uint32_t b, uint32_t c,
                                          FI_TextureFormat format, const void* data) {
    if (texture == nullptr) return;
    const int f = int(format);
    // Formats 0 to 2 pass unchanged and any other value becomes 3, so both -1 and 7 give 3.
    const auto mapped = Texture::ColorFormat(f >= 0 && f <= 2 ? f : 3);
    static_cast<Texture*>(texture)->FillForSwf(a, b, c, mapped, static_cast<const unsigned char*>(data));
}

void SIRenderingFunctions::SI_SetAddressingMode(PC_Object* handle, FI_AddressingMode u, FI_AddressingMode v) {
    SIRContext c(handle);
    if (!c) return;
    const Renderer::AddressingMode mu = SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(u);
    const Renderer::AddressingMode mv = SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(v);
    RendererPrivate::DrawState& d = c.rp->drawState;
    // Addressing has a known flag of its own, so the first setting flushes even if the remembered
    // modes happen to match. The converted modes are compared, so two core values that both map to
    // kAddress2 cause no flush.
    if (!d.addressingKnown || d.u != mu || d.v != mv) c.rp->FlushBitmapList(*c.renderer);
    d.addressingKnown = true;
    d.u = mu;
    d.v = mv;
    c.renderer->SetAddressingMode(mu, mv);
}

void SIRenderingFunctions::SI_FlushBitmapList(PC_Object* handle) {
    SIRContext c(handle);
    if (c) c.rp->FlushBitmapList(*c.renderer);
}

// Looks the gradient up by its converted description in the player's resource manager and hands
// the core a counted reference.
void* SIRenderingFunctions::SI_CreateGradient(PC_Object* handle, const FI_GradientDescriptor& descriptor,
                                              uint32_t& bytes, ScriptThread* clip) {
    bytes = 0;
    SIRContext c(handle);
    if (!c) return nullptr;
    GradientInfo info;
    SIHelper::ConvertFI_GradientDescriptorToVeskGradientInfo(descriptor, info);
    VeskGear::RefCountedPtr<SharedGradient> gradient =
        c.state->resourceManager.GetSharedResource<SharedGradient>(info, clip);
    if (gradient.GetPtr() == nullptr) return nullptr;
    // The local smart pointer gives up its reference on return, so without this extra one the
    // core's pointer could outlive the gradient.
    gradient->AddRef();  // the core's, given back through SI_DeleteGradient
    return gradient.GetPtr();
}

// Asks only for the movie, not for a renderer, so the core's reference can still be given back
// when no renderer is set.
void SIRenderingFunctions::SI_DeleteGradient(PC_Object* handle, void* gradient) {
    Movie* movie = handle != nullptr ? static_cast<Movie*>(handle->host) : nullptr;
    if (movie != nullptr && gradient != nullptr) movie->ReleaseGradient(static_cast<SharedGradient*>(gradient));
}

void SIRenderingFunctions::SI_ApplyGradient(PC_Object* handle, void* gradient) {
    SIRContext c(handle);
    if (!c) return;
    // The handle is cast straight to SharedGradient because SI_CreateGradient returned exactly
    // that pointer type, unlike texture and font handles, which go through SharedResource.
    Gradient* applied = gradient != nullptr ? static_cast<SharedGradient*>(gradient)->GetGradient() : nullptr;
    RendererPrivate::DrawState& d = c.rp->drawState;
    if (!d.known || d.gradient != applied || d.texture != nullptr) c.rp->FlushBitmapList(*c.renderer);
    d.known = true;
    d.gradient = applied;
    d.texture = nullptr;
    c.rp->gradientApplied = applied != nullptr;
    c.renderer->ApplyGradient(applied);
}

// Builds the text in a block from the owning player's memory; SI_DeleteText is its counterpart and
// must be the one to end it.
void* SIRenderingFunctions::SI_CreateText(PC_Object* handle) {
    SIRContext c(handle);
    if (!c) return nullptr;
    void* block = MemAllocStub::AllocAligned(sizeof(Text), 8, c.state->owner, nullptr, 0);
    return block != nullptr ? new (block) Text(c.state) : nullptr;
}

void* SIRenderingFunctions::SI_CreateTextBuffer(PC_Object* handle, void* text, void* font, uint16_t height,
                                                uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha,
                                                uint32_t count) {
    SIRContext c(handle);
    if (!c || text == nullptr || font == nullptr) return nullptr;
    // Font handles are the shared resources the core acquired.
    const auto* descriptor = static_cast<const FontDescriptor*>(static_cast<SharedResource*>(font));
    return static_cast<Text*>(text)->CreateBuffer(c.renderer, descriptor, height,
                                                  Color{alpha, blue, green, red}, count);
}

void SIRenderingFunctions::SI_FeedCharacter(PC_Object*, void* buffer, uint16_t character, int32_t x, int32_t y) {
    if (buffer != nullptr) static_cast<TextBuffer*>(buffer)->FeedCharacter(character, x, y);
}

void SIRenderingFunctions::SI_EndCharacterFeed(PC_Object*, void* buffer, int32_t left, int32_t right, bool clip) {
    if (buffer != nullptr) static_cast<TextBuffer*>(buffer)->EndFeed(left, right, clip);
}

void SIRenderingFunctions::SI_DrawText(PC_Object* handle, void* text) {
    SIRContext c(handle);
    if (!c) return;
    // Collected rectangles are drawn first so that the text lies on top of them; this happens even
    // when text is null.
    c.rp->FlushBitmapList(*c.renderer);
    if (text != nullptr) static_cast<Text*>(text)->Render(handle);
}

void SIRenderingFunctions::SI_DeleteText(PC_Object*, void* text) {
    if (text == nullptr) return;
    static_cast<Text*>(text)->~Text();
    MemAllocStub::Free(text);
}

void SIRenderingFunctions::SI_MaskDrawStart(PC_Object* handle) {
    SIRContext c(handle);
    if (!c) return;
    // Rectangles collected before the mask are ordinary drawing and must be out before StartMask,
    // or they would become part of the mask's shape.
    c.rp->FlushBitmapList(*c.renderer);
    c.renderer->StartMask();
}

// Quads already collected are drawn at the next flush, under the new state.
void SIRenderingFunctions::SI_MaskDrawIncrement(PC_Object* handle) {
    SIRContext c(handle);
    if (c) c.renderer->IncrementMask();
}

void SIRenderingFunctions::SI_MaskDrawEnd(PC_Object* handle) {
    SIRContext c(handle);
    if (!c) return;
    // Here the waiting rectangles belong to the mask, so they are drawn before it is closed.
    c.rp->FlushBitmapList(*c.renderer);
    c.renderer->EndMask();
}

void SIRenderingFunctions::SI_MaskedStart(PC_Object* handle) {
    SIRContext c(handle);
    if (c) c.renderer->StartMasked();
}

void SIRenderingFunctions::SI_MaskedEnd(PC_Object* handle) {
    SIRContext c(handle);
    if (!c) return;
    // Content drawn under the mask may still be in the list; flushing after EndMasked would draw
    // it unmasked.
    c.rp->FlushBitmapList(*c.renderer);
    c.renderer->EndMasked();
}

// Fills in the rendering rows and leaves the table's other rows untouched. The assignments use no
// casts, so a method whose signature drifts from its row fails to compile.
void SIRenderingFunctions::WriteRows(SI_CalloutTable& table) {
    table.SI_BeginRendering = &SIRenderingFunctions::SI_BeginRendering;
    table.SI_EndRendering = &SIRenderingFunctions::SI_EndRendering;
    table.SI_CreateVertexCache = &SIRenderingFunctions::SI_CreateVertexCache;
    table.SI_DeleteVertexCache = &SIRenderingFunctions::SI_DeleteVertexCache;
    table.SI_FeedVertexCache = &SIRenderingFunctions::SI_FeedVertexCache;
    table.SI_RenderVertexCache = &SIRenderingFunctions::SI_RenderVertexCache;
    table.SI_IsVertexCacheCleanupRequired = &SIRenderingFunctions::SI_IsVertexCacheCleanupRequired;
    table.SI_SetColor = &SIRenderingFunctions::SI_SetColor;
    table.SI_SetPixelHandling = &SIRenderingFunctions::SI_SetPixelHandling;
    table.SI_PopMatrix = &SIRenderingFunctions::SI_PopMatrix;
    table.SI_PushMatrix = &SIRenderingFunctions::SI_PushMatrix;
    table.SI_ScaleMatrix = &SIRenderingFunctions::SI_ScaleMatrix;
    table.SI_TranslateMatrix = &SIRenderingFunctions::SI_TranslateMatrix;
    table.SI_LoadScaleMatrix = &SIRenderingFunctions::SI_LoadScaleMatrix;
    table.SI_LoadMatrixTransformation = &SIRenderingFunctions::SI_LoadMatrixTransformation;
    table.SI_SetMatrixMode = &SIRenderingFunctions::SI_SetMatrixMode;
    table.SI_MultiplyMatrixTransformation = &SIRenderingFunctions::SI_MultiplyMatrixTransformation;
    table.SI_DeleteSwfTexture = &SIRenderingFunctions::SI_DeleteSwfTexture;
    table.SI_CreateSwfTexture = &SIRenderingFunctions::SI_CreateSwfTexture;
    table.SI_ApplyTexture = &SIRenderingFunctions::SI_ApplyTexture;
    table.SI_FillTexture = &SIRenderingFunctions::SI_FillTexture;
    table.SI_SetAddressingMode = &SIRenderingFunctions::SI_SetAddressingMode;
    table.SI_FlushBitmapList = &SIRenderingFunctions::SI_FlushBitmapList;
    table.SI_CreateGradient = &SIRenderingFunctions::SI_CreateGradient;
    table.SI_DeleteGradient = &SIRenderingFunctions::SI_DeleteGradient;
    table.SI_ApplyGradient = &SIRenderingFunctions::SI_ApplyGradient;
    table.SI_CreateText = &SIRenderingFunctions::SI_CreateText;
    table.SI_CreateTextBuffer = &SIRenderingFunctions::SI_CreateTextBuffer;
    table.SI_FeedCharacter = &SIRenderingFunctions::SI_FeedCharacter;
    table.SI_EndCharacterFeed = &SIRenderingFunctions::SI_EndCharacterFeed;
    table.SI_DrawText = &SIRenderingFunctions::SI_DrawText;
    table.SI_DeleteText = &SIRenderingFunctions::SI_DeleteText;
    table.SI_MaskDrawStart = &SIRenderingFunctions::SI_MaskDrawStart;
    table.SI_MaskDrawIncrement = &SIRenderingFunctions::SI_MaskDrawIncrement;
    table.SI_MaskDrawEnd = &SIRenderingFunctions::SI_MaskDrawEnd;
    table.SI_MaskedStart = &SIRenderingFunctions::SI_MaskedStart;
    table.SI_MaskedEnd = &SIRenderingFunctions::SI_MaskedEnd;
}

}  // namespace vesk
