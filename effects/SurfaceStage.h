#pragma once
// One row of a surface shader's stage table: where the stage samples, what
// it combines (d + (1 - c) a + c b, added, clamped) and where it writes.
// Alpha is never scaled; the colour's scale is the row's (x2 for the light
// and decal maps, so that mid-grey leaves the surface unchanged).
#include "platform/gx/GXEnum.h"

struct SurfaceStage {
    GXTexCoordID coord;
    GXTexMapID map;
    GXChannelID channel;
    GXTevColorArg color[4];  // a, b, c, d
    GXTevScale scale;
    GXTevRegID colorOut;
    GXTevAlphaArg alpha[4];  // a, b, c, d
    GXTevRegID alphaOut;
};

class SurfaceStageTable {
public:
    // Programs stages first .. first + count - 1 from the rows; the number of
    // stages and the direct mode are the caller's.
    static void Apply(const SurfaceStage* rows, unsigned count, unsigned first = 0);
    // Coordinate `coord` is vertex coordinate set `set` through the identity.
    static void CoordFromSet(unsigned coord, unsigned set);
};

// Rows the lightmapped shaders share.
namespace surface_stage {
// Colour tex, alpha tex.a.
constexpr SurfaceStage Texture(GXTexCoordID coord, GXTexMapID map) {
    return {coord, map, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_CS_SCALE_1, GX_TEVPREV,
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVPREV};
}
// Colour prev x tex (x scale), alpha prev.a.
constexpr SurfaceStage Modulate(GXTexCoordID coord, GXTexMapID map, GXTevScale scale) {
    return {coord, map, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO}, scale, GX_TEVPREV,
            {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, GX_TEVPREV};
}
}  // namespace surface_stage
