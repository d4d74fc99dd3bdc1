#pragma once
// While alive, answers the engine's material assembly for one model load: per
// (model, mesh, material) the ShaderInfo of the material cast's sub-cast
// "MODEL/MESH/MATERIAL/" (made with the shader a name prefix picks when the
// cast file has none), its shader and material handed out with a reference
// each, and the model's textures put into the material's slots.
#include <atomic>

#include "base/core/String.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderMaterial.h"

class Cast;

class MaterialLoader {
public:
    // Registers the callback (asked before those registered earlier). A null
    // cast gives every request a fresh default entry that no cast keeps.
    MaterialLoader(Cast* materialCast, const String& textureFolder, bool useSpecularMaps);
    // Removes its own callback only.
    ~MaterialLoader();
    MaterialLoader(const MaterialLoader&) = delete;
    MaterialLoader& operator=(const MaterialLoader&) = delete;

    // Always true: no earlier callback is asked for the same material.
    bool AssembleMaterialShader(const MaterialShaderAssembly::Description& description, ShaderMaterial*& material,
                                Shader*& shader);

    // The text before the first '_', empty when there is none.
    static String GetPrefix(const String& name);
    // The shader of a prefix (any case), empty for any other.
    static String GetShaderForPrefix(const String& prefix);
    static String GetShaderFromPrefix(const String& name);
    // Puts the texture of entry `entryIndex` (or the slot's default when it is
    // negative) into `slot`, when the material needs that slot.
    static void TryToAssignTexture(const String& folder, ShaderMaterial* material, ShaderMaterial::TextureType slot,
                                   const MaterialShaderAssembly::Description& description, int entryIndex);

    // Test switch: every loader hands out "TextureShader" in place of the
    // chosen shader; entries, materials and textures are as without it.
    static void SetPlainShaders(bool plain) { plainShaders.store(plain); }
    static bool UsesPlainShaders() { return plainShaders.load(); }

    Cast* GetMaterialCast() const { return materialCast; }
    bool UsesSpecularMaps() const { return useSpecularMaps; }

private:
    Cast* materialCast;
    String textureFolder;
    MaterialShaderAssembly::Callback assemblyCallback;
    bool useSpecularMaps;

    static std::atomic<bool> plainShaders;
};
