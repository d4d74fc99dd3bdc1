#pragma once
// While alive, assembles the materials of model images: per (model, mesh,
// material) one TextureShader pair when the description names a diffuse
// texture (loaded from the folder), else a ColorShader pair. Each request gets
// a reference of its own to the shared pair.
// Lacks the scene-effect casts and ShaderInfo objects of the full loader.
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "base/core/String.h"
#include "engine/shaders/MaterialShaderAssembly.h"

class MaterialLoader {
public:
    explicit MaterialLoader(const char* textureFolder);
    // Unregisters and drops the cache's references.
    ~MaterialLoader();
    MaterialLoader(const MaterialLoader&) = delete;
    MaterialLoader& operator=(const MaterialLoader&) = delete;

    // Always true.
    bool AssembleMaterialShader(const MaterialShaderAssembly::Description& description, ShaderMaterial*& material,
                                Shader*& shader);

private:
    struct Pair {
        ShaderMaterial* material;
        Shader* shader;
    };
    using Key = std::tuple<std::string, std::string, std::string>;

    String folder;
    MaterialShaderAssembly::Callback callback;
    std::map<Key, Pair> cache;
    std::mutex lock;
};
