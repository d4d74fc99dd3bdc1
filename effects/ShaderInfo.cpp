// Least form until the game's shader family lands: the names are the final
// table, but every type gets the engine's TextureShaderMaterial, and a clone
// shares the source's references (the family's work replaces this file).
#include "effects/ShaderInfo.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/serialization/Serializer.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"

VORTANE_AUTO_REGISTER(Object, ShaderInfo)

namespace {
ShaderMaterial* CreateTextureMaterial() { return new TextureShaderMaterial(); }
}  // namespace

const char* const ShaderInfo::SHADER_NAME_LUT[kShaderTypes] = {
    "SimpleShader1",     "SimpleShader2",   "SimpleShader3",          "RimLightShader",   "AmbientCubeShader",
    "SkinShader",        "WaterShader",     "TextureShader",          "DirectionalLightShader",
    "TerrainMixShader",  "ReflectionShader", "OneDecalShader",        "TwoDecalsShader",  "HairShader",
    "RimLightShaderWii", "SkinShaderWii",   "OceanShader",            "WaterfallShader",  "GlassShader",
    "CausticShader",     "MetalShader",     "WaterGroundShader",      "EyeShader",
};

const ShaderInfo::MaterialFactory ShaderInfo::FACTORY_FUNCTION_LUT[kShaderTypes] = {
    CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial,
    CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial,
    CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial,
    CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial,
    CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial,
    CreateTextureMaterial, CreateTextureMaterial, CreateTextureMaterial,
};

ShaderInfo::ShaderInfo() : ShaderInfo(String()) {}

ShaderInfo::ShaderInfo(const String& shaderName) {
    for (int i = 0; i < kShaderTypes && shaderName.Length() > 0; ++i) {
        if (shaderName == SHADER_NAME_LUT[i]) {
            shaderType = i;
            break;
        }
    }
    Create();
}

ShaderInfo::~ShaderInfo() { Destroy(); }

void ShaderInfo::Create() {
    if (shaderType < 0 || shaderType >= kShaderTypes) shaderType = kDefaultType;
    shader = ShaderManager::Instance()->CreateShader(String(SHADER_NAME_LUT[shaderType]));
    material = FACTORY_FUNCTION_LUT[shaderType]();
}

void ShaderInfo::Destroy() {
    if (shader != nullptr) shader->RemoveReference();
    if (material != nullptr) material->RemoveReference();
    shader = nullptr;
    material = nullptr;
}

void ShaderInfo::Serialize(Serializer* serializer) {
    if (serializer->Update("ShaderType", &shaderType) && serializer->IsReading()) {
        Destroy();
        Create();
    }
    serializer->SectionBegin("Material");
    if (material != nullptr) material->Serialize(serializer);
    serializer->SectionEnd();
}
