// The trainer's drawing wrapper sorts every batch once by its material's
// user flags: 1 alpha test, 2 double-sided, 3 both, anything else (or no
// flags at all) plain, each group in mesh and batch order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowFile.h"
#include "engine/models/Mesh.h"
#include "engine/shaders/ShaderMaterial.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "workout/trainer/EnvironmentModel.h"

namespace {

const char* const kRig = R"(<marrow>
  <skeleton name="Rig"><bone name="root"/></skeleton>
  <model name="Rig" skeleton="Rig"/>
</marrow>)";

TEST(EnvironmentModelTest, BatchesAreSortedByTheirMaterialFlags) {
    MarrowFile* file = animationtest::LoadDescription(kRig);
    ASSERT_NE(nullptr, file);
    AnimatedModel* model = file->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
    file->RemoveReference();
    // Per mesh: the flags of its batches' materials (-1: no user flags).
    const std::vector<std::vector<int>> meshes = {{0, 1}, {2, -1}, {3, 5}, {1}};
    static unsigned words[6] = {0, 1, 2, 3, 4, 5};
    for (const std::vector<int>& flags : meshes) {
        auto* mesh = new Mesh;
        mesh->batchCount = u32(flags.size());
        mesh->batches = new Mesh::Batch[flags.size()];
        for (size_t i = 0; i < flags.size(); ++i) {
            mesh->batches[i].material = new ShaderMaterial("EnvironmentModelTestMaterial");
            if (flags[i] >= 0) mesh->batches[i].material->SetUserData(&words[flags[i]]);
        }
        model->meshes.push_back(mesh);
    }
    EnvironmentModel environment(model);  // owns the model from here
    environment.Init();
    struct where {
        size_t Mesh;
        unsigned Batch;
        unsigned Flags;
    };
    auto expect = [&](const std::vector<EnvironmentModel::Container>& got, const std::vector<where>& want,
                      const char* group) {
        ASSERT_EQ(want.size(), got.size()) << group;
        for (size_t i = 0; i < want.size(); ++i) {
            const Mesh* mesh = model->meshes[want[i].Mesh];
            EXPECT_EQ(mesh, got[i].mesh) << group << " " << i;
            EXPECT_EQ(&mesh->batches[want[i].Batch], got[i].batch) << group << " " << i;
            EXPECT_EQ(want[i].Batch, got[i].batchIndex) << group << " " << i;
            EXPECT_EQ(want[i].Flags, got[i].flags) << group << " " << i;
        }
    };
    expect(environment.GetPlainBatches(), {{0, 0, 0}, {1, 1, 0}, {2, 1, 5}}, "plain");
    expect(environment.GetAlphaTestBatches(), {{0, 1, 1}, {3, 0, 1}}, "alpha test");
    expect(environment.GetDoubleSidedBatches(), {{1, 0, 2}}, "double-sided");
    expect(environment.GetAlphaTestDoubleSidedBatches(), {{2, 0, 3}}, "both");
}

}  // namespace
