#pragma once
// The world points of an animated model as last drawn, for the boxes `scene`
// reports: each vertex through the model's and the mesh's placement (skinned
// meshes are deformed into the storage they are drawn from, rigid ones
// follow their bone through the mesh's matrix).
#include <vector>

#include "base/math/Vector3.h"

class AnimatedModel;

class SceneModelPoints {
public:
    // Appends nothing for a mesh without vertices. False when a mesh keeps
    // its positions in a form this does not read (no position attribute, or
    // one that is not three floats or more).
    static bool Collect(const AnimatedModel& model, std::vector<Vector3>& points);
};
