#pragma once
// The set-up the skin and rim-light shaders share: the diffuse texture lit by
// a dynamic lightmap (units 3-6, bound by the trainer's pass) looked up with
// the view-space normal, plus a rim lightmap and the specular map scaled by
// the lightmap's alpha:
//   colour = diffuse x light + rim + specular x light.a,  alpha = diffuse.a
// The shaders differ in the lightmaps read and in which coordinates the
// stages take.
#include <array>

#include "effects/SurfaceSetUp.h"

struct CharacterMaps {
    GXTexCoordID diffuseCoord;   // vertex set 0
    GXTexCoordID lightCoord;     // the normal through texture matrix 0
    GXTexCoordID specularCoord;  // vertex set 0
    GXTexMapID light;            // unit 3 or 4
    GXTexMapID rim;              // unit 5 or 6
};

class CharacterSetUp {
public:
    static constexpr unsigned kStages = 4;

    static constexpr std::array<SurfaceStage, kStages> Stages(const CharacterMaps& m) {
        return {{
            // diffuse -> r0
            {m.diffuseCoord, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
             GX_CS_SCALE_1, GX_TEVREG0, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVREG0},
            // lightmap -> r1
            {m.lightCoord, m.light, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_CS_SCALE_1,
             GX_TEVREG1, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVREG1},
            // rim + r0 x r1
            {m.lightCoord, m.rim, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_C0, GX_CC_C1, GX_CC_TEXC}, GX_CS_SCALE_1,
             GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO}, GX_TEVPREV},
            // prev + specular x r1.a, alpha r0.a
            {m.specularCoord, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_A1, GX_CC_CPREV},
             GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0}, GX_TEVPREV},
        }};
    }

    // Binds slot 0 (diffuse) to unit 0 and slot 3 (specular) to unit 1, loads
    // the normal-to-lightmap matrix, makes coordinates 0 .. coords - 2 vertex
    // set 0 and the last the normal through texture matrix 0, programs the
    // stages with no colour channel, stage 0 direct, no indirect stages.
    static void PreRender(const ShaderMaterial* material, unsigned coords,
                          const std::array<SurfaceStage, kStages>& stages);
    static void PostRender(const ShaderMaterial* material);
};
