// A skinned arm drawn headless at two times: straight at 0 s, bent up at its
// elbow at 1 s. The pixels follow the skinned vertices through the display
// lists built for the mesh.
#include <gtest/gtest.h>

#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/models/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/shaders/EngineShaderSetUp.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// Two quads along x in pixels, elbow at 100: the root half on the root, the
// outer half on the elbow, which turns 90 degrees about z in one second.
const char* const Arm = R"(<marrow>
  <material name="skin"/>
  <skeleton name="Arm"><bone name="root"/><bone name="elbow" parent="root" position="100 0 0"/></skeleton>
  <mesh name="Arm" members="Position BoneWeights BoneIndices">
    <vertex Position="0 -20 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0"/>
    <vertex Position="0 20 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0"/>
    <vertex Position="100 -20 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0"/>
    <vertex Position="100 20 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0"/>
    <vertex Position="200 -20 0" BoneWeights="255 0 0 0" BoneIndices="1 0 0 0"/>
    <vertex Position="200 20 0" BoneWeights="255 0 0 0" BoneIndices="1 0 0 0"/>
    <bind bone="root"/><bind bone="elbow"/>
    <triangles indices="0 2 3 0 3 1"/>
    <triangles indices="2 4 5 2 5 3"/>
    <material name="skin"/>
  </mesh>
  <model name="Arm" skeleton="Arm"><mesh name="Arm"/></model>
  <animation name="bend" duration="1">
    <group name="Arm"><track bone="elbow">
      <key time="0" position="100 0 0" orientation="0 0 0 1"/>
      <key time="1" position="100 0 0" orientation="0 0 0.70710678 0.70710678"/>
    </track></group>
  </animation>
</marrow>)";

// White wherever it draws.
class WhiteShader : public Shader {
public:
    // A TEV stage computes d + (1 - c) * a + c * b. With a, b and c at zero and d at one, the
    // colour is 1 in each channel whatever the vertices hold. Alpha comes out as 0, which Lit does
    // not look at.
    void CachedPreRender() const override {
        static const GXTevColorArg color[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE};
        static const GXTevAlphaArg alpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO};
        EngineShaderSetUp::Apply(0, false, color, alpha);
    }
};

// Answers whatever description it is given with a new shader and material, so the arm's "skin"
// needs no real shader behind it.
bool White(const MaterialShaderAssembly::Description&, ShaderMaterial*& material, Shader*& shader) {
    shader = new WhiteShader();
    material = new ShaderMaterial("SkinnedPixelMaterial");
    return true;
}

// Sets up the device, the assembly callback, a pixel camera and the active renderer, so that a
// test only has to load a model, queue it and read pixels back.
class SkinnedModelPixelTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MarrowUtil::Init();
        MaterialShaderAssembly::Init();
        MaterialShaderAssembly::AddAssemblyCallback(&callback);
        // Created here and not as a plain member, because members are constructed before SetUp has
        // prepared the device.
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
        RenderStatesCache::Flush();
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        Renderer::activeRenderer = &renderer;
    }
    void TearDown() override {
        // Cleared first, so that no global pointer to the fixture's renderer outlives the fixture.
        Renderer::activeRenderer = nullptr;
        states.Reset();
        // The camera has to be off the engine's stack before it is deleted.
        RenderEngine::Instance()->PopCamera();
        delete camera;
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }
    // Asks for all three channels above 200: the shader's white passes, and the cleared black does
    // not.
    bool Lit(u32 x, u32 y) {
        const GXColor c = GXHostReadEfbColor(x, y);
        return c.r > 200 && c.g > 200 && c.b > 200;
    }

    MaterialShaderAssembly::Callback callback{&White};
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
    ImmediateRenderer renderer;
};

}  // namespace

TEST_F(SkinnedModelPixelTest, ArmBendsBetweenTwoTimes) {
    MarrowFile* file = animationtest::LoadDescription(Arm);
    ASSERT_NE(file, nullptr);
    {
        // The inner block ends the life of the model data before the file's reference is given up
        // below.
        const ModelData model = file->GetModelData(0);
        AnimatedModel* arm = model.CreateAnimatedModel(nullptr, nullptr);
        ASSERT_EQ(arm->meshes.size(), 1u);
        // One batch for each triangles element of the mesh: the root half and the outer half.
        ASSERT_EQ(arm->meshes[0]->batchCount, 2u);
        // Moves the root to (100, 100), which puts the elbow at (200, 100). The straight arm then
        // covers x 100 to 300 and y 80 to 120, at depth 0.5.
        arm->transformation.SetTranslation(Vector3(100, 100, 0.5f));
        arm->PlayAnimation(file->GetAnimationData(0), nullptr);

        // A pixel and whether it is lit in each pose. Bending turns the outer end (100, -20) and
        // (100, 20), relative to the elbow, into (20, 100) and (-20, 100), which is (220, 200) and
        // (180, 200) on screen. The edge at the elbow stays with the root, so (200, 160) becomes
        // lit and (250, 100) goes dark.
        struct Probe {
            u32 x, y;
            bool straight, bent;
        };
        // Root half, outer half straight, outer half bent (+y is down the screen), beyond both.
        const Probe probes[] = {{150, 100, true, true},  {250, 100, true, false}, {290, 110, true, false},
                                {200, 160, false, true}, {200, 190, false, true}, {250, 160, false, false},
                                {320, 100, false, false}};
        // These are steps, not times: 0 and then 1 more second reach the animation's first and
        // last keys.
        for (float dt : {0.0f, 1.0f}) {
            // Wipes the straight pose, whose pixels would otherwise still light (250, 100) in the
            // bent pass.
            RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
            // Update has to come before Queue, since it moves the pose that Queue then draws. The
            // pixels can be read straight after, with no Submit in between.
            arm->Update(dt);
            arm->Queue();
            for (const Probe& p : probes) {
                EXPECT_EQ(Lit(p.x, p.y), dt == 0.0f ? p.straight : p.bent) << p.x << "," << p.y << " at " << dt;
            }
        }
        EXPECT_EQ(GXHostGetError(), 0u);
        // The arm goes before the model data and the file it was created from.
        delete arm;
    }
    file->RemoveReference();
}
