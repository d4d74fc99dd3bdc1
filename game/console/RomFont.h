#pragma once
// Text in the console's boot-ROM font, for the disc-error screen (the disc's
// own fonts may be unreadable then). Each glyph is rasterised on the CPU into
// one of two single-cell I4 textures and drawn as one quad; the GPU is waited
// for before a texture is rewritten, so a string costs one sync a character,
// and the texture cache is invalidated after it, so that no glyph is drawn
// from the cache's copy of the character before last.
#include "base/core/NonCopyable.h"
#include "base/math/Color.h"
#include "platform/os/OSFont.h"

class Shader;
class ShaderMaterial;
class TextureImpl;
class VertexDeclaration;
template <class Impl>
class TextureBase;

class RomFont : public NonCopyable {
public:
    // Loads the font (a failed load is the system panic) and makes the two
    // glyph textures, the material, the shader and the vertex declaration.
    RomFont();
    virtual ~RomFont();

    // The text as RenderText lays it out: the widest line in pixels, and the
    // number of lines times the line spacing. The flag is not used.
    void CalcTextArea(const char* text, bool unused, unsigned int& width, unsigned int& height) const;
    // Draws with the first line's top-left corner at (x, y) in the current
    // camera (the caller pushes a 2D camera over the back buffer).
    void RenderText(int x, int y, const char* text);

    // One character of a laid-out text: where it starts, relative to the
    // text's top-left corner.
    struct Placement {
        const char* character;
        unsigned int x;
        unsigned int line;
    };
    // The line layout shared by both: a line feed always breaks; past
    // wrapWidth a break opportunity breaks (any character in Shift-JIS, only
    // the space in ANSI); a breaking Shift-JIS character other than a space
    // opens the new line, else the breaking byte is dropped. place(p) is
    // called for every character drawn and returns its advance and sets the
    // next character. Returns the line count; width gets the widest line.
    template <class Place>
    static unsigned int Layout(const char* text, unsigned int wrapWidth, bool shiftJis, unsigned int& width,
                               Place&& place);

    const OSFontHeader* GetHeader() const { return fontData; }

    Color color = Color::WHITE;
    unsigned int wrapWidth = 500;  // the disc-error screen sets 400
    int depth = 0;                 // z of the glyph quads

private:
    OSFontHeader* fontData = nullptr;  // 32-byte aligned, "MEM2"
    TextureBase<TextureImpl>* currentTexture = nullptr;
    TextureBase<TextureImpl>* textureA = nullptr;
    TextureBase<TextureImpl>* textureB = nullptr;
    VertexDeclaration* vertexDeclaration = nullptr;
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
};

template <class Place>
unsigned int RomFont::Layout(const char* text, unsigned int wrapWidth, bool shiftJis, unsigned int& width,
                             Place&& place) {
    unsigned int w = 0;
    unsigned int lines = 1;
    width = 0;
    if (text == nullptr) return lines;
    const char* p = text;
    while (*p != '\0') {
        const char c = *p;
        const bool breaks = c == '\n' || ((shiftJis || c == ' ') && w > wrapWidth);
        if (breaks) {
            w = 0;
            ++lines;
            if (!shiftJis || c == '\n' || c == ' ') {
                ++p;
                continue;
            }
        }
        const char* next = p;
        const unsigned int advance = place(Placement{p, w, lines - 1}, next);
        // A character always moves the walk on, whatever the font says.
        p = next > p ? next : p + 1;
        w += advance;
        if (w > width) width = w;
    }
    return lines;
}
