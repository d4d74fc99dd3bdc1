#pragma once
// Small pieces shared by the level tests: a level stand-in that records the
// handlers' calls, meshes with a name, a material class and a shader, and a
// random generator that hands out fixed values.
#include <memory>
#include <vector>

#include "base/core/RandomGenerator.h"
#include "base/core/String.h"
#include "base/math/Matrix4.h"
#include "effects/EnvironmentLevel.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

namespace leveltest {

class RecordingLevel : public EnvironmentLevel {
public:
    void SetWaterRequired(WaterRequirement r) override { water.push_back(r); }
    void InitVegetationCount(const std::vector<String>& names) override { vegetation = names; }
    void AddCloudMatrix(Matrix4* m) override { clouds.push_back(m); }
    GimgBatchTypeHandler* GetTypeHandler(unsigned i) const override { return i < kTypeHandlerCount ? handlers[i] : nullptr; }

    std::vector<WaterRequirement> water;
    std::vector<String> vegetation;
    std::vector<Matrix4*> clouds;
    GimgBatchTypeHandler* handlers[kTypeHandlerCount] = {};
};

// Values handed out in turn (the last one repeats).
class FixedRandom : public RandomGenerator {
public:
    explicit FixedRandom(std::vector<float> v) : values(std::move(v)) {}
    void SetSeed(int) override {}
    float Float() override {
        const float f = values[next < values.size() ? next : values.size() - 1];
        ++next;
        return f;
    }
    float FloatSymmetric() override { return Float() * 2.0f - 1.0f; }
    int Int(int n) override { return n <= 0 ? 0 : int(Float() * float(n)); }
    int Int(int low, int high) override { return high <= low ? low : low + Int(high - low); }

    std::vector<float> values;
    size_t next = 0;
};

// A model group of meshes made by hand; each mesh one drawable batch.
class Meshes {
public:
    Meshes() : group(new GimgModelGroup(nullptr)) { group->models.push_back(new GimgModel()); }

    // materialClass < 0: a material without user data.
    GimgMesh* Add(const char* name, int materialClass = -1, Shader* shader = nullptr) {
        GimgMesh* mesh = new GimgMesh();
        mesh->name = name;
        mesh->boundingBox = AxisAlignedBox(Vector3(-1, -1, 4), Vector3(1, 1, 6));
        ShaderMaterial* material = new ShaderMaterial("LevelTestMaterial");
        if (materialClass >= 0) {
            classes.push_back(std::make_unique<unsigned>(unsigned(materialClass)));
            material->SetUserData(classes.back().get());
        }
        mesh->AddBatch(material, shader != nullptr ? shader : new Shader(), nullptr, mesh->boundingBox);
        mesh->SetMaterial(material);
        group->models[0]->meshes.push_back(mesh);
        return mesh;
    }

    std::unique_ptr<GimgModelGroup> group;
    std::vector<std::unique_ptr<unsigned>> classes;
};

}  // namespace leveltest
