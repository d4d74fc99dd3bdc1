#pragma once
// Builds a file-info tree from an XML description, for `halctool marrow
// build` and the tests. Elements of the root "marrow" (numbers as
// space-separated lists; names refer to elements of the same description):
//   texture   name, file, width, height
//   material  name, texture (a texture's name); children: map (usage,
//             material), extended (name, value: a text member of the
//             material's extended data)
//   skeleton  name; children: bone (name, parent = a bone before it or none,
//             position, orientation x y z w, scale x y z): rest transforms
//   mesh      name, members = vertex members among Position Normal Tangent
//             Binormal (3 floats), BoneWeights (4 normalised bytes),
//             BoneIndices (4 bytes: bone binding slots), TextureCoordinates0
//             (2 floats); children: vertex (one attribute per member),
//             bind (bone, min, max), triangles (material = a slot of the
//             mesh's materials, indices), material (name)
//   model     name, skeleton, position, orientation; children: mesh (name)
//   animation name, duration, timestep; children: group (name, usually the
//             model's) with track (bone) children holding key (time,
//             position, orientation, scale) children. Keys of one part
//             become a linear curve; one key a constant; none the identity.
#include <memory>
#include <string>

#include "animation_format/writer/MarrowSampleTrees.h"

namespace marrow {

// Null, with a one-line reason, for a description that does not describe a tree.
std::unique_ptr<sample_tree> BuildTreeFromDescription(const std::string& Xml, std::string* Error);

}  // namespace marrow
