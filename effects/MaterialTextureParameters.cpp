/*
 * Walks the parameter list once; a check made before the loop decides whether names are described,
 * while slots are marked even without a description.
 */
#include "effects/MaterialTextureParameters.h"

#include "engine/shaders/MaterialDescription.h"

void MaterialTextureParameters::Declare(ShaderMaterial* material, std::initializer_list<Parameter> parameters) {
    const bool describe = material->IsFirstOfClass() && material->GetDescription() != nullptr;
    for (const Parameter& parameter : parameters) {
        if (describe) material->GetDescription()->AddEntry(parameter.name, "TextureBase<TextureImpl> *");
        material->MarkNeeded(parameter.slot);
    }
}
