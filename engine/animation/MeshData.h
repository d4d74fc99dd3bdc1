#pragma once
// A handle on one mesh of a file, and the builder of engine meshes from it:
// a vertex buffer, one material and shader per material binding (through the
// material shader assembly) and one batch per triangle group.
#include "base/math/AxisAlignedBox.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResource.h"
#include "engine/shaders/MaterialShaderAssembly.h"

class Mesh;
class Shader;
class ShaderMaterial;

class MeshData : public MarrowResource<MarrowFile, marrow_mesh> {
public:
    using MarrowResource::MarrowResource;

    const char* GetName() const;
    u32 GetBoneBindingCount() const;
    const char* GetBoneBindingBoneName(u32 i) const;
    // In the bone's space.
    AxisAlignedBox GetBoneBindingBoundingBox(u32 i) const;
    bool IsRigid() const;

    // The bytes CreateMesh makes (vertex memory and display lists, at most
    // one list per triangle group); UINT64_MAX when the stored vertices do not
    // lie within the file's loaded bytes.
    u64 GetBuildBytes() const;
    // New mesh owned by the caller; the description's mesh name is set while
    // building. Null (logged) for a mesh that would make more than the
    // file's build limit (MarrowFile::GetBuildLimit).
    Mesh* CreateMesh(MaterialShaderAssembly::Description& description) const;

    // Steps of CreateMesh.
    // Leaves one reference in each out slot.
    void InstantiateMaterial(Mesh* mesh, const marrow_material* material, ShaderMaterial*& outMaterial,
                             Shader*& outShader, MaterialShaderAssembly::Description& description) const;
    // One batch per group with a material; empties the mesh's material slots.
    void InstantiateMeshBatches(Mesh* mesh, Shader* const* shaders) const;
    // Texture and shader entries of the material's maps, recursively; a
    // material met twice is not searched again (cyclic maps end).
    static void GatherMaterialInfo(const marrow_material* material, MaterialShaderAssembly::Description& description);
    static bool IsValidMaterialUsage(const String& usage);
    static void AddTextureDescriptionEntry(const String& usage, const String& path,
                                           MaterialShaderAssembly::Description& description);
    static void ClearTextureDescriptionEntries(MaterialShaderAssembly::Description& description);
    static void ClearShaderDescriptionEntries(MaterialShaderAssembly::Description& description);
};
