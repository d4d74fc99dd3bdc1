/*
 * Builds a tree of stored structures from an XML description of textures, materials, skeletons,
 * meshes, models and animations. BuildTreeFromDescription parses the text and runs a builder over
 * the root element. The builder works kind by kind, in an order that puts named objects into its
 * maps before later elements look them up. It also collects objects in lists, which become the
 * root record's arrays at the end. Objects are allocated from the tree's own builder, so the maps
 * and lists hold plain pointers. Errors in the description are thrown through Fail and turned into
 * an error text at the outermost function.
 */
#include "animation_format/writer/MarrowDescription.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "animation_format/MarrowCurve.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/writer/MarrowCurveBuilder.h"
#include "base/xml/XmlDocument.h"

namespace marrow {
namespace {

// Caught as std::exception in BuildTreeFromDescription, where its text becomes the caller's error
// message.
struct description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers go on without a return after a failed check, as Lookup does
// before it uses its iterator.
[[noreturn]] void Fail(const std::string& Why) { throw description_error(Why); }

// Count 0 accepts a list of whatever length, as for triangle indices. Default is returned as it is
// when the attribute is missing, without a check of its length.
std::vector<f32> Numbers(const XmlElement& E, const char* Name, std::size_t Count, std::vector<f32> Default = {}) {
    if (!E.HasAttribute(Name)) {
        return Default;
    }
    std::istringstream in(E.GetAttributeValue(Name));
    std::vector<f32> values;
    f32 v;
    while (in >> v) {
        values.push_back(v);
    }
    // The loop stops at the end of the text or at something that is not a number, and eof tells
    // the two apart. \"1,2,3\" stops at the first comma with text left over and fails; numbers are
    // separated by white space only.
    if (!in.eof() || (Count && values.size() != Count)) {
        Fail(std::string(E.GetName()) + " '" + Name + "': expected " + std::to_string(Count) + " numbers");
    }
    return values;
}

// Numbers returns either exactly one parsed value or the one-element default, so v[0] exists in
// both cases.
f32 Number(const XmlElement& E, const char* Name, f32 Default) {
    std::vector<f32> v = Numbers(E, Name, 1, {Default});
    return v[0];
}

// Only a missing attribute is an error here; one that is present but empty passes.
std::string Text(const XmlElement& E, const char* Name, bool Required = true) {
    if (Required && !E.HasAttribute(Name)) {
        Fail(std::string(E.GetName()) + " needs '" + Name + "'");
    }
    return E.GetAttributeValue(Name);
}

// Looks at direct children only and keeps document order, which becomes the order of bones,
// vertices, tracks and keys in the stored arrays.
std::vector<const XmlElement*> Children(const XmlElement& E, const char* Name) {
    std::vector<const XmlElement*> list;
    for (u32 i = 0; i < E.GetNumChildren(); ++i) {
        const XmlElement* c = E.GetChild(i);
        if (std::strcmp(c->GetName(), Name) == 0) {
            list.push_back(c);
        }
    }
    return list;
}

// Copies only the pointers into an array from the tree builder. The objects themselves must
// already live in the tree, and several arrays may point at the same one, as happens with track
// groups.
template <typename T>
reference_slot<T>* Slots(tree_builder& B, const std::vector<T*>& Objects) {
    auto* slots = static_cast<reference_slot<T>*>(B.NewPointerArray(s32(Objects.size())));
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        tree_builder::SetSlot(slots, s32(i), Objects[i]);
    }
    return slots;
}

// The flags stay 0, so no part counts as given, while the values still describe an identity:
// quaternion (0, 0, 0, 1) and a unit diagonal.
transform Identity() {
    transform t{};
    t.Orientation[3] = 1.0f;
    t.ScaleShear[0][0] = t.ScaleShear[1][1] = t.ScaleShear[2][2] = 1.0f;
    return t;
}

// A transform from position / orientation / scale attributes; flags for those given.
transform TransformOf(const XmlElement& E) {
    transform t = Identity();
    if (E.HasAttribute("position")) {
        std::vector<f32> p = Numbers(E, "position", 3);
        std::memcpy(t.Position, p.data(), 12);
        t.Flags |= HasPosition;
    }
    if (E.HasAttribute("orientation")) {
        std::vector<f32> q = Numbers(E, "orientation", 4);
        // Stored orientations are of unit length, which MatrixOf needs: (0, 0, 0, 2) has length 2
        // and becomes (0, 0, 0, 1). The negated test also refuses a length that is not a number.
        f32 length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (!(length > 0.0f)) {
            Fail("an orientation of length 0");
        }
        for (s32 i = 0; i < 4; ++i) {
            t.Orientation[i] = q[std::size_t(i)] / length;
        }
        t.Flags |= HasOrientation;
    }
    if (E.HasAttribute("scale")) {
        std::vector<f32> s = Numbers(E, "scale", 3);
        // The three numbers go on the diagonal of the 3 by 3 matrix; the shear entries keep the 0
        // from Identity.
        for (s32 i = 0; i < 3; ++i) {
            t.ScaleShear[i][i] = s[std::size_t(i)];
        }
        t.Flags |= HasScaleShear;
    }
    return t;
}

// Rest-space matrix of a transform (row vectors: scale-shear, rotation, translation).
void MatrixOf(const transform& T, f64* M) {
    const f64 x = T.Orientation[0], y = T.Orientation[1], z = T.Orientation[2], w = T.Orientation[3];
    // Holds for unit quaternions only. A quarter turn about z has z = w = 0.7071, which makes the
    // first row (0, 1, 0) and the second (-1, 0, 0): a row vector along x turns to y.
    const f64 r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                         {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                         {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    for (s32 i = 0; i < 3; ++i) {
        for (s32 j = 0; j < 3; ++j) {
            f64 v = 0;
            for (s32 k = 0; k < 3; ++k) {
                // Scale-shear stands on the left, so with row vectors it acts before the rotation.
                v += T.ScaleShear[i][k] * r[k][j];
            }
            M[i * 4 + j] = v;
        }
        M[i * 4 + 3] = 0;
    }
    // Translation fills the last row, elements 12 to 14, and the last column stays (0, 0, 0, 1).
    // InverseAffine relies on this shape.
    for (s32 j = 0; j < 3; ++j) {
        M[12 + j] = T.Position[j];
    }
    M[15] = 1;
}

// With row vectors, A acts first and B second. R must not be the same array as A or B, because it
// is written while both are still being read.
void Multiply(const f64* A, const f64* B, f64* R) {
    for (s32 i = 0; i < 4; ++i) {
        for (s32 j = 0; j < 4; ++j) {
            R[i * 4 + j] = A[i * 4] * B[j] + A[i * 4 + 1] * B[4 + j] + A[i * 4 + 2] * B[8 + j] + A[i * 4 + 3] * B[12 + j];
        }
    }
}

// Inverse of an affine row-vector matrix.
void InverseAffine(const f64* M, f32* Result) {
    const f64 a = M[0], b = M[1], c = M[2], d = M[4], e = M[5], f = M[6], g = M[8], h = M[9], i = M[10];
    const f64 det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The limit applies to the determinant, roughly the product of the three scales: a uniform
    // world scale of 0.00001 gives 1e-15 and is refused, as is a scale of 0 on one axis.
    if (std::fabs(det) < 1e-12) {
        Fail("a bone's rest transform cannot be inverted");
    }
    // Cofactors of the upper 3 by 3 part, transposed and divided by the determinant.
    const f64 inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                        (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                        (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    for (s32 r = 0; r < 3; ++r) {
        for (s32 col = 0; col < 3; ++col) {
            Result[r * 4 + col] = f32(inv[r * 3 + col]);
        }
        Result[r * 4 + 3] = 0;
    }
    for (s32 col = 0; col < 3; ++col) {
        // The inverse translation is the negated translation taken through the inverse 3 by 3
        // part. For scale 2 and translation (4, 0, 0) the inverse has 0.5 on its diagonal and
        // translation -(4 * 0.5) = -2.
        Result[12 + col] = f32(-(M[12] * inv[col] + M[13] * inv[3 + col] + M[14] * inv[6 + col]));
    }
    Result[15] = 1;
}

// Name serves both as the XML attribute of a vertex and as the member name in the stored
// definition. Width counts components, not bytes.
struct vertex_member {
    const char* Name;
    member_type Type;
    s32 Width;
};
// BuildMesh writes each type other than Real32Member as one byte per component, so a new entry of
// another size needs its own branch there. The order of this table does not matter; a mesh's
// 'members' attribute decides the layout.
constexpr vertex_member VertexMembers[] = {
    {"Position", Real32Member, 3},    {"Normal", Real32Member, 3},        {"Tangent", Real32Member, 3},
    {"Binormal", Real32Member, 3},    {"BoneWeights", NormalUInt8Member, 4}, {"BoneIndices", UInt8Member, 4},
    {"TextureCoordinates0", Real32Member, 2},
};

// Good for one Build: the maps and lists are never cleared, so a second run would list the first
// run's objects again. It owns none of the stored objects, and they stay in the tree when the
// builder goes.
class builder {
public:
    explicit builder(sample_tree& Tree) : Tree(Tree), B(Tree.Builder), Curves(Tree.Builder) {}

    void Build(const XmlElement& Root) {
        if (std::strcmp(Root.GetName(), "marrow") != 0) {
            Fail("the root element must be 'marrow'");
        }
        auto* info = static_cast<marrow_file_info*>(B.New(FileInfoType));
        info->FromFileName = Str("description");
        for (const XmlElement* e : Children(Root, "texture")) {
            auto* t = static_cast<texture*>(B.New(TextureType));
            t->FromFileName = Str(Text(*e, "file"));
            t->Width = s32(Number(*e, "width", 0));
            t->Height = s32(Number(*e, "height", 0));
            // If a name occurs twice, the later texture takes over the map entry while both stay
            // in the list, so references find the last one.
            Textures[Text(*e, "name")] = t;
            TextureList.push_back(t);
        }
        // Materials take two passes: first they are all created and named, then they are filled. A
        // map can thus name a material that stands later in the description.
        std::vector<const XmlElement*> materials = Children(Root, "material");
        for (const XmlElement* e : materials) {
            auto* m = static_cast<marrow_material*>(B.New(MaterialType));
            m->Name = Str(Text(*e, "name"));
            Materials[Text(*e, "name")] = m;
            MaterialList.push_back(m);
        }
        for (const XmlElement* e : materials) {
            FillMaterial(*e, Materials[Text(*e, "name")]);
        }
        for (const XmlElement* e : Children(Root, "skeleton")) {
            Skeletons[Text(*e, "name")] = BuildSkeleton(*e);
        }
        // Meshes come after materials and before models, since they look up the former and are
        // looked up by the latter.
        for (const XmlElement* e : Children(Root, "mesh")) {
            Meshes[Text(*e, "name")] = BuildMesh(*e);
        }
        std::vector<marrow_model*> models;
        for (const XmlElement* e : Children(Root, "model")) {
            models.push_back(BuildModel(*e));
        }
        std::vector<marrow_animation*> animations;
        for (const XmlElement* e : Children(Root, "animation")) {
            animations.push_back(BuildAnimation(*e));
        }
        // Count, then a pointer slot that may be only 4-byte aligned.
        auto list = [&](auto& Vector, const char* Name) {
            // An empty list is skipped, so its count and pointer in the root record stay as New
            // left them.
            if (!Vector.empty()) {
                tree_builder::SetArray(FileInfoType, info, Name, s32(Vector.size()), Slots(B, Vector));
            }
        };
        // These calls must come last: BuildMesh adds to the vertex data and topology lists, and
        // BuildAnimation adds to the group list.
        list(TextureList, "Textures");
        list(MaterialList, "Materials");
        list(SkeletonList, "Skeletons");
        list(VertexDataList, "VertexDatas");
        list(TopologyList, "TriTopologies");
        list(MeshList, "Meshes");
        list(models, "Models");
        list(GroupList, "TrackGroups");
        list(animations, "Animations");
        // Set only once everything has been built, so an exception on the way leaves Root
        // untouched.
        Tree.Root = variant{FileInfoType, info};
    }

private:
    char* Str(const std::string& S) { return const_cast<char*>(B.String(S.c_str())); }

    // Finds only what has been built so far. What names the kind in the message, as in: no mesh
    // named 'arm'.
    template <typename T>
    T* Lookup(std::map<std::string, T*>& Map, const std::string& Name, const char* What) {
        auto it = Map.find(Name);
        if (it == Map.end()) {
            Fail(std::string("no ") + What + " named '" + Name + "'");
        }
        return it->second;
    }

    // A definition built at run time, kept with the tree.
    data_type_definition* NewDefinition(std::size_t Members) {
        // Allocates one record more than Members for the end marker, without which a walk over the
        // definition would not stop. The caller must fill the other records before it uses the
        // definition to size or create objects. The memory comes from the tree, because the stored
        // objects refer to it for as long as they exist.
        auto* records = static_cast<data_type_definition*>(
            B.New(UInt8Type, s32((Members + 1) * sizeof(data_type_definition))));
        records[Members] = EndOfDefinition();
        return records;
    }

    void FillMaterial(const XmlElement& E, marrow_material* M) {
        // The texture is optional, but a name that is given must exist.
        if (E.HasAttribute("texture")) {
            M->Texture = Lookup(Textures, Text(E, "texture"), "texture");
        }
        std::vector<const XmlElement*> maps = Children(E, "map");
        if (!maps.empty()) {
            auto* array = static_cast<material_map*>(B.New(MaterialMapType, s32(maps.size())));
            for (std::size_t i = 0; i < maps.size(); ++i) {
                array[i].Usage = Str(Text(*maps[i], "usage"));
                array[i].Map = Lookup(Materials, Text(*maps[i], "material"), "material");
            }
            M->MapCount = s32(maps.size());
            M->Maps = array;
        }
        std::vector<const XmlElement*> extended = Children(E, "extended");
        if (!extended.empty()) {
            // Each material gets a definition of its own, with one string member for each
            // 'extended' element, named by its 'name' attribute.
            data_type_definition* type = NewDefinition(extended.size());
            for (std::size_t i = 0; i < extended.size(); ++i) {
                type[i] = DefineMember(StringMember, B.String(Text(*extended[i], "name").c_str()));
            }
            auto* object = static_cast<u8*>(B.New(type));
            for (std::size_t i = 0; i < extended.size(); ++i) {
                // The object is a row of string pointers, so value i lies i pointers in: with
                // 8-byte pointers, the third value is at byte 16.
                WritePointerSlot(object + i * sizeof(void*), B.String(Text(*extended[i], "value").c_str()));
            }
            M->ExtendedData = variant{type, object};
        }
    }

    skeleton* BuildSkeleton(const XmlElement& E) {
        std::vector<const XmlElement*> list = Children(E, "bone");
        auto* bones = static_cast<bone*>(B.New(BoneType, s32(list.size())));
        std::map<std::string, s32> index;
        // World matrices are kept in f64 down the whole chain and only narrowed to f32 in the
        // stored inverse, so rounding does not build up from bone to bone.
        std::vector<std::vector<f64>> world(list.size(), std::vector<f64>(16));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const XmlElement& b = *list[i];
            bones[i].Name = Str(Text(b, "name"));
            const std::string parent = Text(b, "parent", false);
            // A parent must stand earlier in the list. This keeps ParentIndex below the bone's own
            // index, rules out cycles and means the parent's world matrix is ready when it is
            // needed below.
            if (!parent.empty() && !index.count(parent)) {
                Fail("no earlier bone named '" + parent + "'");
            }
            bones[i].ParentIndex = parent.empty() ? -1 : index[parent];
            bones[i].Transform = TransformOf(b);
            f64 local[16];
            MatrixOf(bones[i].Transform, local);
            if (bones[i].ParentIndex < 0) {
                std::memcpy(world[i].data(), local, sizeof local);
            } else {
                // The local transform acts first, then the parent's world. A parent at height 1
                // with an unrotated child at 2 puts the child at 3 in world space, and the stored
                // inverse moves by -3.
                Multiply(local, world[std::size_t(bones[i].ParentIndex)].data(), world[i].data());
            }
            InverseAffine(world[i].data(), bones[i].InverseWorldTransform);
            // Entered only after the bone is done, so a bone cannot name itself as its parent.
            index[Text(b, "name")] = s32(i);
        }
        auto* s = static_cast<skeleton*>(B.New(SkeletonType));
        s->Name = Str(Text(E, "name"));
        s->BoneCount = s32(list.size());
        s->Bones = list.empty() ? nullptr : bones;
        SkeletonList.push_back(s);
        return s;
    }

    marrow_mesh* BuildMesh(const XmlElement& E) {
        // The order of the names here is the order of the members in memory.
        std::istringstream names(Text(E, "members"));
        std::vector<vertex_member> members;
        std::string name;
        while (names >> name) {
            bool known = false;
            for (const vertex_member& m : VertexMembers) {
                if (name == m.Name) {
                    members.push_back(m);
                    known = true;
                }
            }
            if (!known) {
                Fail("unknown vertex member '" + name + "'");
            }
        }
        data_type_definition* type = NewDefinition(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            type[i] = DefineMember(members[i].Type, B.String(members[i].Name), nullptr, members[i].Width);
        }
        // For example, Position, Normal, BoneWeights and BoneIndices take 12 + 12 + 4 + 4 = 32
        // bytes. The write loop below steps through the same widths, so the two must agree.
        const s32 stride = GetTotalObjectSize(type);
        std::vector<const XmlElement*> vertices = Children(E, "vertex");
        auto* data = static_cast<u8*>(B.New(type, s32(vertices.size())));
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            u8* at = data + v * std::size_t(stride);
            for (const vertex_member& m : members) {
                // A vertex that leaves a member out gets zeros for it; one that gives it must give
                // exactly Width numbers.
                std::vector<f32> values = Numbers(*vertices[v], m.Name, std::size_t(m.Width),
                                                  std::vector<f32>(std::size_t(m.Width), 0.0f));
                for (s32 k = 0; k < m.Width; ++k) {
                    if (m.Type == Real32Member) {
                        std::memcpy(at + 4 * k, &values[std::size_t(k)], 4);
                    } else {
                        // Rounds to the nearest whole number after clamping to 0 to 255: 127.6
                        // becomes 128 and 300 becomes 255. Bone weights are therefore written on
                        // the 0 to 255 scale in the description; a weight of 1 is stored as the
                        // byte 1.
                        at[k] = u8(std::lround(std::fmin(std::fmax(values[std::size_t(k)], 0.0f), 255.0f)));
                    }
                }
                at += m.Type == Real32Member ? 4 * m.Width : m.Width;
            }
        }
        auto* vertexData = static_cast<marrow_vertex_data*>(B.New(VertexDataType));
        vertexData->VertexType = type;
        vertexData->VertexCount = s32(vertices.size());
        vertexData->Vertices = vertices.empty() ? nullptr : data;
        VertexDataList.push_back(vertexData);

        std::vector<s32> indices;
        std::vector<tri_material_group> groups;
        for (const XmlElement* t : Children(E, "triangles")) {
            std::vector<f32> list = Numbers(*t, "indices", 0);
            if (list.size() % 3 != 0) {
                Fail("triangles need indices in threes");
            }
            // Material index, first triangle and triangle count. It must be pushed before the
            // indices are appended, since the first triangle comes from the size so far: elements
            // with 6 and then 3 indices give first 0, count 2 and first 2, count 1.
            groups.push_back({s32(Number(*t, "material", 0)), s32(indices.size() / 3), s32(list.size() / 3)});
            for (f32 i : list) {
                // Keeps each stored index below the vertex count, which the narrowing to 16 bits
                // further down depends on.
                if (i < 0 || i >= f32(vertices.size())) {
                    Fail("a triangle index names no vertex");
                }
                indices.push_back(s32(i));
            }
        }
        auto* topology = static_cast<tri_topology*>(B.New(TriTopologyType));
        if (!groups.empty()) {
            auto* g = static_cast<tri_material_group*>(B.New(TriMaterialGroupType, s32(groups.size())));
            std::memcpy(static_cast<void*>(g), groups.data(), groups.size() * sizeof(tri_material_group));
            topology->GroupCount = s32(groups.size());
            topology->Groups = g;
        }
        // Up to 65536 vertices the largest index is 65535, which fits 16 bits. Only one of the two
        // index arrays is filled; the other keeps the state New gave it.
        if (!indices.empty() && vertices.size() <= 0x10000) {
            auto* i16 = static_cast<s16*>(B.New(Int16Type, s32(indices.size())));
            for (std::size_t i = 0; i < indices.size(); ++i) {
                // The bits are those of an unsigned number: index 40000 is stored as -25536, so a
                // reader must take the value back to u16.
                i16[i] = s16(u16(indices[i]));
            }
            topology->Index16Count = s32(indices.size());
            topology->Indices16 = i16;
        } else if (!indices.empty()) {
            auto* i32 = static_cast<s32*>(B.New(Int32Type, s32(indices.size())));
            std::memcpy(i32, indices.data(), indices.size() * 4);
            topology->IndexCount = s32(indices.size());
            topology->Indices = i32;
        }
        TopologyList.push_back(topology);

        auto* mesh = static_cast<marrow_mesh*>(B.New(MeshType));
        mesh->Name = Str(Text(E, "name"));
        mesh->PrimaryVertexData = vertexData;
        mesh->PrimaryTopology = topology;
        std::vector<const XmlElement*> materials = Children(E, "material");
        if (!materials.empty()) {
            auto* bindings = static_cast<material_binding*>(B.New(MaterialBindingType, s32(materials.size())));
            for (std::size_t i = 0; i < materials.size(); ++i) {
                bindings[i].Material = Lookup(Materials, Text(*materials[i], "name"), "material");
            }
            mesh->MaterialBindingCount = s32(materials.size());
            mesh->MaterialBindings = bindings;
        }
        std::vector<const XmlElement*> binds = Children(E, "bind");
        if (!binds.empty()) {
            auto* bindings = static_cast<bone_binding*>(B.New(BoneBindingType, s32(binds.size())));
            for (std::size_t i = 0; i < binds.size(); ++i) {
                bindings[i].BoneName = Str(Text(*binds[i], "bone"));
                // Without 'min' and 'max' the box collapses to the point at the origin.
                std::vector<f32> lo = Numbers(*binds[i], "min", 3, {0, 0, 0});
                std::vector<f32> hi = Numbers(*binds[i], "max", 3, {0, 0, 0});
                std::memcpy(bindings[i].OBBMin, lo.data(), 12);
                std::memcpy(bindings[i].OBBMax, hi.data(), 12);
            }
            mesh->BoneBindingCount = s32(binds.size());
            mesh->BoneBindings = bindings;
        }
        MeshList.push_back(mesh);
        return mesh;
    }

    marrow_model* BuildModel(const XmlElement& E) {
        auto* model = static_cast<marrow_model*>(B.New(ModelType));
        model->Name = Str(Text(E, "name"));
        model->Skeleton = Lookup(Skeletons, Text(E, "skeleton"), "skeleton");
        // Read from the model element's own position, orientation and scale; without them the
        // placement is an identity with no flags set.
        model->InitialPlacement = TransformOf(E);
        std::vector<const XmlElement*> meshes = Children(E, "mesh");
        if (!meshes.empty()) {
            auto* bindings = static_cast<model_mesh_binding*>(B.New(ModelMeshBindingType, s32(meshes.size())));
            for (std::size_t i = 0; i < meshes.size(); ++i) {
                bindings[i].Mesh = Lookup(Meshes, Text(*meshes[i], "name"), "mesh");
            }
            model->MeshBindingCount = s32(meshes.size());
            model->MeshBindings = bindings;
        }
        return model;
    }

    // Keys of one part: constant for one, linear for more, identity for none.
    curve2 Curve(const std::vector<const XmlElement*>& Keys, const char* Part, s32 Dimension) {
        curve_keys keys;
        keys.Degree = 1;
        keys.Dimension = Dimension;
        for (const XmlElement* k : Keys) {
            // Keys without this part are skipped, so position, orientation and scale each get
            // their own knots. If keys at 0, 1 and 2 give a position only at 0 and 2, the position
            // curve has two knots.
            if (!k->HasAttribute(Part)) {
                continue;
            }
            transform t = TransformOf(*k);
            const f32 time = Number(*k, "time", 0.0f);
            // Times must rise strictly among the keys that have this part, so 0, 0.5, 0.5 fails.
            // The first may be later than 0, and a key without a time counts as 0.
            if (time < 0.0f || (!keys.Knots.empty() && time <= keys.Knots.back())) {
                Fail("key times must rise from 0");
            }
            keys.Knots.push_back(time);
            // Dimension picks the member, so Part and Dimension must be passed as a matching pair.
            // Scale takes all nine floats of the matrix, although the description gives only the
            // three on the diagonal.
            const f32* values = Dimension == 3 ? t.Position : Dimension == 4 ? t.Orientation : &t.ScaleShear[0][0];
            keys.Controls.insert(keys.Controls.end(), values, values + Dimension);
        }
        if (keys.Knots.empty()) {
            return Curves.Identity(Dimension);
        }
        // A single key becomes a constant, and its time is dropped.
        if (keys.Knots.size() == 1) {
            return Curves.Constant(keys.Controls);
        }
        return Curves.Raw(keys);
    }

    marrow_animation* BuildAnimation(const XmlElement& E) {
        std::vector<track_group*> groups;
        for (const XmlElement* g : Children(E, "group")) {
            std::vector<const XmlElement*> tracks = Children(*g, "track");
            auto* array = static_cast<transform_track*>(B.New(TransformTrackType, s32(tracks.size())));
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                std::vector<const XmlElement*> keys = Children(*tracks[i], "key");
                array[i].Name = Str(Text(*tracks[i], "bone"));
                // The three curves read the same keys, each picking out the ones that carry its
                // part.
                array[i].PositionCurve = Curve(keys, "position", 3);
                array[i].OrientationCurve = Curve(keys, "orientation", 4);
                array[i].ScaleShearCurve = Curve(keys, "scale", 9);
            }
            auto* group = static_cast<track_group*>(B.New(TrackGroupType));
            group->Name = Str(Text(*g, "name"));
            group->TransformTrackCount = s32(tracks.size());
            group->TransformTracks = tracks.empty() ? nullptr : array;
            // Track groups take no placement from the description.
            group->InitialPlacement = Identity();
            groups.push_back(group);
            // The group goes into two arrays, the animation's own and the root's list; both point
            // at the one object.
            GroupList.push_back(group);
        }
        auto* animation = static_cast<marrow_animation*>(B.New(AnimationType));
        animation->Name = Str(Text(E, "name"));
        // Taken from the attribute or set to 1, and not derived from the last key, so a
        // description with longer keys has to state it.
        animation->Duration = Number(E, "duration", 1.0f);
        animation->TimeStep = Number(E, "timestep", 1.0f / 30.0f);
        animation->Oversampling = 1.0f;
        animation->TrackGroupCount = s32(groups.size());
        animation->TrackGroups = groups.empty() ? nullptr : Slots(B, groups);
        return animation;
    }

    sample_tree& Tree;
    tree_builder& B;
    // Holds a reference to the tree's builder, so curve data lands in the same tree as the records
    // that point to it.
    curve_builder Curves;
    // The maps serve lookups by name while building and keep one object per name.
    std::map<std::string, texture*> Textures;
    std::map<std::string, marrow_material*> Materials;
    std::map<std::string, skeleton*> Skeletons;
    std::map<std::string, marrow_mesh*> Meshes;
    // The lists keep creation order and include objects whose name was used again. Vertex data,
    // topologies and track groups have no map, since nothing in the description refers to them by
    // name.
    std::vector<texture*> TextureList;
    std::vector<marrow_material*> MaterialList;
    std::vector<skeleton*> SkeletonList;
    std::vector<marrow_vertex_data*> VertexDataList;
    std::vector<tri_topology*> TopologyList;
    std::vector<marrow_mesh*> MeshList;
    std::vector<track_group*> GroupList;
};

}  // namespace

// Error must not be null, because the failure paths write to it without a test. On success it is
// left alone.
std::unique_ptr<sample_tree> BuildTreeFromDescription(const std::string& Xml, std::string* Error) {
    char* text = new char[Xml.size() + 1];
    // The extra byte brings along the terminating zero of c_str.
    std::memcpy(text, Xml.c_str(), Xml.size() + 1);
    XmlDocument document(text);
    // Must come before GetRootElement, whose result is dereferenced without a check.
    if (document.HasParseError()) {
        *Error = "the description is not well-formed XML";
        return nullptr;
    }
    auto tree = std::make_unique<sample_tree>();
    try {
        // The builder is a temporary that is gone after this statement. If it throws, the
        // half-filled tree is released on return and the caller gets null with the reason.
        builder(*tree).Build(*document.GetRootElement());
    } catch (const std::exception& e) {
        *Error = e.what();
        return nullptr;
    }
    return tree;
}

}  // namespace marrow
