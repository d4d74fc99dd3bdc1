#pragma once
// The set-up the game's surface shaders use until their own pipeline set-ups
// land: the material's slot 0 on unit 0, drawn as the engine's texture shader
// draws it. Binding skips an empty slot, and so does unbinding
// (MaterialSlotBinding), so PostRender undoes exactly what PreRender did.
#include "engine/shaders/ShaderMaterial.h"

class InterimShaderSetUp {
public:
    // Binds slot 0 to unit 0 (when present) and programs one texture stage.
    static void PreRender(const ShaderMaterial* material);
    // Unbinds slot 0 from unit 0 (when present).
    static void PostRender(const ShaderMaterial* material);
};
