#pragma once
// A font of the text display: its glyph page, its style, and the declaration,
// shader and material it draws with. Nothing in this program creates one;
// the class exists so that the display can own and free fonts.
class FontPage;
class FontStyle;
class Shader;
class ShaderMaterial;
class VertexDeclaration;

class Font {
public:
    // Takes one reference on page, shader and material and owns style and declaration.
    Font(FontPage* page, FontStyle* style, VertexDeclaration* declaration, Shader* shader, ShaderMaterial* material);
    // Deletes the declaration, releases shader and material, deletes the
    // style, releases the page.
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    FontPage* page;
    FontStyle* style;
    VertexDeclaration* declaration;
    Shader* shader;
    ShaderMaterial* material;
};
