#pragma once
// One run of text in one font, height and colour, as glyph quads: two
// triangles of format 1 (x, y, u, v) per character, grouped by the glyph's
// font page so that each page's texture is bound once. Groups are ordered by
// page (missing glyphs first, under no texture), never by address, so equal
// texts give equal frames. The quads go into renderer vertex caches when the
// player allows them, else they stay in port memory for direct draws.
//
// At most the expected count of characters is drawn: the vertex data holds
// count x 6 vertices and later characters are dropped. A count whose data
// would pass a 32-bit size makes nothing.
#include <cstddef>
#include <cstdint>

#include "ui_middleware/Color.h"
#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/BaseSacVector.h"

struct PC_Object;

namespace vesk {

class FontDescriptor;
class PlayerPrivate;
class Renderer;
class Texture;

class TextBuffer {
public:
    struct CharacterInfo {
        std::uint16_t code = 0;
        std::int32_t x = 0;  // the glyph's origin, core units
        std::int32_t y = 0;
    };
    using CharacterArray = VeskGear::BaseSacVector<CharacterInfo>;

    // Allocates the vertex data and, when caches are on and the run is big
    // enough, ceil(n / maximum) renderer caches (n = count x 6).
    TextBuffer(Renderer* renderer, PlayerPrivate* state, const FontDescriptor* font, float scale,
               const Color& color, std::uint32_t count);
    // Deletes the caches (uncounting their bytes) and frees everything.
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Files the character under its glyph's page (a missing glyph under none).
    void FeedCharacter(std::uint16_t code, std::int32_t x, std::int32_t y);
    // Builds the quads, clipped to [left - 4, right + 4] when clip is set,
    // then moves them into the caches (if any) and frees the vertex data.
    void EndFeed(std::int32_t left, std::int32_t right, bool clip);
    // For every group: sets the core's render state (colour, texture), then
    // draws the group's vertices as a triangle list of format 1.
    void Render(PC_Object* handle) const;

    // What the buffer holds, for its owner and its checks.
    float GetScale() const { return m_scale; }
    const Color& GetColor() const { return m_color; }
    std::uint32_t GetCount() const { return m_count; }
    unsigned long GetGroupCount() const { return m_groups.Size(); }
    Texture* GetGroupTexture(unsigned long index) const { return m_groups[index].texture; }
    const CharacterArray& GetGroupCharacters(unsigned long index) const { return *m_groups[index].characters; }
    // Null before construction succeeded and after the quads went into caches.
    const float* GetVertexData() const { return m_vertices; }
    unsigned long GetCacheCount() const { return m_caches.Size(); }
    std::uint32_t GetCacheBytes() const { return m_cacheBytes; }
    std::uint32_t GetMaxVerticesPerCache() const { return m_maxPerCache; }
    // Vertices EndFeed built (count x 6 at most).
    std::uint32_t GetBuiltVertexCount() const { return m_built; }

private:
    struct Group {
        std::uint32_t key = 0;  // 0: missing glyphs; page + 1 otherwise
        Texture* texture = nullptr;
        CharacterArray* characters = nullptr;
        std::uint32_t built = 0;  // vertices EndFeed made for this group
    };

    Group* FindOrAddGroup(std::uint32_t key, Texture* texture);
    void FeedCaches();
    // Draws vertices [first, first + count) of the whole run.
    void DrawRange(std::uint32_t first, std::uint32_t count) const;
    void FreeVertices();

    Renderer* m_renderer;
    PlayerPrivate* m_state;
    const FontDescriptor* m_font;
    Color m_color;
    float m_scale;
    std::uint32_t m_count;
    float* m_vertices = nullptr;  // count x 6 vertices of 4 floats
    std::uint32_t m_capacity = 0;  // vertices the data holds
    VeskGear::BaseSacVector<Group> m_groups;
    VeskGear::BaseSacVector<void*> m_caches;
    std::uint32_t m_cacheBytes = 0;
    std::uint32_t m_maxPerCache = 0;
    std::uint32_t m_built = 0;
    bool m_inCaches = false;
};

}  // namespace vesk
