/*
 * Answers material assembly requests: from a description it picks a shader name, finds or makes
 * the ShaderInfo holding shader and material, and fills the material's texture slots.
 * ChooseEntries first reduces the description to one entry index per slot plus a fallback shader
 * name. Entries are made through TryMakeEntry alone, so the bounds and the refusals are applied in
 * one place. The tree's lock covers the cast work and a separate mutex covers the kept choices;
 * textures are loaded after the tree's lock is released.
 */
#include "effects/MaterialLoader.h"

#include <cstdio>

#include "base/memory/ScratchArena.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastTree.h"
#include "effects/ShaderInfo.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"

std::atomic<bool> MaterialLoader::plainShaders{false};

namespace {

struct PrefixShader {
    const char* prefix;
    const char* shader;
};

// Tested in this order.
constexpr PrefixShader kPrefixShaders[] = {
    {"s1", "SimpleShader1"}, {"s2", "SimpleShader2"},    {"s3", "SimpleShader3"}, {"Rml", "RimLightShader"},
    {"Skn", "SkinShader"},   {"Wtr", "WaterShader"},     {"Tr", "TerrainMixShader"}, {"cs", "CausticShader"},
    {"Gl", "GlassShader"},   {"Me", "MetalShader"},      {"Hr", "HairShader"},    {"Tx", "TextureShader"},
    {"Wf", "WaterfallShader"}, {"eye", "EyeShader"},
};

constexpr int kNoEntry = -1;
// Descriptions of this many entries or more are read once per serial: fewer
// are read again as cheaply as a look-up.
constexpr size_t kChoiceKeptFrom = 16;
constexpr ShaderMaterial::TextureType kSpecularSlot = 3;
constexpr ShaderMaterial::TextureType kLightMapSlot = 5;
constexpr ShaderMaterial::TextureType kCubeMapSlot = 6;

// The slot a texture entry's role fills, or -1.
int SlotOfTexture(const String& role, bool useSpecularMaps) {
    // Roles are compared with exact case, except "diffuse color", which matches in any case.
    if (role == String("diffusemap0") || role == String("diffusemap") || role == String("color") ||
        role.CompareNoCase(String("diffuse color")) == 0) {
        return 0;
    }
    if (role == String("diffusemap1")) return 1;
    if (role == String("diffusemap2")) return 2;
    // With specular maps off the entry is dropped here, so the slot's index stays at kNoEntry.
    if (role == String("specularmap")) return useSpecularMaps ? int(kSpecularSlot) : -1;
    if (role == String("lightmap")) return int(kLightMapSlot);
    if (role == String("cubemap0")) return int(kCubeMapSlot);
    return -1;
}

// What one made entry may take of the default heap beside its names: the
// entry, its material (the largest class), its member record and the
// blocks' headers; and per cast its sub-cast path makes.
constexpr u64 kEntryBytes = 4096;
constexpr u64 kCastBytes = 1024;

// The names of a cast path ("/"-separated, empty names skipped), as the
// cast tree splits it.
unsigned CastPathNames(const String& path) {
    // Counts the starts of names, so doubled and trailing separators add nothing: "A//B/" counts A
    // and B and gives 2.
    unsigned names = 0;
    bool inName = false;
    for (const char* c = path.c_str(); *c != '\0'; ++c) {
        if (*c == '/') {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++names;
        }
    }
    return names;
}

// Gives the caller its own references, so material and shader outlive the entry if that is
// deleted. The entry's own shader needs an AddReference because the entry keeps its pointer; the
// plain shader is created for this request and gets no extra one.
void HandOut(ShaderInfo* info, ShaderMaterial*& material, Shader*& shader) {
    material = info->material;
    if (material != nullptr) material->AddReference();
    if (MaterialLoader::UsesPlainShaders()) {
        shader = ShaderManager::Instance()->CreateShader(String("TextureShader"));
    } else {
        shader = info->shader;
        if (shader != nullptr) shader->AddReference();
    }
}

}  // namespace

MaterialLoader::MaterialLoader(Cast* cast, const String& folder, bool specularMaps)
    : materialCast(cast),
      textureFolder(folder),
      assemblyCallback(this, &MaterialLoader::AssembleMaterialShader),
      useSpecularMaps(specularMaps) {
    // Registered last, when the fields the callback reads are already set. The list is given the
    // address of a member, so the loader must stay where it is until the destructor takes it out.
    MaterialShaderAssembly::AddAssemblyCallback(&assemblyCallback);
}

MaterialLoader::~MaterialLoader() { MaterialShaderAssembly::RemoveAssemblyCallback(&assemblyCallback); }

String MaterialLoader::GetPrefix(const String& name) {
    // "s1_stone" gives "s1"; "stone" has no underscore, so Find is negative and the result is
    // empty.
    const int underscore = name.Find(unsigned('_'));
    return underscore < 0 ? String() : name.SubString(0, underscore);
}

String MaterialLoader::GetShaderForPrefix(const String& prefix) {
    for (const PrefixShader& row : kPrefixShaders) {
        // The whole prefix must match, not just its beginning: "S1" finds the "s1" row, "s10"
        // finds none.
        if (prefix.CompareNoCase(String(row.prefix)) == 0) return String(row.shader);
    }
    return String();
}

String MaterialLoader::GetShaderFromPrefix(const String& name) { return GetShaderForPrefix(GetPrefix(name)); }

MaterialLoader::EntryChoice MaterialLoader::ReadEntries(const MaterialShaderAssembly::Description& desc) {
    EntryChoice choice;
    // Slots that no entry names must hold kNoEntry, since TryToAssignTexture takes a negative
    // index as the sign to use a default.
    for (int& index : choice.slotEntry) index = kNoEntry;
    for (size_t i = 0; i < desc.entries.size(); ++i) {
        const MaterialShaderAssembly::DescriptionEntry& entry = desc.entries[i];
        if (entry.key == String("Texture")) {
            // Only entries whose value is a file name can fill a slot.
            const int slot = entry.value.Is<String>() ? SlotOfTexture(entry.name, useSpecularMaps) : -1;
            // If entry 0 is "diffusemap0" and entry 4 is "color", both fill slot 0 and
            // slotEntry[0] ends as 4.
            if (slot >= 0) choice.slotEntry[slot] = int(i);  // the last one wins
        } else if (entry.key == String("HardwareShader") && choice.hardwareShader.Length() == 0) {
            // An unknown prefix leaves the string empty, so the next "HardwareShader" entry is
            // tried; the first known one ends the search.
            choice.hardwareShader = GetShaderFromPrefix(entry.name);
        }
    }
    entriesRead += desc.entries.size();
    return choice;
}

MaterialLoader::EntryChoice MaterialLoader::ChooseEntries(const MaterialShaderAssembly::Description& desc) {
    // Serial 0 is never used as a key, so such descriptions are read on each request. With other
    // serials, 15 entries are still read each time and 16 are kept.
    if (desc.serial == 0 || desc.entries.size() < kChoiceKeptFrom) return ReadEntries(desc);
    {
        // The mutex is released before the entries are read, so a long description does not hold
        // up other threads. The result is returned by value, so no caller refers into the map
        // after the unlock.
        std::lock_guard<std::mutex> guard(choicesLock);
        const auto kept = choices.find(desc.serial);
        if (kept != choices.end()) return kept->second;
    }
    const EntryChoice choice = ReadEntries(desc);
    std::lock_guard<std::mutex> guard(choicesLock);
    // Two threads may both have missed and read the same description; emplace leaves the first
    // result in place, and both results are equal.
    choices.emplace(desc.serial, choice);
    return choice;
}

bool MaterialLoader::AssembleMaterialShader(const MaterialShaderAssembly::Description& desc,
                                            ShaderMaterial*& material, Shader*& shader) {
    // The material's name picks the shader; without a prefix that names
    // one, its "HardwareShader" entry does.
    const EntryChoice choice = ChooseEntries(desc);
    const int* slotEntry = choice.slotEntry;
    String shaderName = GetShaderFromPrefix(desc.materialName);
    // Can still be empty when neither the name nor an entry has a known prefix; TryMakeEntry then
    // gets an empty name.
    if (shaderName.Length() == 0) shaderName = choice.hardwareShader;

    const String memberName =
        desc.modelName + String("|") + desc.meshName + String("|") + desc.materialName + String(" ShaderInfo");
    // Cleared before anything can fail, so a refusal below returns true with both null.
    material = nullptr;
    shader = nullptr;
    if (materialCast == nullptr) {
        // Nothing keeps the entry: the mesh's references are all that remain.
        ShaderInfo* info = TryMakeEntry(shaderName, memberName, 0, 0);
        if (info == nullptr) return true;
        info->SetName(memberName);
        info->used = true;
        // References must be taken before the delete below, which ends the entry.
        HandOut(info, material, shader);
        delete info;
    } else {
        CastTree* tree = materialCast->GetTree();
        // The tree's lock covers the look-up and the creation: a loader thread
        // may assemble while the main thread reads other casts.
        CriticalSection& lock = tree->GetLock();
        // Locked by hand: each return before the Unlock at the end of this branch has to unlock
        // first.
        lock.Lock();
        String subCastPath;
        materialCast->GetFullName(subCastPath);
        // With a cast named "Material_Car", model "Car", mesh "Body" and material "s1_paint", this
        // becomes "Material_Car/Car/Body/s1_paint/", and the member is "Car|Body|s1_paint
        // ShaderInfo".
        subCastPath = subCastPath + String("/") + desc.modelName + String("/") + desc.meshName + String("/") +
                      desc.materialName + String("/");
        Cast* subCast = tree->GetCast(subCastPath);
        ShaderInfo* info = nullptr;
        if (subCast == nullptr) {
            // The entry is made before its sub-cast, so a refusal leaves no empty sub-cast in the
            // tree.
            info = TryMakeEntry(shaderName, memberName, CastPathNames(subCastPath),
                                u64(subCastPath.Length()) + memberName.Length());
            if (info == nullptr) {
                lock.Unlock();
                return true;
            }
            subCast = tree->CreateCast(subCastPath, CAST_TYPE_OWNED);
            info->SetName(memberName);
            subCast->AddMember(info, CAST_TYPE_OWNED);
        }
        // Entries just made and entries read from the cast file are both fetched by name here. A
        // member of another type makes the dynamic_cast null and is treated as missing.
        CastMember* member = subCast->FindMember(memberName);
        info = member != nullptr ? dynamic_cast<ShaderInfo*>(member->object) : nullptr;
        if (info == nullptr) {
            // A hand-edited cast file with the sub-cast but not this entry.
            std::fprintf(stderr, "MaterialLoader: \"%s\" has no ShaderInfo \"%s\"; using the default\n",
                         subCastPath.c_str(), memberName.c_str());
            // The sub-cast exists already, so no path names are charged, only the bytes of the
            // member's name.
            info = TryMakeEntry(String(), memberName, 0, memberName.Length());
            if (info == nullptr) {
                lock.Unlock();
                return true;
            }
            info->SetName(memberName);
            subCast->AddMember(info, CAST_TYPE_OWNED);
        }
        info->used = true;
        HandOut(info, material, shader);
        lock.Unlock();
    }
    // A refused entry has returned already; an entry that holds no material ends here, with its
    // shader still handed out.
    if (material == nullptr) return true;

    // The tree's lock is no longer held, so file loading does not block other threads' cast work.
    // The reference from HandOut keeps the material alive meanwhile.
    TryToAssignTexture(textureFolder, material, 0, desc, slotEntry[0]);
    TryToAssignTexture(textureFolder, material, 1, desc, slotEntry[1]);
    TryToAssignTexture(textureFolder, material, 2, desc, slotEntry[2]);
    // Without this test slot 3 would have no entry and would be given the missing texture if the
    // material needs it.
    if (useSpecularMaps) TryToAssignTexture(textureFolder, material, kSpecularSlot, desc, slotEntry[kSpecularSlot]);
    TryToAssignTexture(textureFolder, material, kLightMapSlot, desc, slotEntry[kLightMapSlot]);
    TryToAssignTexture(textureFolder, material, kCubeMapSlot, desc, slotEntry[kCubeMapSlot]);
    return true;
}

ShaderInfo* MaterialLoader::TryMakeEntry(const String& shaderName, const String& memberName, unsigned pathNames,
                                         u64 nameBytes) {
    const char* why = nullptr;
    ShaderInfo* info = nullptr;
    // The path holds the cast's own names first: only those below it count.
    String castPath;
    if (materialCast != nullptr) materialCast->GetFullName(castPath);
    // With a null cast both counts are 0, so the depth limit does not apply.
    const unsigned castNames = materialCast != nullptr ? CastPathNames(castPath) : 0;
    // For "Material_Car/Car/Body/s1_paint/" pathNames is 4 and castNames 1, so 3 names count
    // toward the limit. The path has 31 characters and the member name 28, so the bytes asked for
    // are 4096 + 4 x 1024 + 4 x 59 = 8428.
    const unsigned subNames = pathNames > castNames ? pathNames - castNames : 0;
    // Names, member records and the tree's index hold each name a few times.
    const u64 bytes = kEntryBytes + u64(pathNames) * kCastBytes + 4 * nameBytes;
    // The first failing check gives the reason. TryMake comes last because it allocates: an entry
    // refused by a limit costs no heap.
    if (entriesMade.load() >= kMaxEntriesPerLoad) {
        why = "the load made its most entries";
    } else if (subNames > kMaxSubCastNames) {
        why = "its names make too deep a sub-cast";
    } else if (!ScratchArena::DefaultHeapHasRoom(bytes)) {
        why = "no memory for it beside the heap's reserve";
    } else if ((info = ShaderInfo::TryMake(shaderName)) == nullptr) {
        // TryMake reports only null, so the live count is read afterwards to choose the message.
        why = ShaderInfo::GetLiveMade() >= ShaderInfo::kMaxLiveMade ? "the live material entries are at their most"
                                                                     : "no memory for it";
    }
    if (info != nullptr) {
        // Only successes count, so refused materials do not use up the load's entries.
        ++entriesMade;
        return info;
    }
    // One line per load: a file may name any number of materials.
    if (materialsRefused++ == 0) {
        std::fprintf(stderr, "MaterialLoader: \"%.200s\" refused: %s (one line per load)\n",
                     memberName.c_str(), why);
    }
    return nullptr;
}

void MaterialLoader::TryToAssignTexture(const String& folder, ShaderMaterial* material,
                                        ShaderMaterial::TextureType slot,
                                        const MaterialShaderAssembly::Description& desc, int entryIndex) {
    // Returns before loading, so a texture the material has no use for costs no file access.
    if (!material->NeedsTexture(slot)) return;
    TextureManager* textures = TextureManager::Instance();
    TextureBase<TextureImpl>* texture = nullptr;
    // The value is read as a String below, so the index must be that of an entry holding one;
    // ReadEntries chooses no others.
    if (entryIndex >= 0 && size_t(entryIndex) < desc.entries.size()) {
        const String path =
            String::Create("%s/%s", folder.c_str(), desc.entries[size_t(entryIndex)].value.Get<String>().c_str());
        texture = textures->LoadTexture(path, TextureManager::MIPMAP_BUILD);
        if (slot <= 1 && texture != nullptr && texture->GetImpl() != nullptr) {
            // trilinear minification
            texture->GetImpl()->SetFilterType(TEXTURE_FILTER_MIN, TEXTURE_FILTER_ANISOTROPIC);
            texture->GetImpl()->SetAnisotropicFilterType(TEXTURE_ANISOTROPY_4X);
        }
    } else if (slot == kLightMapSlot) {
        // The light map and cube map defaults come from the model's own texture folder, while the
        // remaining slots share the manager's missing texture.
        texture = textures->LoadTexture(String::Create("%s/default_litem.tga", folder.c_str()),
                                        TextureManager::MIPMAP_BUILD);
    } else if (slot == kCubeMapSlot) {
        texture = textures->LoadTexture(String::Create("%s/default_cubemap.tga", folder.c_str()),
                                        TextureManager::MIPMAP_BUILD);
    } else {
        texture = textures->GetMissingTexture();
        // The missing texture belongs to the manager, so a reference is added to balance the
        // RemoveReference that ends this method for loaded textures too.
        if (texture != nullptr) texture->AddReference();
    }
    // Leaves the slot as it was.
    if (texture == nullptr) return;
    material->SetTexture(texture, slot);
    texture->RemoveReference();
}
