// The points `halctool scene` boxes a bird by: every vertex of an animated
// model's meshes, or false for a mesh whose positions it cannot read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tools/halctool/SceneModelPoints.h"

namespace {

std::string OneMeshModel(const char* members, const char* vertex) {
    std::string xml = "<marrow><skeleton name=\"S\"><bone name=\"root\"/></skeleton><mesh name=\"M\" members=\"";
    xml += members;
    xml += "\">";
    for (int i = 0; i < 3; ++i) xml += std::string("<vertex ") + vertex + "/>";
    return xml + "<bind bone=\"root\"/><triangles indices=\"0 1 2\"/></mesh>"
                 "<model name=\"Bird\" skeleton=\"S\"><mesh name=\"M\"/></model></marrow>";
}

}  // namespace

// A mesh without positions is reported as unreadable, not asked for an
// attribute it lacks (before: the description's assertion ended the tool).
TEST(SceneModelPointsTest, AMeshWithoutPositionsIsUnreadable) {
    MarrowUtil::Init();
    const struct {
        const char* members;
        const char* vertex;
        bool readable;
        size_t points;
    } cases[] = {
        {"Position", "Position=\"1 2 3\"", true, 3},
        {"Normal", "Normal=\"0 1 0\"", false, 0},
        {"Normal TextureCoordinates0", "Normal=\"0 1 0\" TextureCoordinates0=\"0 1\"", false, 0},
    };
    for (const auto& c : cases) {
        MarrowFile* file = animationtest::LoadDescription(OneMeshModel(c.members, c.vertex));
        ASSERT_NE(file, nullptr) << c.members;
        AnimatedModel* model = file->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
        ASSERT_EQ(model->meshes.size(), 1u) << c.members;
        std::vector<Vector3> points;
        EXPECT_EQ(SceneModelPoints::Collect(*model, points), c.readable) << c.members;
        EXPECT_EQ(points.size(), c.points) << c.members;
        delete model;
        file->RemoveReference();
    }
}
