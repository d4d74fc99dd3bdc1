#pragma once
// The dictionary's characters. The first definition of an id stands; the
// player frees each character once, releasing the host resource it holds.
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/SwfMemory.h"
#include "platform/swf/SwfTypes.h"

struct CDeviceSound;

namespace swf {

enum class CharacterKind : uint8_t { Shape, Bitmap, Sprite, EditText, Font, Sound, Gradient };

struct Character {
    Character(uint16_t i, CharacterKind k) : id(i), kind(k) {}
    virtual ~Character() = default;
    uint16_t id;
    CharacterKind kind;
    uint32_t movie = 0;  // the movie that defined it: 0 the main one, else a loaded one's number
};

enum : uint8_t {
    FillSolid = 0x00,
    FillBitmapRepeat = 0x40,
    FillBitmapClip = 0x41,
    FillBitmapRepeatHard = 0x42,
    FillBitmapClipHard = 0x43,
};

// One fill style of a shape with its triangles (a list, quarter pixels).
struct FillMesh {
    explicit FillMesh(void* context) : triangles(Allocator<FI_Vertex>(context)) {}
    uint8_t type = FillSolid;
    RGBA color;
    uint16_t bitmapId = 0;
    Matrix matrix;  // texel space to the shape's twips
    Vector<FI_Vertex> triangles;
};

struct ShapeCharacter : Character {
    ShapeCharacter(uint16_t i, void* context) : Character(i, CharacterKind::Shape), fills(Allocator<FillMesh>(context)) {}
    Rect bounds;
    Vector<FillMesh> fills;
};

struct BitmapCharacter : Character {
    explicit BitmapCharacter(uint16_t i) : Character(i, CharacterKind::Bitmap) {}
    uint16_t width = 0, height = 0;
    const char* name = nullptr;  // the texture's name, inside the movie (which outlives its characters)
    void* texture = nullptr;     // the middleware texture, null when it could not be had
    // A loaded image's pixels (rows of R, G, B, A bytes; owned), null for a
    // texture tag's bitmap. Drawing uses the texture.
    uint8_t* pixels = nullptr;
    bool textureBacked = false;
};

struct SpriteCharacter : Character {
    explicit SpriteCharacter(uint16_t i) : Character(i, CharacterKind::Sprite) {}
    uint16_t frameCount = 0;
    const uint8_t* tags = nullptr;  // the sprite's own tags inside the movie
    std::size_t size = 0;
    std::size_t fileOffset = 0;
};

struct EditTextCharacter : Character {
    EditTextCharacter(uint16_t i, void* context) : Character(i, CharacterKind::EditText), text(Allocator<char>(context)) {}
    Rect bounds;
    uint16_t flags = 0;
    uint16_t fontId = 0;
    uint16_t height = 0;  // twips
    RGBA color;
    uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justify
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    String text;      // UTF-8
    String variable;  // the variable it shows, or empty
};

struct FontCharacter : Character {
    FontCharacter(uint16_t i, void* context)
        : Character(i, CharacterKind::Font), codes(Allocator<uint16_t>(context)), byCode(Allocator<uint32_t>(context)),
          advances(Allocator<int16_t>(context)), displayName(Allocator<char>(context)) {}
    void* descriptor = nullptr;  // the middleware font descriptor
    Vector<uint16_t> codes;      // by glyph, in the font's order
    Vector<uint32_t> byCode;     // (code << 16 | glyph) sorted: every code's first glyph
    Vector<int16_t> advances;    // font units (1024 x 20 per em)
    String displayName;          // the name edit texts find it by (tag 251), or empty
    int32_t ascent = 0, descent = 0, leading = 0;
    bool bold = false, italic = false;
    // Builds byCode from codes: a text's glyphs are then found in log n each
    // (std::bad_alloc when the heap cannot give the index).
    void IndexCodes();
    // Glyph index of code (the first glyph of that code), or 0xFFFF when the
    // font has none. Without the index, a walk of the codes.
    uint16_t Glyph(uint16_t code) const;
};

struct SoundCharacter : Character {
    explicit SoundCharacter(uint16_t i) : Character(i, CharacterKind::Sound) {}
    CDeviceSound* device = nullptr;  // owned
};

struct GradientCharacter : Character {
    explicit GradientCharacter(uint16_t i) : Character(i, CharacterKind::Gradient) {}
    void* gradient = nullptr;
    FI_GradientDescriptor descriptor{};
};

}  // namespace swf
