/*
 * Estimates what a stored mesh would take to build, then builds it as a vertex buffer, materials,
 * shaders and batches. CreateMesh first compares the GetBuildBytes estimate with the file's limit,
 * then makes the vertex buffer, assembles a material and shader per binding, and last turns
 * triangle groups into batches, which need both the buffer's layout and the materials. The
 * bindings share one description: Gather adds the texture and shader entries of one material, and
 * they are removed before the next. Material and shader references move from the per-binding slots
 * to the batches.
 */
#include "engine/animation/MeshData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "animation_format/MarrowExports.h"
#include "base/files/PathUtil.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/models/Mesh.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

namespace {

const char* const kTextureKey = "Texture";
const char* const kShaderKey = "HardwareShader";

// Keeps the other entries in their order, so what the caller put in under another key stays from
// binding to binding.
void RemoveEntries(MaterialShaderAssembly::Description& description, const char* key) {
    std::vector<MaterialShaderAssembly::DescriptionEntry>& entries = description.entries;
    std::vector<MaterialShaderAssembly::DescriptionEntry> kept;
    kept.reserve(entries.size());
    for (MaterialShaderAssembly::DescriptionEntry& e : entries) {
        if (e.key.Compare(String(key)) != 0) kept.push_back(e);
    }
    entries.swap(kept);
}

// The text of a string member named "fileTextureName" (any case) of the extended data.
const char* FileTextureName(const marrow_material& material) {
    marrow::variant found{};
    if (!MarrowFindMatchingMember(material.ExtendedData.Type, material.ExtendedData.Object, "fileTextureName",
                                  &found) ||
        !found.Type || found.Type->Type != marrow::StringMember || !found.Object) {
        return nullptr;
    }
    const char* text = nullptr;
    // The member's object holds a pointer to the text, not the text itself; memcpy reads it
    // without needing alignment. The result may be null, which the caller tests.
    std::memcpy(&text, found.Object, sizeof text);
    return text;
}

// Depth first, each material once, the maps of a material in order, a map's
// sub-material gathered before the next map. A chain of materials as long as
// the file holds walks on an explicit stack, not on the thread's.
void Gather(const marrow_material* root, MaterialShaderAssembly::Description& description) {
    struct Frame {
        const marrow_material* material;
        s32 next;  // the map to take next
    };
    std::set<const marrow_material*> visited;
    std::vector<Frame> stack;
    auto enter = [&](const marrow_material* material) {
        // A material counts as visited even when it has no maps. A second visit fails the insert,
        // so a cycle from A to B and back ends with the maps still left in each.
        if (material && visited.insert(material).second && material->Maps) stack.push_back({material, 0});
    };
    enter(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.material->MapCount) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the sub-material is entered, so once that frame is popped
        // this one resumes at the following map.
        const marrow::material_map& map = top.material->Maps[top.next++];
        const marrow_material* sub = map.Map;
        String usage(map.Usage ? map.Usage : "");
        // The prefixes compared below are lower case, and texture entries carry the usage in this
        // form.
        usage.ToLower();
        // A shader map adds its entry and then goes on: its usage is not in the valid list, so the
        // sub-material's own maps are searched as well.
        if (usage.StartsWith(String("hardwareshader")) && sub) {
            const char* name = sub->Name ? sub->Name : "";
            description.entries.push_back({String(kShaderKey), String(name), Variant(name)});
        }
        if (!MeshData::IsValidMaterialUsage(usage)) {
            enter(sub);  // may move the stack: `top` is not used after this
        } else if (sub && sub->Texture && sub->Texture->FromFileName) {
            // The material's own texture takes precedence over the name in its extended data;
            // either way its maps are not walked.
            MeshData::AddTextureDescriptionEntry(usage, String(sub->Texture->FromFileName), description);
        } else if (sub) {
            if (const char* text = FileTextureName(*sub)) {
                MeshData::AddTextureDescriptionEntry(usage, String(text), description);
            }
        }
    }
}

}  // namespace

const char* MeshData::GetName() const { return GetItem() && GetItem()->Name ? GetItem()->Name : ""; }

// A null array or a negative count reads as 0, so the accessors below need just one range check
// before they use the item.
u32 MeshData::GetBoneBindingCount() const {
    const marrow_mesh* m = GetItem();
    return m && m->BoneBindings && m->BoneBindingCount > 0 ? u32(m->BoneBindingCount) : 0;
}

const char* MeshData::GetBoneBindingBoneName(u32 i) const {
    if (i >= GetBoneBindingCount()) return "";
    const char* name = GetItem()->BoneBindings[i].BoneName;
    return name ? name : "";
}

AxisAlignedBox MeshData::GetBoneBindingBoundingBox(u32 i) const {
    if (i >= GetBoneBindingCount()) return AxisAlignedBox();
    const marrow::bone_binding& b = GetItem()->BoneBindings[i];
    return AxisAlignedBox(Vector3(b.OBBMin[0], b.OBBMin[1], b.OBBMin[2]), Vector3(b.OBBMax[0], b.OBBMax[1], b.OBBMax[2]));
}

bool MeshData::IsRigid() const { return GetItem() && MarrowMeshIsRigid(GetItem()) != 0; }

u64 MeshData::GetBuildBytes() const {
    const marrow_mesh* stored = GetItem();
    if (!stored) return 0;
    const marrow_vertex_data* vertices = stored->PrimaryVertexData;
    const marrow_data_type_definition* type = vertices ? vertices->VertexType : nullptr;
    const u64 count = vertices && vertices->VertexCount > 0 && vertices->Vertices ? u64(vertices->VertexCount) : 0;
    const u64 loaded = GetFile() ? GetFile()->GetLoadedBytes() : 0;
    // The stored records are read vertex by vertex: they must be there.
    const u64 stride = MarrowUtil::GetStoredStride(type);
    // Dividing avoids an overflow in count * stride. With 1000 bytes loaded and a stride of 48 the
    // quotient is 20: 20 vertices pass, 21 return UINT64_MAX.
    if (count > 0 && stride > 0 && count > loaded / stride) return UINT64_MAX;
    VertexDescription layout;
    MarrowUtil::CreateVertexDescription(layout, type);
    // CreateVertexBuffer leaves these two out of its layout, and the estimate has to follow the
    // same layout.
    layout.RemoveAttributes(AttributeDescription::USAGE_BONE_INDICES);
    layout.RemoveAttributes(AttributeDescription::USAGE_BONE_WEIGHTS);
    // Rounded up to 32 bytes: 10 vertices of 12 bytes are 120, plus 31 is 151, masked to 128.
    u64 bytes = (count * layout.GetVertexSize() + 31) & ~u64(31);
    const u64 attributes = VertexDeclaration::GetIndexedAttributeCount(layout);
    // A negative size would become a huge value in the unsigned cast, so it is taken as 0.
    const u64 bytesPerIndex = u64(std::max(MarrowGetMeshBytesPerIndex(stored), 0));
    const s32 groupCount = MarrowGetMeshTriangleGroupCount(stored);
    const marrow::tri_material_group* groups = MarrowGetMeshTriangleGroups(stored);
    for (s32 g = 0; groups && g < groupCount; ++g) {
        const s64 triangles = groups[g].TriCount;
        if (triangles < 0 || triangles > s64(MarrowUtil::kMaxTrianglesPerList)) continue;  // never built
        // Each corner counts one index per indexed attribute; 34 is 3 further bytes plus the 31
        // for rounding up. With 2-byte indices, 10 triangles and 3 attributes: 180 + 34 = 214,
        // masked to 192.
        bytes += (bytesPerIndex * 3 * u64(triangles) * attributes + 34) & ~u64(31);
        if (bytes > UINT64_MAX / 2) return UINT64_MAX;  // far past any limit; the sum cannot wrap
    }
    return bytes;
}

Mesh* MeshData::CreateMesh(MaterialShaderAssembly::Description& description) const {
    const marrow_mesh* stored = GetItem();
    if (!stored) return nullptr;
    // Groups may name the same triangles over and over, meshes may repeat
    // their vertices: what one mesh makes stays within a multiple of the file.
    const u64 bytes = GetBuildBytes();
    // Without a file the limit is 0, so only a mesh that makes no bytes gets past the check.
    const u64 limit = GetFile() ? GetFile()->GetBuildLimit() : 0;
    if (bytes > limit) {
        std::fprintf(stderr, "MeshData: mesh \"%s\" would make %llu bytes from a file of %llu; not built\n",
                     GetName(), (unsigned long long)bytes,
                     (unsigned long long)(GetFile() ? GetFile()->GetLoadedBytes() : 0));
        return nullptr;
    }
    // The vertices first (nothing observes the order): a mesh whose vertices
    // find no room is not built.
    VertexBuffer* vertices = MarrowUtil::CreateVertexBuffer(stored->PrimaryVertexData, false);
    const marrow_vertex_data* storedVertices = stored->PrimaryVertexData;
    // An empty buffer for a mesh that does store vertices means they could not be placed; a mesh
    // without vertices goes on. The description's mesh name is not set yet, so returning here
    // leaves nothing to restore.
    if (vertices && vertices->GetVertexCount() == 0 && storedVertices && storedVertices->VertexCount > 0 &&
        storedVertices->Vertices) {
        std::fprintf(stderr, "MeshData: mesh \"%s\": no room for its vertices; not built\n", GetName());
        vertices->RemoveReference();
        return nullptr;
    }
    Mesh* mesh = new Mesh();
    description.meshName = String(GetName());
    const u32 n = stored->MaterialBindings && stored->MaterialBindingCount > 0 ? u32(stored->MaterialBindingCount) : 0;
    // Runs parallel to the mesh's material slots: index i in both belongs to binding i, and
    // triangle groups refer to it by MaterialIndex.
    std::vector<Shader*> shaders(n, nullptr);
    mesh->materials = new ShaderMaterial*[n]{};
    mesh->materialCount = n;
    for (u32 i = 0; i < n; ++i) {
        InstantiateMaterial(mesh, stored->MaterialBindings[i].Material, mesh->materials[i], shaders[i], description);
    }
    // Has to be set before the batches are made, since their display lists take the layout from
    // this buffer.
    mesh->vertexBuffer = vertices;
    mesh->indexBuffer = nullptr;
    InstantiateMeshBatches(mesh, shaders.data());
    description.meshName = String("");
    // These are the references left by InstantiateMaterial; the batches hold their own by now. The
    // matching material references are dropped in InstantiateMeshBatches.
    for (Shader* shader : shaders) {
        if (shader) shader->RemoveReference();
    }
    return mesh;
}

void MeshData::InstantiateMaterial(Mesh*, const marrow_material* material, ShaderMaterial*& outMaterial,
                                   Shader*& outShader, MaterialShaderAssembly::Description& description) const {
    if (material) {
        description.materialName = String(material->Name ? material->Name : "");
        GatherMaterialInfo(material, description);
    }
    // Runs for a null material too, with just the entries already in the description.
    MaterialShaderAssembly::AssembleFromDescription(description, outMaterial, outShader);
    // Without this the next binding would be assembled with this one's textures and shader.
    ClearTextureDescriptionEntries(description);
    ClearShaderDescriptionEntries(description);
    description.materialName = String("");
}

// Works in two passes, because groups may be skipped and the number of batches is known only after
// the first. Call it once per mesh, after the vertex buffer and material slots are set: it leaves
// the slots null, so a second call would find no material for any group.
void MeshData::InstantiateMeshBatches(Mesh* mesh, Shader* const* shaders) const {
    const marrow_mesh* stored = GetItem();
    const s32 groupCount = MarrowGetMeshTriangleGroupCount(stored);
    const marrow::tri_material_group* groups = MarrowGetMeshTriangleGroups(stored);
    VertexDescription empty;
    const VertexDescription& layout = mesh->vertexBuffer ? mesh->vertexBuffer->GetDescription() : empty;
    struct Built {
        u32 slot;
        const marrow::tri_material_group* group;
        CommandBuffer* list;
    };
    std::vector<Built> built;
    for (s32 g = 0; groups && g < groupCount; ++g) {
        const s32 slot = groups[g].MaterialIndex;
        // A group needs a slot in range that has both a material and a shader; with 3 bindings,
        // indexes -1 and 3 are skipped.
        if (slot < 0 || u32(slot) >= mesh->materialCount || !mesh->materials[slot] || !shaders[slot]) continue;
        CommandBuffer* list = MarrowUtil::CreateCommandBuffer(*stored, u32(g), layout);
        if (!list) continue;  // logged: the group cannot be one list
        built.push_back({u32(slot), &groups[g], list});
    }
    mesh->batchCount = u32(built.size());
    mesh->batches = new Mesh::Batch[built.size()];
    for (size_t i = 0; i < built.size(); ++i) {
        Mesh::Batch& b = mesh->batches[i];
        b.material = mesh->materials[built[i].slot];
        // Taken before the slots are released below, or a material could be gone while a batch
        // still points to it. Groups that share a slot take one reference each.
        b.material->AddReference();
        b.shader = shaders[built[i].slot];
        b.shader->AddReference();
        b.primitiveType = 0x90;
        b.startIndex = u32(3 * built[i].group->TriFirst);
        b.indexCount = u32(built[i].group->TriCount);
        b.commandBuffer = built[i].list;
    }
    // Drops the slots' own references, including those of materials that no batch uses;
    // materialCount keeps its value.
    for (u32 i = 0; i < mesh->materialCount; ++i) {
        if (mesh->materials[i]) mesh->materials[i]->RemoveReference();
        mesh->materials[i] = nullptr;
    }
}

void MeshData::GatherMaterialInfo(const marrow_material* material, MaterialShaderAssembly::Description& description) {
    Gather(material, description);
}

// Tests prefixes, so "diffusemap2" passes through "diffusemap". "diffuse color" needs its own
// entry because "color" is matched only at the start. Gather passes the usage in lower case, like
// the list.
bool MeshData::IsValidMaterialUsage(const String& usage) {
    static const char* const valid[] = {"diffusemap",     "specularmap",     "normalmap",         "color",
                                        "lightmap",       "decalmap",        "ambient color",     "diffuse color",
                                        "specular color", "glossiness",      "self-illumination", "filter color",
                                        "bump",           "reflection",      "refraction",        "displacement",
                                        "cubemap0"};
    for (const char* v : valid) {
        if (usage.StartsWith(String(v))) return true;
    }
    return false;
}

// Appends without looking for duplicates: two maps with the same usage leave two entries, in map
// order.
void MeshData::AddTextureDescriptionEntry(const String& usage, const String& path,
                                          MaterialShaderAssembly::Description& description) {
    description.entries.push_back({String(kTextureKey), usage, Variant(PathUtil::GetFileName(path))});
}

void MeshData::ClearTextureDescriptionEntries(MaterialShaderAssembly::Description& description) {
    RemoveEntries(description, kTextureKey);
}

void MeshData::ClearShaderDescriptionEntries(MaterialShaderAssembly::Description& description) {
    RemoveEntries(description, kShaderKey);
}
