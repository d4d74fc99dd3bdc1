#pragma once
// Helpers on Vector3 that build several vectors at once.
#include "base/math/Vector3.h"

class Vector3Util
{
public:
    // Given direction w (normalised in place unless wIsUnit), produces u and
    // v such that u, v, w are orthonormal.
    static void GenerateOrthonormalBasis(Vector3& u, Vector3& v, Vector3& w, bool wIsUnit);
};
