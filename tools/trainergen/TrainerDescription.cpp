/*
 * Generates the XML text from two built-in tables, one of bones and one of boxes, both scaled by
 * the unit option. The three document builders share the skeleton and model writers, so their bone
 * names and order agree for equal options. Geometry is written in model space, while the bind
 * boxes are moved into the space of their bone. Nothing is cached: the tables are built anew on
 * each call, and the vertex count is worked out from the same box table.
 */
#include "tools/trainergen/TrainerDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace trainergen {

namespace {

// The parent is an index into the same list and is smaller than the bone's own index; -1 marks the
// root.
struct Bone {
    std::string name;
    int parent;
    float x, y, z;  // offset from the parent
};

// The parents are plain positions, so inserting or moving a row means renumbering the rows that
// refer to later ones. Extra bones are appended for that reason, leaving the indices of the first
// 19 unchanged.
std::vector<Bone> Bones(const Options& o) {
    std::vector<Bone> bones = {
        {"hips", -1, 0.0f, 1.0f, 0.0f},       {"spine", 0, 0.0f, 0.15f, 0.0f},
        {"chest", 1, 0.0f, 0.2f, 0.0f},       {"neck", 2, 0.0f, 0.2f, 0.0f},
        {"head", 3, 0.0f, 0.1f, 0.0f},        {"shoulder_L", 2, 0.1f, 0.15f, 0.0f},
        {"upperarm_L", 5, 0.1f, 0.0f, 0.0f},  {"forearm_L", 6, 0.28f, 0.0f, 0.0f},
        {"hand_L", 7, 0.25f, 0.0f, 0.0f},     {"shoulder_R", 2, -0.1f, 0.15f, 0.0f},
        {"upperarm_R", 9, -0.1f, 0.0f, 0.0f}, {"forearm_R", 10, -0.28f, 0.0f, 0.0f},
        {"hand_R", 11, -0.25f, 0.0f, 0.0f},   {"thigh_L", 0, 0.1f, -0.05f, 0.0f},
        {"shin_L", 13, 0.0f, -0.42f, 0.0f},   {"foot_L", 14, 0.0f, -0.42f, 0.0f},
        {"thigh_R", 0, -0.1f, -0.05f, 0.0f},  {"shin_R", 16, 0.0f, -0.42f, 0.0f},
        {"foot_R", 17, 0.0f, -0.42f, 0.0f},
    };
    for (int i = 0; i < o.extraBones; ++i) {
        // The first extra bone hangs on index 4, the head, and each later one on the bone added
        // just before it: extra_1 gets parent 19, which is extra_0.
        const int parent = i == 0 ? 4 : int(bones.size()) - 1;
        bones.push_back({"extra_" + std::to_string(i), parent, 0.0f, 0.01f, 0.0f});
    }
    // Scaling comes after the extra bones are added, so their 0.01 offsets are scaled too.
    for (Bone& b : bones) {
        b.x *= o.unit;
        b.y *= o.unit;
        b.z *= o.unit;
    }
    return bones;
}

// The -1 for an unknown name also ends the walk up the parents in BodyMeshXml, which would then
// leave the origin at zero.
int BoneIndex(const std::vector<Bone>& bones, const std::string& name) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) return int(i);
    }
    return -1;
}

// Six significant digits. Values below 1e-7 in size become plain 0, which removes rounding residue
// and the text "-0".
std::string F(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(std::fabs(v) < 1e-7f ? 0.0f : v));
    return text;
}

void WriteSkeleton(std::ostringstream& out, const Options& o) {
    out << "  <skeleton name=\"" << o.name << "\">\n";
    const std::vector<Bone> bones = Bones(o);
    for (const Bone& b : bones) {
        out << "    <bone name=\"" << b.name << "\"";
        if (b.parent >= 0) out << " parent=\"" << bones[size_t(b.parent)].name << "\"";
        out << " position=\"" << F(b.x) << " " << F(b.y) << " " << F(b.z) << "\"/>\n";
    }
    out << "  </skeleton>\n";
}

// The first corner holds the smaller value on each axis. WriteBox relies on this: swapped corners
// on one axis would turn the triangles inside out against their normals.
struct Box {
    const char* bone;
    float x0, y0, z0, x1, y1, z1;  // model space, rest pose
};

struct MeshDef {
    const char* name;
    const char* material;
    std::vector<Box> boxes;
};

// The boxes are placed to fit the joints that Bones yields, so both tables have to change
// together: the left thigh joint lies at y = 1.0 - 0.05 = 0.95, the top of its box. Shoulders and
// extra bones have no box.
std::vector<MeshDef> Meshes(float unit) {
    std::vector<MeshDef> meshes;
    MeshDef body{"body", "Skn_body", {}};
    body.boxes = {
        {"hips", -0.15f, 0.9f, -0.1f, 0.15f, 1.1f, 0.1f},
        {"spine", -0.14f, 1.1f, -0.09f, 0.14f, 1.32f, 0.09f},
        {"chest", -0.18f, 1.32f, -0.11f, 0.18f, 1.56f, 0.11f},
        {"neck", -0.05f, 1.56f, -0.05f, 0.05f, 1.66f, 0.05f},
        {"upperarm_L", 0.18f, 1.45f, -0.045f, 0.48f, 1.54f, 0.045f},
        {"forearm_L", 0.48f, 1.46f, -0.04f, 0.73f, 1.53f, 0.04f},
        {"hand_L", 0.73f, 1.46f, -0.03f, 0.83f, 1.53f, 0.03f},
        {"upperarm_R", -0.48f, 1.45f, -0.045f, -0.18f, 1.54f, 0.045f},
        {"forearm_R", -0.73f, 1.46f, -0.04f, -0.48f, 1.53f, 0.04f},
        {"hand_R", -0.83f, 1.46f, -0.03f, -0.73f, 1.53f, 0.03f},
        {"thigh_L", 0.03f, 0.53f, -0.07f, 0.17f, 0.95f, 0.07f},
        {"shin_L", 0.04f, 0.11f, -0.06f, 0.16f, 0.53f, 0.06f},
        {"thigh_R", -0.17f, 0.53f, -0.07f, -0.03f, 0.95f, 0.07f},
        {"shin_R", -0.16f, 0.11f, -0.06f, -0.04f, 0.53f, 0.06f},
    };
    meshes.push_back(body);
    meshes.push_back({"head", "Skn_head", {{"head", -0.1f, 1.66f, -0.1f, 0.1f, 1.92f, 0.12f}}});
    meshes.push_back({"Shoe_L", "Rml_shoes", {{"foot_L", 0.04f, 0.0f, -0.06f, 0.16f, 0.11f, 0.16f}}});
    meshes.push_back({"Shoe_R", "Rml_shoes", {{"foot_R", -0.16f, 0.0f, -0.06f, -0.04f, 0.11f, 0.16f}}});
    for (MeshDef& m : meshes) {
        for (Box& b : m.boxes) {
            // The pointers reach into the box itself, so all six coordinates are scaled in place.
            for (float* v : {&b.x0, &b.y0, &b.z0, &b.x1, &b.y1, &b.z1}) *v *= unit;
        }
    }
    return meshes;
}

// One face of a box: origin corner, two edge vectors, the normal.
struct Face {
    // A point on the face is o + a * u + c * v with a and c from 0 to 1. The edges are ordered so
    // that u x v points along n, out of the box; a new face must keep this, as the triangle order
    // follows from it.
    float o[3], u[3], v[3], n[3];
};

// Appends one box to two streams at once. The counter next runs on across the boxes of a mesh, so
// the indices are mesh-wide. Slot is the position in the mesh's own bind list, not the bone's
// index in the skeleton.
void WriteBox(std::ostringstream& vertices, std::ostringstream& indices, int& next, int slot, const Box& b,
              int segments) {
    const float dx = b.x1 - b.x0, dy = b.y1 - b.y0, dz = b.z1 - b.z0;
    const Face faces[6] = {
        {{b.x0, b.y0, b.z1}, {dx, 0, 0}, {0, dy, 0}, {0, 0, 1}},    // front (+z)
        {{b.x1, b.y0, b.z0}, {-dx, 0, 0}, {0, dy, 0}, {0, 0, -1}},  // back
        {{b.x1, b.y0, b.z1}, {0, 0, -dz}, {0, dy, 0}, {1, 0, 0}},   // +x
        {{b.x0, b.y0, b.z0}, {0, 0, dz}, {0, dy, 0}, {-1, 0, 0}},   // -x
        {{b.x0, b.y1, b.z1}, {dx, 0, 0}, {0, 0, -dz}, {0, 1, 0}},   // top
        {{b.x0, b.y0, b.z0}, {dx, 0, 0}, {0, 0, dz}, {0, -1, 0}},   // bottom
    };
    const int s = segments < 1 ? 1 : segments;
    for (const Face& f : faces) {
        // Each face has its own (s + 1) * (s + 1) vertices. Corners are not shared between faces
        // because their normals differ, which keeps the edges hard.
        const int first = next;
        for (int j = 0; j <= s; ++j) {
            for (int i = 0; i <= s; ++i) {
                const float a = float(i) / float(s), c = float(j) / float(s);
                vertices << "    <vertex Position=\"" << F(f.o[0] + a * f.u[0] + c * f.v[0]) << " "
                         << F(f.o[1] + a * f.u[1] + c * f.v[1]) << " " << F(f.o[2] + a * f.u[2] + c * f.v[2])
                         << "\" Normal=\"" << F(f.n[0]) << " " << F(f.n[1]) << " " << F(f.n[2])
                         << "\" BoneWeights=\"255 0 0 0\" BoneIndices=\"" << slot << " 0 0 0\" TextureCoordinates0=\""
                         << F(a) << " " << F(1.0f - c) << "\"/>\n";
                ++next;
            }
        }
        for (int j = 0; j < s; ++j) {
            for (int i = 0; i < s; ++i) {
                // With s = 1 the first face has p = 0, q = 1, r = 2 and t = 3, giving the
                // triangles 0 1 3 and 0 3 2. Both run counterclockwise seen from outside.
                const int p = first + j * (s + 1) + i;
                const int q = p + 1, r = p + s + 1, t = r + 1;
                indices << p << " " << q << " " << t << " " << p << " " << t << " " << r << " ";
            }
        }
    }
}

// Model and skeleton carry the same name, the one WriteSkeleton gives. The mesh names come from
// the table that BodyMeshXml writes out, so the references match.
void WriteModel(std::ostringstream& out, const Options& o, bool withMeshes) {
    out << "  <model name=\"" << o.name << "\" skeleton=\"" << o.name << "\">";
    if (withMeshes) {
        for (const MeshDef& m : Meshes(o.unit)) out << "<mesh name=\"" << m.name << "\"/>";
    }
    out << "</model>\n";
}

}  // namespace

// The names come in bone index order, with any extra bones last.
std::vector<std::string> BoneNames(const Options& options) {
    std::vector<std::string> names;
    for (const Bone& b : Bones(options)) names.push_back(b.name);
    return names;
}

std::string SkeletonXml(const Options& options) {
    std::ostringstream out;
    out << "<marrow>\n";
    WriteSkeleton(out, options);
    WriteModel(out, options, false);
    out << "</marrow>\n";
    return out.str();
}

std::string BodyMeshXml(const Options& options) {
    std::ostringstream out;
    out << "<marrow>\n";
    // One specular texture serves all three materials. Without textures the materials are still
    // written, only empty, so that the names used by the meshes exist.
    if (options.textured) {
        for (const char* t : {"body", "head", "shoe", "specular"}) {
            out << "  <texture name=\"" << t << "\" file=\"" << t << ".png\" width=\"64\" height=\"64\"/>\n";
        }
        out << "  <material name=\"SpecularTexture\" texture=\"specular\"/>\n";
    }
    // The prefixes choose the game's character shaders (skin, rim light).
    const char* const materials[3][2] = {{"Skn_body", "body"}, {"Skn_head", "head"}, {"Rml_shoes", "shoe"}};
    for (const auto& m : materials) {
        if (options.textured) {
            out << "  <material name=\"" << m[0] << "Texture\" texture=\"" << m[1] << "\"/>\n";
            out << "  <material name=\"" << m[0] << "\"><map usage=\"Diffuse Color\" material=\"" << m[0]
                << "Texture\"/><map usage=\"specularmap\" material=\"SpecularTexture\"/></material>\n";
        } else {
            out << "  <material name=\"" << m[0] << "\"/>\n";
        }
    }
    WriteSkeleton(out, options);
    for (const MeshDef& m : Meshes(options.unit)) {
        std::ostringstream vertices, indices;
        // The bones this mesh uses, in order of first use. The position here is written as the
        // bone index of the vertices, so the bind elements below must come out in the same order.
        std::vector<std::string> bound;
        // Restarts for each mesh, as the indices count within one mesh.
        int next = 0;
        for (const Box& b : m.boxes) {
            int slot = -1;
            // A second box on the same bone would reuse its slot instead of adding another bind.
            for (size_t k = 0; k < bound.size(); ++k) {
                if (bound[k] == b.bone) slot = int(k);
            }
            if (slot < 0) {
                slot = int(bound.size());
                bound.push_back(b.bone);
            }
            WriteBox(vertices, indices, next, slot, b, options.segments);
        }
        out << "  <mesh name=\"" << m.name
            << "\" members=\"Position Normal BoneWeights BoneIndices TextureCoordinates0\">\n"
            << vertices.str();
        // Each binding's box in its bone's space (the rest pose has no rotation).
        const std::vector<Bone> bones = Bones(options);
        for (const std::string& b : bound) {
            // Adds up the offsets from the bone to the root, which gives its place in the model.
            // For upperarm_L at unit 1 that is (0.2, 1.5, 0), so its box runs from (-0.02, -0.05,
            // -0.045) to (0.28, 0.04, 0.045).
            float at[3] = {0, 0, 0};
            for (int k = BoneIndex(bones, b); k >= 0; k = bones[size_t(k)].parent) {
                at[0] += bones[size_t(k)].x;
                at[1] += bones[size_t(k)].y;
                at[2] += bones[size_t(k)].z;
            }
            // Starts inside out, so the first box sets both ends and further boxes on the bone can
            // only widen them.
            float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
            for (const Box& box : m.boxes) {
                if (b != box.bone) continue;
                const float a[3] = {box.x0, box.y0, box.z0}, c[3] = {box.x1, box.y1, box.z1};
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], std::min(a[i], c[i]) - at[i]);
                    hi[i] = std::max(hi[i], std::max(a[i], c[i]) - at[i]);
                }
            }
            out << "    <bind bone=\"" << b << "\" min=\"" << F(lo[0]) << " " << F(lo[1]) << " " << F(lo[2])
                << "\" max=\"" << F(hi[0]) << " " << F(hi[1]) << " " << F(hi[2]) << "\"/>\n";
        }
        std::string list = indices.str();
        // WriteBox leaves a space behind each index, so the last one is dropped.
        if (!list.empty()) list.pop_back();
        out << "    <triangles material=\"0\" indices=\"" << list << "\"/>\n";
        out << "    <material name=\"" << m.material << "\"/>\n  </mesh>\n";
    }
    WriteModel(out, options, true);
    out << "</marrow>\n";
    return out.str();
}

// Writes keys for three bones only. The group takes the model's name, and the duration sets the
// key times as well as the time step: 2 seconds give a step of 0.05.
std::string WaveXml(const Options& options, const std::string& animation, float duration) {
    std::ostringstream out;
    out << "<marrow>\n";
    WriteSkeleton(out, options);
    WriteModel(out, options, false);
    out << "  <animation name=\"" << animation << "\" duration=\"" << F(duration) << "\" timestep=\""
        << F(duration / 40.0f) << "\">\n    <group name=\"" << options.name << "\">\n";
    // Rotations about z (the arm swings up and down) and y (the chest turns).
    auto key = [&](float t, float x, float y, float z, const char* axis, float degrees) {
        // A quaternion takes half the angle, hence 360 and not 180. For -70 degrees about z it
        // becomes (0, 0, -0.574, 0.819), with w last.
        const float h = degrees * 3.14159265f / 360.0f;
        const float s = std::sin(h), c = std::cos(h);
        const float q[3] = {axis[0] == 'x' ? s : 0.0f, axis[0] == 'y' ? s : 0.0f, axis[0] == 'z' ? s : 0.0f};
        out << "        <key time=\"" << F(t) << "\" position=\"" << F(x * options.unit) << " " << F(y * options.unit)
            << " " << F(z * options.unit)
            << "\" orientation=\"" << F(q[0]) << " " << F(q[1]) << " " << F(q[2]) << " " << F(c) << "\"/>\n";
    };
    const float d = duration;
    out << "      <track bone=\"upperarm_R\">\n";
    // The position repeats the bone's offset from Bones, so only the rotation changes; a new
    // offset there has to be copied here. Over 2 seconds the angles are -40, -70, -40, -70, -40,
    // and equal first and last keys let the loop close.
    for (int k = 0; k <= 4; ++k) key(d * float(k) / 4.0f, -0.1f, 0.0f, 0.0f, "z", k % 2 ? -70.0f : -40.0f);
    out << "      </track>\n      <track bone=\"forearm_R\">\n";
    for (int k = 0; k <= 4; ++k) key(d * float(k) / 4.0f, -0.28f, 0.0f, 0.0f, "z", k % 2 ? -50.0f : -10.0f);
    out << "      </track>\n      <track bone=\"chest\">\n";
    // Three keys turn the chest from 0 to 12 degrees at half time and back to 0.
    for (int k = 0; k <= 2; ++k) key(d * float(k) / 2.0f, 0.0f, 0.2f, 0.0f, "y", k == 1 ? 12.0f : 0.0f);
    out << "      </track>\n    </group>\n  </animation>\n</marrow>\n";
    return out.str();
}

int VertexCount(const Options& options) {
    int boxes = 0;
    for (const MeshDef& m : Meshes(options.unit)) boxes += int(m.boxes.size());
    // The same lower limit as in WriteBox; if they differed, the count would no longer match the
    // mesh. The 17 boxes give 17 * 6 * 4 = 408 vertices for one segment and 918 for two.
    const int s = options.segments < 1 ? 1 : options.segments;
    return boxes * 6 * (s + 1) * (s + 1);
}

}  // namespace trainergen
