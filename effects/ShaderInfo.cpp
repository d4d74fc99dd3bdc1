/*
 * Turns a shader name or a stored type number into a shader and a material, both looked up by that
 * number in two parallel tables. Constructors and Serialize go through Create, which corrects the
 * number before indexing; Destroy gives back the references, and copies take their own on the same
 * two objects. Entries made through TryMake also occupy a place in a global atomic count, which
 * their destructor returns.
 */
#include "effects/ShaderInfo.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "base/core/VortaneAutoRegister.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"
#include "effects/AmbientCubeShaderMaterial.h"
#include "effects/CausticShaderMaterial.h"
#include "effects/DirectionalLightShaderMaterial.h"
#include "effects/EyeShaderMaterial.h"
#include "effects/GlassShaderMaterial.h"
#include "effects/HairShaderMaterial.h"
#include "effects/MetalShaderMaterial.h"
#include "effects/OneDecalShaderMaterial.h"
#include "effects/ReflectionShaderMaterial.h"
#include "effects/RimLightShaderMaterial.h"
#include "effects/RimLightShaderMaterialWii.h"
#include "effects/SimpleShader1Material.h"
#include "effects/SimpleShader2Material.h"
#include "effects/SimpleShader3Material.h"
#include "effects/SkinShaderMaterial.h"
#include "effects/SkinShaderMaterialWii.h"
#include "effects/TerrainMixShaderMaterial.h"
#include "effects/TwoDecalsShaderMaterial.h"
#include "effects/WaterGroundShaderMaterial.h"
#include "effects/WaterShaderMaterial.h"
#include "effects/WaterfallShaderMaterial.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"

VORTANE_AUTO_REGISTER(Object, ShaderInfo)

namespace {

// Null when the heap cannot serve the material.
template <class T>
ShaderMaterial* CreateMaterial() {
    return new (std::nothrow) T();
}

// The entries TryMake made that live now.
std::atomic<unsigned> g_shaderInfosMade{0};

bool ShaderInfoTakeMade() {
    unsigned live = g_shaderInfosMade.load();
    // A failed exchange reloads live, so the limit is tested again before the next attempt. With
    // 2047 live one caller gets the last place, and a rival then sees 2048 and is refused.
    do {
        if (live >= ShaderInfo::kMaxLiveMade) return false;
    } while (!g_shaderInfosMade.compare_exchange_weak(live, live + 1));
    return true;
}

bool IsKnownType(int type) { return type >= 0 && type < ShaderInfo::kShaderTypes; }

}  // namespace

// The position is the stored type number, so reordering would change what existing files mean.
// Each entry must match the same position in the factory table below.
const char* const ShaderInfo::SHADER_NAME_LUT[kShaderTypes] = {
    "SimpleShader1",     "SimpleShader2",    "SimpleShader3",   "RimLightShader",  "AmbientCubeShader",
    "SkinShader",        "WaterShader",      "TextureShader",   "DirectionalLightShader",
    "TerrainMixShader",  "ReflectionShader", "OneDecalShader",  "TwoDecalsShader", "HairShader",
    "RimLightShaderWii", "SkinShaderWii",    "OceanShader",     "WaterfallShader", "GlassShader",
    "CausticShader",     "MetalShader",      "WaterGroundShader", "EyeShader",
};

// Types 6 and 16, water and ocean, both make a WaterShaderMaterial.
const ShaderInfo::MaterialFactory ShaderInfo::FACTORY_FUNCTION_LUT[kShaderTypes] = {
    CreateMaterial<SimpleShader1Material>,
    CreateMaterial<SimpleShader2Material>,
    CreateMaterial<SimpleShader3Material>,
    CreateMaterial<RimLightShaderMaterial>,
    CreateMaterial<AmbientCubeShaderMaterial>,
    CreateMaterial<SkinShaderMaterial>,
    CreateMaterial<WaterShaderMaterial>,
    CreateMaterial<TextureShaderMaterial>,
    CreateMaterial<DirectionalLightShaderMaterial>,
    CreateMaterial<TerrainMixShaderMaterial>,
    CreateMaterial<ReflectionShaderMaterial>,
    CreateMaterial<OneDecalShaderMaterial>,
    CreateMaterial<TwoDecalsShaderMaterial>,
    CreateMaterial<HairShaderMaterial>,
    CreateMaterial<RimLightShaderMaterialWii>,
    CreateMaterial<SkinShaderMaterialWii>,
    CreateMaterial<WaterShaderMaterial>,
    CreateMaterial<WaterfallShaderMaterial>,
    CreateMaterial<GlassShaderMaterial>,
    CreateMaterial<CausticShaderMaterial>,
    CreateMaterial<MetalShaderMaterial>,
    CreateMaterial<WaterGroundShaderMaterial>,
    CreateMaterial<EyeShaderMaterial>,
};

ShaderInfo::ShaderInfo() : ShaderInfo(String()) {}

ShaderInfo::ShaderInfo(const String& shaderName) {
    // An empty name skips the search, and an unmatched one runs through it; either way shaderType
    // keeps its default of 7.
    for (int i = 0; i < kShaderTypes && shaderName.Length() > 0; ++i) {
        if (shaderName.Compare(SHADER_NAME_LUT[i]) == 0) {
            shaderType = i;
            break;
        }
    }
    Create();
}

// The copy shares the material rather than cloning it, so a value changed through one entry shows
// in the other. Its counted flag stays false, so destroying the copy does not lower the total.
ShaderInfo::ShaderInfo(const ShaderInfo& other)
    : Object(other), shaderType(other.shaderType), used(other.used), shader(other.shader), material(other.material) {
    if (shader != nullptr) shader->AddReference();
    if (material != nullptr) material->AddReference();
}

ShaderInfo& ShaderInfo::operator=(const ShaderInfo& other) {
    if (this == &other) return *this;
    // Take the new references before dropping the old: they may be the same objects.
    if (other.shader != nullptr) other.shader->AddReference();
    if (other.material != nullptr) other.material->AddReference();
    Destroy();
    Object::operator=(other);
    shaderType = other.shaderType;
    used = other.used;
    shader = other.shader;
    material = other.material;
    return *this;
}

ShaderInfo::~ShaderInfo() {
    Destroy();
    // Only entries completed by TryMake hold a place; lowering the total for others would wrap the
    // unsigned count below zero.
    if (counted) --g_shaderInfosMade;
}

unsigned ShaderInfo::GetLiveMade() { return g_shaderInfosMade.load(); }

ShaderInfo* ShaderInfo::TryMake(const String& shaderName) {
    // The place is taken before anything is allocated, so concurrent callers cannot exceed the
    // limit together.
    if (!ShaderInfoTakeMade()) return nullptr;
    ShaderInfo* info = new (std::nothrow) ShaderInfo(shaderName);
    if (info == nullptr || info->material == nullptr) {
        delete info;
        // The deleted entry was not yet marked as counted, so its destructor left the total alone
        // and the place is returned here, once.
        --g_shaderInfosMade;
        return nullptr;
    }
    info->counted = true;
    return info;
}

// Overwrites both pointers without releasing them, so an entry that already holds objects needs
// Destroy first.
void ShaderInfo::Create() {
    // Both tables are indexed with the type: never past their ends.
    if (!IsKnownType(shaderType)) shaderType = kDefaultType;
    shader = ShaderManager::Instance()->CreateShader(String(SHADER_NAME_LUT[shaderType]));
    material = FACTORY_FUNCTION_LUT[shaderType]();
}

void ShaderInfo::Destroy() {
    if (shader != nullptr) shader->RemoveReference();
    if (material != nullptr) material->RemoveReference();
    // Nulling both makes a second Destroy harmless, as when the destructor follows an explicit
    // call.
    shader = nullptr;
    material = nullptr;
}

void ShaderInfo::Serialize(Serializer* serializer) {
    // Editor choices: the table's names; what is stored stays the number.
    SerializerHintCombobox choices(SerializerHint::SCOPE_DEFAULT);
    for (int i = 0; i < kShaderTypes; ++i) choices.Add(String(SHADER_NAME_LUT[i]), i);
    serializer->SetHint(choices);
    const bool updated = serializer->Update("ShaderType", &shaderType);
    if (serializer->IsReading()) {
        // Checked before Create, which would also correct the number but without reporting it.
        if (!IsKnownType(shaderType)) {
            std::fprintf(stderr, "ShaderInfo: shader type %d is not in the table, read as %d\n", shaderType,
                         kDefaultType);
            shaderType = kDefaultType;
        }
        // When no type was read, the current objects stay and the section below is read into the
        // existing material.
        if (updated) {
            Destroy();
            Create();
        }
    }
    serializer->SectionBegin("Material");
    // Must follow the replacement above, or the values would go into the material being discarded.
    // The section is opened and closed even when there is no material.
    if (material != nullptr) material->Serialize(serializer);
    serializer->SectionEnd();
}
