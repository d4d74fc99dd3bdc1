#pragma once
// While alive, answers the engine's material assembly for one model load: per
// (model, mesh, material) the ShaderInfo of the material cast's sub-cast
// "MODEL/MESH/MATERIAL/" (made with the shader a name prefix picks when the
// cast file has none), its shader and material handed out with a reference
// each, and the model's textures put into the material's slots.
//
// The file names its materials, so what a load adds to the cast is bounded:
// at most kMaxEntriesPerLoad entries, each of at most kMaxSubCastNames cast
// names, each only while the default heap keeps its reserve beside it and
// the entries of all loads stay within ShaderInfo::kMaxLiveMade. A material
// refused is handed out as none (null material and shader: its batches are
// not drawn), with one line per load.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "base/core/String.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderMaterial.h"

class Cast;
class ShaderInfo;

class MaterialLoader {
public:
    // Registers the callback (asked before those registered earlier). A null
    // cast gives every request a fresh default entry that no cast keeps.
    MaterialLoader(Cast* materialCast, const String& textureFolder, bool useSpecularMaps);
    // Removes its own callback only.
    ~MaterialLoader();
    MaterialLoader(const MaterialLoader&) = delete;
    MaterialLoader& operator=(const MaterialLoader&) = delete;

    // The entries one loader may add to its cast (or make without one).
    static constexpr unsigned kMaxEntriesPerLoad = 512;
    // The names below the cast that an entry's sub-cast path may hold
    // (model, mesh and material: names holding '/' add more).
    static constexpr unsigned kMaxSubCastNames = 16;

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
    // Description entries this loader has read so far. A material record
    // named by many batches is read once (its description's serial keeps
    // what was read), so a load reads about as many entries as its file holds.
    u64 GetEntriesRead() const { return entriesRead.load(); }
    // Entries this loader made; materials it refused.
    unsigned GetEntriesMade() const { return entriesMade.load(); }
    unsigned GetMaterialsRefused() const { return materialsRefused.load(); }

private:
    // What the entries of a description choose: the entry per texture slot
    // (the last that names it; -1 none) and the shader of the first
    // "HardwareShader" entry whose prefix names one.
    struct EntryChoice {
        int slotEntry[ShaderMaterial::kTextureSlots];
        String hardwareShader;
    };
    EntryChoice ReadEntries(const MaterialShaderAssembly::Description& description);
    // ReadEntries once per serial for descriptions of more than a few entries.
    EntryChoice ChooseEntries(const MaterialShaderAssembly::Description& description);
    // A new entry counted against this load, or null (logged) when the
    // load's count, the live total or the default heap cannot spare it;
    // pathNames and nameBytes size what its sub-cast takes.
    ShaderInfo* TryMakeEntry(const String& shaderName, const String& memberName, unsigned pathNames,
                             u64 nameBytes);

    Cast* materialCast;
    String textureFolder;
    MaterialShaderAssembly::Callback assemblyCallback;
    bool useSpecularMaps;
    std::atomic<u64> entriesRead{0};
    std::atomic<unsigned> entriesMade{0};
    std::atomic<unsigned> materialsRefused{0};
    // Callbacks may run on several loader threads at once.
    std::mutex choicesLock;
    std::unordered_map<u64, EntryChoice> choices;  // by description serial

    static std::atomic<bool> plainShaders;
};
