#pragma once
// While alive, assembles the materials of model images: per (model, mesh,
// material) one TextureShader pair when the description names a diffuse
// texture (loaded from the folder), else a ColorShader pair. Each request gets
// a reference of its own to the shared pair.
// The material cast and the specular-map choice are kept for the full
// loader's ShaderInfo objects and user flags, which this form lacks: every
// material it makes has no user flags.
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "base/core/String.h"
#include "engine/shaders/MaterialShaderAssembly.h"

class Cast;

class MaterialLoader {
public:
    // The cast may be null; textures load from textureFolder + "/" + name.
    MaterialLoader(Cast* materialCast, const String& textureFolder, bool useSpecularMaps);
    // Unregisters and drops the cache's references.
    ~MaterialLoader();
    MaterialLoader(const MaterialLoader&) = delete;
    MaterialLoader& operator=(const MaterialLoader&) = delete;

    // Always true.
    bool AssembleMaterialShader(const MaterialShaderAssembly::Description& description, ShaderMaterial*& material,
                                Shader*& shader);

    Cast* GetMaterialCast() const { return materialCast; }
    bool UsesSpecularMaps() const { return useSpecularMaps; }

private:
    struct Pair {
        ShaderMaterial* material;
        Shader* shader;
    };
    using Key = std::tuple<std::string, std::string, std::string>;

    Cast* materialCast;
    bool useSpecularMaps;
    String folder;
    MaterialShaderAssembly::Callback callback;
    std::map<Key, Pair> cache;
    std::mutex lock;
};
