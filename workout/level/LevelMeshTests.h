#pragma once
// The tests by which the level's batch handlers recognise their meshes.
#include "base/core/String.h"
#include "effects/EnvironmentLevel.h"
#include "effects/WaterShader.h"
#include "engine/models/GimgMesh.h"
#include "engine/shaders/ShaderMaterial.h"

namespace LevelMeshTests {

// The material class is the word the mesh material's user data points to; a
// mesh without material or user data has none and fails every class test.
inline bool HasMaterialClass(const GimgMesh* mesh, unsigned materialClass) {
    if (mesh == nullptr || mesh->material == nullptr) return false;
    const unsigned* data = static_cast<const unsigned*>(mesh->material->GetUserData());
    return data != nullptr && *data == materialClass;
}

// Case-insensitive substring of the mesh's name.
inline bool NameHas(const GimgMesh* mesh, const char* fragment) {
    return mesh != nullptr && mesh->name.FindNoCase(String(fragment)) >= 0;
}

// The water a mesh needs: "animate" none, "ocean" ocean, "water" water (in
// that order), else water when a batch uses the water shader.
inline WaterRequirement MeshWaterRequirement(const GimgMesh* mesh) {
    if (mesh == nullptr || NameHas(mesh, "animate")) return WATER_REQUIREMENT_NONE;
    if (NameHas(mesh, "ocean")) return WATER_REQUIREMENT_OCEAN;
    if (NameHas(mesh, "water")) return WATER_REQUIREMENT_WATER;
    for (const GimgMesh::Batch& batch : mesh->batches) {
        if (dynamic_cast<const WaterShader*>(batch.shader) != nullptr) return WATER_REQUIREMENT_WATER;
    }
    return WATER_REQUIREMENT_NONE;
}

}  // namespace LevelMeshTests
