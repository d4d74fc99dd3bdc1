// Every shader the game precaches at start-up is known to the shader factory
// in the linked game (an unknown name would end the program).
#include <gtest/gtest.h>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "engine/shaders/Shader.h"

// Creates each listed shader by name through the generic factory and releases it again. A missing
// name is reported without stopping the loop, so one run shows all the unknown ones; that is why
// the pointer is tested again before its reference is dropped.
TEST(PrecacheShaderNamesTest, AllThirtyFiveNamesCreate) {
    static const char* const kNames[] = {
        "AmbientCubeShader", "CausticShader", "CVESK_VeskFilterBlurShaderHorizontal",
        "CVESK_VeskFilterBlurShaderVertical", "CVESK_VeskShader", "ColorShader", "DirectionalLightShader",
        "DynamicLightmapShader", "EyeEnvPassShader", "EyeLightPassShader", "EyeShader", "GlassShader", "HairShader",
        "MetalShader", "OceanShader", "OneDecalShader", "ReflectionShader", "RimLightShader", "RimLightShaderWii",
        "ShadowCasterShader", "SimpleShader1", "SimpleShader2", "SimpleShader3", "SimplifyShader", "SkinShader",
        "SkinShaderWii", "TerrainMixShader", "TextureColorShader", "TextureScatteringShader", "TextureShader",
        "TwoDecalsShader", "UsbCameraTestShader", "WaterfallShader", "WaterGroundShader", "WaterShader"};
    // The array takes its size from the list, so a name added or dropped stops the build here. So
    // does a lost comma, which would join two neighbouring literals and leave 34.
    static_assert(sizeof kNames / sizeof kNames[0] == 35);
    for (const char* name : kNames) {
        Shader* shader = GenericFactory<Shader, String>::Instance()->Create(String(name), false);
        EXPECT_NE(nullptr, shader) << name;
        if (shader != nullptr) shader->RemoveReference();
    }
}
