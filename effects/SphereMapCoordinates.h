#pragma once
// The sphere-map coordinate of the metal and glass surfaces: the vertex normal
// turned into view space (the inverse transpose of view x world in the given
// texture matrix), normalised, then mapped by post-transform matrix 0 to
// (0.5 + 0.48 nx, 0.5 - 0.48 ny): the environment picture seen along the view.
#include "platform/gx/GXEnum.h"

class SphereMapCoordinates {
public:
    // Loads both matrices from the render engine's current view and world.
    static void LoadMatrices(u32 textureMatrixId);
    // Coordinate `coord` generated from the normal through those matrices.
    static void Generate(u32 coord, u32 textureMatrixId);
};
