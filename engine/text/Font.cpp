/*
 * Ties the parts of a font to its lifetime: page, shader and material are counted, style and
 * declaration are deleted outright.
 */
#include "engine/text/Font.h"

#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"
#include "engine/text/FontPage.h"
#include "engine/text/FontStyle.h"

Font::Font(FontPage* page_, FontStyle* style_, VertexDeclaration* declaration_, Shader* shader_,
           ShaderMaterial* material_)
    : page(page_), style(style_), declaration(declaration_), shader(shader_), material(material_) {
    // The caller keeps its own references; each of the three may be null.
    if (page) page->AddReference();
    if (shader) shader->AddReference();
    if (material) material->AddReference();
}

Font::~Font() {
    // Needs the full type from its header, as does the style: deleting an incomplete type could
    // skip its destructor.
    delete declaration;
    if (shader) shader->RemoveReference();
    if (material) material->RemoveReference();
    delete style;
    if (page) page->RemoveReference();
}
