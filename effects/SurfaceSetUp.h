#pragma once
// The set-up the lightmapped and character shaders share, given as tables:
// which material slots go to which units, how many coordinates come straight
// from the vertex sets, and the stage rows. PostRender unbinds exactly the
// slots PreRender bound (MaterialSlotBinding skips empty slots both ways).
#include "effects/SurfaceStage.h"
#include "engine/shaders/ShaderMaterial.h"

struct SurfaceSlotUnit {
    ShaderMaterial::TextureType slot;
    unsigned unit;
};

struct SurfaceSetUp {
    const SurfaceSlotUnit* binds;
    unsigned bindCount;
    unsigned coordSets;  // coordinates 0 .. n-1 are vertex sets 0 .. n-1
    const SurfaceStage* stages;
    unsigned stageCount;
};

class SurfaceSetUpTable {
public:
    static void Bind(const ShaderMaterial* material, const SurfaceSetUp& setUp);
    static void Unbind(const ShaderMaterial* material, const SurfaceSetUp& setUp);
    // Binds, programs the coordinates and stages, stage 0 direct, no indirect
    // stages; with `shadow` one more coordinate and stage darken everything
    // before them by the trainer's shadow (unit 7).
    static void PreRender(const ShaderMaterial* material, const SurfaceSetUp& setUp, bool shadow);

    // Whether a material of class M asks for the shadow stage; a material of
    // another class (a cast naming a foreign shader) does not.
    template <class M>
    static bool RendersShadows(const ShaderMaterial* material) {
        const M* own = dynamic_cast<const M*>(material);
        return own != nullptr && own->renderShadows;
    }
};
