/*
 * Turns a run of characters into textured quads and draws them page by page. The constructor
 * reserves vertex memory and perhaps renderer caches, FeedCharacter sorts characters into groups
 * by font page, and EndFeed writes the quads group after group into one array. Render walks the
 * groups in that same order, so a running sum of their vertex counts is enough to find each one's
 * range. Feed all characters before EndFeed, and call EndFeed before Render, which otherwise has
 * nothing to draw.
 */
#include "ui_middleware/TextBuffer.h"

#include <cstdint>
#include <new>

#include "platform/swf/FI.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/Renderer.h"

namespace vesk {

namespace {

constexpr unsigned kTextFloatsPerVertex = 4;
constexpr unsigned kTextBytesPerVertex = kTextFloatsPerVertex * sizeof(float);

struct TextGlyphValues {
    float x = 0, y = 0, width = 0, height = 0;
    float uS = 0, vS = 0, uE = 0, vE = 0;
};

// A missing font or glyph gives all zeros, so the character still takes six vertices but its quad
// has no area.
TextGlyphValues TextGlyphOf(const FontDescriptor* font, std::uint16_t code) {
    TextGlyphValues v;
    const GlyphDescriptor* g = font != nullptr ? font->GetGlyph(code) : nullptr;
    if (g == nullptr) return v;
    v.x = g->x;
    v.y = g->y;
    v.width = g->width;
    v.height = g->height;
    v.uS = g->s0;
    v.vS = g->t0;
    v.uE = g->s1;
    v.vE = g->t1;
    return v;
}

// Returns the place for the next vertex, so calls can be chained along the array.
float* TextPutVertex(float* out, float x, float y, float u, float v) {
    out[0] = x;
    out[1] = y;
    out[2] = u;
    out[3] = v;
    return out + kTextFloatsPerVertex;
}

}  // namespace

TextBuffer::TextBuffer(Renderer* renderer, PlayerPrivate* state, const FontDescriptor* font, float scale,
                       const Color& color, std::uint32_t count)
    : m_renderer(renderer),
      m_state(state),
      m_font(font),
      m_color(color),
      m_scale(scale),
      m_count(count),
      m_groups(DefaultContainerInterface(state != nullptr ? state->owner : nullptr)),
      m_caches(DefaultContainerInterface(state != nullptr ? state->owner : nullptr)) {
    const std::size_t n = std::size_t(count) * 6;
    // The hook's size is 32 bits wide: a run it cannot carry makes nothing.
    if (n == 0 || n * kTextBytesPerVertex > UINT32_MAX || state == nullptr || renderer == nullptr) return;
    // Rounded down to whole triangles, so that none straddles two caches: 1000 becomes 999. A
    // limit below 3 becomes 0 and turns caches off for this run.
    m_maxPerCache = state->maxVertexCountPerCache / 3 * 3;
    if (state->vertexCachesEnabled && n >= state->minVertexCountPerCache && m_maxPerCache > 0) {
        // Rounds up, and the last cache takes the rest. With 500 characters n is 3000; at 999 per
        // cache that makes 4 caches of 999, 999, 999 and 3 vertices.
        const std::size_t caches = (n + m_maxPerCache - 1) / m_maxPerCache;
        for (std::size_t i = 0; i < caches; ++i) {
            const unsigned long vertices = i + 1 < caches ? m_maxPerCache : n - m_maxPerCache * (caches - 1);
            unsigned long bytes = 0;
            void* cache = renderer->CreateVertexCache(vertices, Renderer::VERTEX_XY32UV32, bytes);
            if (cache == nullptr) {
                // A run split between caches and port memory cannot be drawn
                // in order: without every cache the run is drawn directly.
                for (void* made : m_caches) renderer->DeleteVertexCache(made);
                m_caches.Clear();
                // Takes back what the earlier caches of this run added to the player's total, and
                // the zeroed count keeps the destructor from subtracting it again.
                state->rendererCacheBytes -= m_cacheBytes;
                m_cacheBytes = 0;
                break;
            }
            m_caches.PushBack(cache);
            m_cacheBytes += std::uint32_t(bytes);
            state->rendererCacheBytes += std::uint32_t(bytes);
        }
    }
    // Needed even when caches exist, because EndFeed builds the quads here before FeedCaches
    // passes them on. If the allocation fails, m_vertices stays null and EndFeed does nothing.
    m_vertices = static_cast<float*>(
        MemAllocStub::AllocAligned(n * kTextBytesPerVertex, 8, state->owner, nullptr, 0));
    if (m_vertices != nullptr) m_capacity = std::uint32_t(n);
}

TextBuffer::~TextBuffer() {
    if (m_renderer != nullptr) {
        for (void* cache : m_caches) m_renderer->DeleteVertexCache(cache);
    }
    if (m_state != nullptr) {
        // Subtracts no more than the total holds, so the unsigned counter cannot wrap below zero.
        m_state->rendererCacheBytes -= m_cacheBytes <= m_state->rendererCacheBytes ? m_cacheBytes
                                                                                    : m_state->rendererCacheBytes;
    }
    FreeVertices();
    const DefaultContainerInterface memory = m_groups.GetInterface();
    // A Group only points to its character array, which was built by placement new, so each array
    // must be destroyed here.
    for (Group& group : m_groups) memory.Destroy(group.characters);
}

void TextBuffer::FreeVertices() {
    MemAllocStub::Free(m_vertices);
    m_vertices = nullptr;
}

// Keeps m_groups sorted by rising key: with keys 0 and 2 present, key 1 goes in at index 1. The
// returned pointer looks into the vector, so another insert can make it stale. Null means the
// character array could not be allocated.
TextBuffer::Group* TextBuffer::FindOrAddGroup(std::uint32_t key, Texture* texture) {
    unsigned long at = 0;
    while (at < m_groups.Size() && m_groups[at].key < key) ++at;
    if (at < m_groups.Size() && m_groups[at].key == key) return &m_groups[at];
    const DefaultContainerInterface memory = m_groups.GetInterface();
    void* block = memory.Alloc(sizeof(CharacterArray));
    if (block == nullptr) return nullptr;
    Group group;
    group.key = key;
    group.texture = texture;
    group.characters = new (block) CharacterArray(memory);
    m_groups.Insert(at, group);
    return &m_groups[at];
}

void TextBuffer::FeedCharacter(std::uint16_t code, std::int32_t x, std::int32_t y) {
    const GlyphDescriptor* glyph = m_font != nullptr ? m_font->GetGlyph(code) : nullptr;
    // Page 0 becomes key 1, which leaves key 0 free for missing glyphs and sorts them first.
    const std::uint32_t key = glyph != nullptr ? glyph->page + 1u : 0u;
    Texture* texture = glyph != nullptr ? m_font->GetTexture(glyph->page) : nullptr;
    Group* group = FindOrAddGroup(key, texture);
    if (group == nullptr) return;
    CharacterInfo info;
    info.code = code;
    info.x = x;
    info.y = y;
    group->characters->PushBack(info);
}

void TextBuffer::EndFeed(std::int32_t left, std::int32_t right, bool clip) {
    if (m_vertices == nullptr) return;
    // Widened to 64 bits first, since subtracting 4 from the lowest 32-bit value would overflow.
    // The margin of 4 core units is one pixel.
    const float clipLeft = float(std::int64_t(left) - 4);
    const float clipRight = float(std::int64_t(right) + 4);
    float* out = m_vertices;
    std::uint32_t made = 0;
    for (Group& group : m_groups) {
        group.built = 0;
        for (const CharacterInfo& c : *group.characters) {
            // The room is shared in group order, so any surplus falls on the higher pages. The
            // break leaves only the inner loop; later groups still get their built count reset to
            // 0.
            if (m_capacity - made < 6) break;  // more characters than announced
            const TextGlyphValues g = TextGlyphOf(m_font, c.code);
            const float glyphWidth = g.width * m_scale;
            float x0 = g.x * m_scale + float(c.x);
            const float y0 = g.y * m_scale + float(c.y);
            float x1 = glyphWidth + x0;
            const float y1 = g.height * m_scale + y0;
            // Records how much each side loses, for the texture step below. A glyph wholly outside
            // collapses to zero width at the edge but still emits its six vertices.
            float leftCut = 0, rightCut = 0;
            if (clip) {
                if (x0 < clipLeft) {
                    leftCut = clipLeft - x0;
                    x0 = clipLeft;
                }
                if (x1 < clipLeft) x1 = clipLeft;
                if (x1 > clipRight) {
                    rightCut = x1 - clipRight;
                    x1 = clipRight;
                }
                if (x0 > clipRight) x0 = clipRight;
            }
            // A turned glyph (uE < uS) runs along v in its texture. Both cuts
            // use the uncut glyph's texture span per unit; a glyph of no
            // width has nothing to cut.
            const bool turned = g.uE < g.uS;
            float uS = g.uS, vS = g.vS, uE = g.uE, vE = g.vE;
            if (glyphWidth != 0) {
                // With a width of 40 and u from 0.2 to 0.6, one unit spans 0.01. Cutting 10 units
                // on the left moves the start to 0.3, so the visible part keeps its scale instead
                // of being squeezed.
                const float perUnit = turned ? (g.vE - g.vS) / glyphWidth : (g.uE - g.uS) / glyphWidth;
                float& start = turned ? vS : uS;
                float& end = turned ? vE : uE;
                start += leftCut * perUnit;
                end -= rightCut * perUnit;
            }
            // For a turned glyph, moving right on screen changes v and moving down changes u, so
            // the top right and bottom left corners swap their texture coordinates.
            const float trU = turned ? uS : uE, trV = turned ? vE : vS;
            const float blU = turned ? uE : uS, blV = turned ? vS : vE;
            // Top left, top right, bottom left, then top right, bottom right, bottom left: both
            // triangles wind the same way.
            out = TextPutVertex(out, x0, y0, uS, vS);
            out = TextPutVertex(out, x1, y0, trU, trV);
            out = TextPutVertex(out, x0, y1, blU, blV);
            out = TextPutVertex(out, x1, y0, trU, trV);
            out = TextPutVertex(out, x1, y1, uE, vE);
            out = TextPutVertex(out, x0, y1, blU, blV);
            made += 6;
            group.built += 6;
        }
    }
    m_built = made;
    if (!m_caches.Empty()) FeedCaches();
}

void TextBuffer::FeedCaches() {
    for (unsigned long i = 0; i < m_caches.Size(); ++i) {
        const std::uint32_t first = std::uint32_t(i) * m_maxPerCache;
        // Fewer characters than announced can leave the last caches unfed; DrawRange does not
        // reach them, as the group counts add up to m_built.
        if (first >= m_built) break;
        const std::uint32_t n = m_built - first < m_maxPerCache ? m_built - first : m_maxPerCache;
        m_renderer->FeedVertexCache(m_caches[i], m_vertices + std::size_t(first) * kTextFloatsPerVertex, 0, n,
                                    Renderer::VERTEX_XY32UV32);
    }
    // Only after every cache is fed, as the loop reads from this memory. With m_vertices null, a
    // second EndFeed returns at once.
    FreeVertices();
    m_inCaches = true;
}

// Splits a range at cache borders. With 999 per cache, 12 vertices from 996 are drawn as 3 from
// cache 0 at offset 996 and 9 from cache 1 at offset 0; each piece is whole triangles.
void TextBuffer::DrawRange(std::uint32_t first, std::uint32_t count) const {
    if (m_inCaches) {
        while (count > 0) {
            const std::uint32_t index = first / m_maxPerCache;
            const std::uint32_t offset = first % m_maxPerCache;
            const std::uint32_t room = m_maxPerCache - offset;
            const std::uint32_t n = count < room ? count : room;
            m_renderer->RenderVertexCache(m_caches[index], offset, n, Renderer::VERTEX_XY32UV32,
                                          Renderer::kTriangleList);
            first += n;
            count -= n;
        }
    } else if (m_vertices != nullptr) {
        m_renderer->RenderDirect(m_vertices + std::size_t(first) * kTextFloatsPerVertex, count,
                                 Renderer::VERTEX_XY32UV32, Renderer::kTriangleList);
    }
}

void TextBuffer::Render(PC_Object* handle) const {
    if (m_renderer == nullptr) return;
    std::uint32_t first = 0;
    for (const Group& group : m_groups) {
        FI_SetRenderStateColor(handle, m_color.r, m_color.g, m_color.b, m_color.a);
        FI_SetRenderStateTexture(handle, group.texture);
        FI_ApplyRenderState(handle);
        if (group.built > 0) DrawRange(first, group.built);
        // Must advance for each group in EndFeed's order, or later groups would draw with another
        // page's vertices.
        first += group.built;
    }
}

}  // namespace vesk
