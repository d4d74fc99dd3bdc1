#include "effects/MaterialLoader.h"

#include <cstring>

#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureManager.h"

namespace {

// The channels that name a diffuse texture, in order of preference.
constexpr const char* kDiffuseChannels[] = {"diffusemap0", "diffusemap", "color", "diffuse color"};

const MaterialShaderAssembly::DescriptionEntry* FindDiffuse(const MaterialShaderAssembly::Description& d) {
    for (const char* channel : kDiffuseChannels) {
        for (const MaterialShaderAssembly::DescriptionEntry& e : d.entries) {
            if (std::strcmp(e.key.c_str(), "Texture") == 0 && std::strcmp(e.name.c_str(), channel) == 0) return &e;
        }
    }
    return nullptr;
}

}  // namespace

MaterialLoader::MaterialLoader(Cast* cast, const String& textureFolder, bool specularMaps)
    : materialCast(cast), useSpecularMaps(specularMaps), folder(textureFolder), callback(this, &MaterialLoader::AssembleMaterialShader) {
    MaterialShaderAssembly::AddAssemblyCallback(&callback);
}

MaterialLoader::~MaterialLoader() {
    MaterialShaderAssembly::RemoveAssemblyCallback(&callback);
    for (auto& [key, pair] : cache) {
        pair.shader->RemoveReference();
        pair.material->RemoveReference();
    }
}

bool MaterialLoader::AssembleMaterialShader(const MaterialShaderAssembly::Description& description,
                                            ShaderMaterial*& material, Shader*& shader) {
    std::lock_guard<std::mutex> guard(lock);
    const Key key{description.modelName.c_str(), description.meshName.c_str(), description.materialName.c_str()};
    auto it = cache.find(key);
    if (it == cache.end()) {
        Pair pair;
        if (const MaterialShaderAssembly::DescriptionEntry* diffuse = FindDiffuse(description)) {
            const String path = folder + String("/") + diffuse->value.Get<String>();
            pair.material = new TextureShaderMaterial();
            TextureBase<TextureImpl>* texture =
                TextureManager::Instance()->LoadTexture(path, TextureManager::MIPMAP_BUILD);
            pair.material->SetTexture(texture, 0);
            texture->RemoveReference();
            pair.shader = ShaderManager::Instance()->CreateShader("TextureShader");
        } else {
            pair.material = new ColorShaderMaterial();
            pair.shader = ShaderManager::Instance()->CreateShader("ColorShader");
        }
        it = cache.emplace(key, pair).first;
    }
    material = it->second.material;
    shader = it->second.shader;
    material->AddReference();
    shader->AddReference();
    return true;
}
