// The level's shared scene settings read by their stored names, the two
// ambient cubes' lifetime, and the water and glass shaders' shared maps.
#include <gtest/gtest.h>

#include <string>

#include "base/files/MemoryFile.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/AmbientCube.h"
#include "effects/CausticShader.h"
#include "effects/CloudSettings.h"
#include "effects/OceanShader.h"
#include "effects/PostProcessParameters.h"
#include "effects/ScatteringParameters.h"
#include "effects/WaterShader.h"
#include "engine/render/PerspectiveCamera.h"

namespace {

// Reads obj from a section "S" of the given values.
void Read(Object& obj, const std::string& values) {
    std::string text = "<Root><Section id=\"S\">" + values + "</Section></Root>";
    MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    reader.SectionBegin("S");
    obj.Serialize(&reader);
    reader.SectionEnd();
}

TEST(SceneParametersTest, EachObjectReadsItsStoredNames) {
    ScatteringParameters* scattering = ScatteringParameters::CreateScatteringParameters();
    EXPECT_STREQ(scattering->GetName().c_str(), "ScatteringParameters");
    EXPECT_FLOAT_EQ(scattering->distance, 0.41f);
    Read(*scattering,
         R"(<V id="Scatter_Color2" r="0.1" g="0.2" b="0.3" a="0.4"/><V id="Scatter_Distance" val="2"/>)"
         R"(<V id="Scatter_Directional" val="3"/><V id="Scatter_Directional_Int" val="4"/>)"
         R"(<V id="Scatter_SunMultiply" val="5"/><V id="Scatter_Activated" val="1"/>)");
    EXPECT_FLOAT_EQ(scattering->colors[2].b, 0.3f);
    EXPECT_FLOAT_EQ(scattering->colors[0].r, 0.529f);  // not named: kept
    EXPECT_FLOAT_EQ(scattering->distance, 2.0f);
    EXPECT_FLOAT_EQ(scattering->directional, 3.0f);
    EXPECT_FLOAT_EQ(scattering->directionalIntensity, 4.0f);
    EXPECT_FLOAT_EQ(scattering->sunMultiply, 5.0f);
    EXPECT_TRUE(scattering->activated);
    ScatteringParameters::DestroyScatteringParameters();
    EXPECT_EQ(ScatteringParameters::Get(), nullptr);

    PostProcessParameters* post = PostProcessParameters::CreatePostProcessParameters();
    EXPECT_TRUE(post->enabled);
    Read(*post, R"(<V id="Enabled" val="0"/><V id="Blend factor" val="0.25"/><V id="Mode" val="2"/>)");
    EXPECT_FALSE(post->enabled);
    EXPECT_FLOAT_EQ(post->blendFactor, 0.25f);
    EXPECT_EQ(post->mode, 2);
    PostProcessParameters::DestroyPostProcessParameters();

    CloudSettings* clouds = CloudSettings::CreateSettings();
    EXPECT_FLOAT_EQ(clouds->speed, 0.01f);
    Read(*clouds, R"(<V id="Cloud animation speed" val="0.5"/>)");
    EXPECT_FLOAT_EQ(clouds->speed, 0.5f);
    CloudSettings::DestroySetttings();
    EXPECT_EQ(CloudSettings::GetSettings(), nullptr);
}

TEST(SceneParametersTest, AmbientCubesComeInPairsAndDestroyForgetsThem) {
    AmbientCube::CreateAmbientCubes();
    AmbientCube* scene = AmbientCube::Get();
    AmbientCube* skin = AmbientCube::GetSkinCube();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(scene->GetName().c_str(), "AmbientCube");
    EXPECT_STREQ(skin->GetName().c_str(), "AmbientSkinCube");
    EXPECT_EQ(scene->colors[2].r, Color::RED.r);
    Read(*skin, R"(<V id="Color Z-" r="0.5" g="0.5" b="0.5" a="1"/>)");
    EXPECT_FLOAT_EQ(skin->colors[5].g, 0.5f);
    AmbientCube::Destroy(scene);
    EXPECT_EQ(scene, nullptr);
    // The accessor never hands out a dead cube.
    EXPECT_EQ(AmbientCube::Get(), nullptr);
    EXPECT_EQ(AmbientCube::GetSkinCube(), skin);
    AmbientCube::Destroy(skin);
    EXPECT_EQ(AmbientCube::GetSkinCube(), nullptr);
}

TEST(SceneParametersTest, ShadersKeepTheMapsTheyAreGiven) {
    auto* a = reinterpret_cast<CausticShader::Texture*>(0x1000);
    auto* b = reinterpret_cast<CausticShader::Texture*>(0x2000);
    CausticShader::SetCausticTexture(31, a);
    CausticShader::SetCausticTexture(32, b);  // past the frames: ignored
    EXPECT_EQ(CausticShader::GetCausticTexture(31), a);
    EXPECT_EQ(CausticShader::GetCausticTexture(32), nullptr);
    CausticShader::ClearCausticTextures();
    EXPECT_EQ(CausticShader::GetCausticTexture(31), nullptr);
    PerspectiveCamera camera;
    WaterShader::SetPerspectiveCamera(&camera);
    OceanShader::SetPerspectiveCamera(&camera);
    EXPECT_EQ(WaterShader::GetPerspectiveCamera(), &camera);
    EXPECT_EQ(OceanShader::GetPerspectiveCamera(), &camera);
    WaterShader::SetPerspectiveCamera(nullptr);
    OceanShader::SetPerspectiveCamera(nullptr);
    WaterShader::SetNormal(a);
    EXPECT_EQ(WaterShader::GetNormal(), a);
    EXPECT_EQ(OceanShader::GetNormal(), nullptr);
    WaterShader::SetNormal(nullptr);
}

}  // namespace
