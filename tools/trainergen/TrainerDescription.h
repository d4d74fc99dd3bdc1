#pragma once
// Descriptions of a generated trainer for `halctool marrow build` (the XML of
// animation_format/writer/MarrowDescription.h): a humanoid skeleton of 19
// bones standing 1.9 metres tall along +y and facing +z, with optional extra
// bones chained above the head, four meshes ("body", "head", "Shoe_L",
// "Shoe_R") made of boxes each bound to one bone, and a waving animation.
// The demo disc's trainer, the tests' trainers and the benchmarks' come from
// here, so nothing of theirs comes from elsewhere.
#include <string>
#include <vector>

namespace trainergen {

struct Options {
    std::string name = "demo_trainer";  // the model's name; animation groups use it
    int extraBones = 0;                 // chained above the head ("extra_0", ...)
    int segments = 1;                   // quads along each side of a box face
    bool textured = true;               // diffuse textures body.png, head.png, shoe.png; specular.png
    float unit = 1.0f;                  // world units to the metre: every length and translation (not rotations)
};

std::vector<std::string> BoneNames(const Options& options);
// The skeleton and its model (no meshes).
std::string SkeletonXml(const Options& options);
// The skeleton, the four meshes with their materials and the model.
std::string BodyMeshXml(const Options& options);
// The skeleton, the model and one animation of `duration` seconds: the right
// arm waves (two swings), the chest turns a little; it loops without a jump.
std::string WaveXml(const Options& options, const std::string& animation, float duration);
// The number of vertices BodyMeshXml writes.
int VertexCount(const Options& options);

}  // namespace trainergen
