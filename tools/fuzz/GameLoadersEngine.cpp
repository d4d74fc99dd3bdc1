// The engine's model images and engine texture files, loaded as the program
// loads them.
#include "tools/fuzz/GameLoaders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/String.h"
#include "base/files/DataArchiveWriter.h"
#include "base/files/DataFileSystem.h"
#include "base/files/ZLibBlock.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/DirectionalLight.h"
#include "effects/MaterialCastUtil.h"
#include "effects/MaterialLoader.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgOption.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tools/fuzz/ProgramMemory.h"
#include "tools/halctool/HalcTool.h"

namespace fuzz {
namespace {

String SameTexturePath(const String& path) { return path; }

// The input's folder and name on a disc rooted above it: a new path every run,
// so no cache keyed by path answers for an earlier input.
String DiscName(const char* path) {
    const std::filesystem::path input(path);
    DVDSetRoot(input.parent_path().parent_path().c_str());
    return String(("/" + input.parent_path().filename().string() + "/" + input.filename().string()).c_str());
}

// The texture manager as start-up leaves it; taken down after only when
// this made it.
class EngineTexturesUp {
public:
    EngineTexturesUp() : made(TextureManager::Instance()->GetMissingTexture() == nullptr) {
        if (made) TextureManager::Instance()->Init();
        TextureManager::Instance()->SetPlatformPathCallback(&callback);
    }
    ~EngineTexturesUp() {
        TextureManager::Instance()->SetPlatformPathCallback(nullptr);
        if (made) TextureManager::Instance()->Exit();
    }
    EngineTexturesUp(const EngineTexturesUp&) = delete;
    EngineTexturesUp& operator=(const EngineTexturesUp&) = delete;

    // 0 when the manager gave a texture of the file, 1 (refused) for the missing one.
    int Load(const String& name, const char* input) {
        TextureManager* manager = TextureManager::Instance();
        TextureBase<TextureImpl>* texture = manager->LoadTexture(name, TextureManager::MIPMAP_BUILD_2);
        const bool loaded = texture != manager->GetMissingTexture();
        texture->RemoveReference();
        return loaded ? 0 : halctool::Fail("'%s': the texture manager gave the missing texture", input);
    }

private:
    bool made;
    TextureManager::PlatformPathCallback callback{&SameTexturePath};
};

u32 MemberBig32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
void MemberPut32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

}  // namespace

int GameLoaders::ModelGroup(const char* path) {
    const String name = DiscName(path);
    // As the level loads it: the model folder's material cast answers the
    // materials (an entry per distinct model, mesh and material), their
    // textures from the texture manager.
    EngineTexturesUp textures;
    CastManager* casts = CastManager::Instance();
    casts->Init();
    GimgModelGroup* group = nullptr;
    {
        MaterialCastUtil castUtil(name);
        {
            MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
            group = new GimgModelGroup(name.c_str());
        }
        if (CastTree* tree = casts->GetCastTree()) tree->DestroyCast(castUtil.GetCastName());
    }
    casts->Exit();
    if (group->models.empty()) {
        delete group;
        return halctool::Fail("'%s': the model group has no models", path);
    }
    // What the level does with a group it keeps: the names that animate,
    // the batches sorted into the queue, the light from the options.
    unsigned animated = 0;
    for (const GimgModel* model : group->models) {
        animated += model->GetName().FindNoCase(String("animate")) >= 0 ? 1u : 0u;
        for (const GimgMesh* mesh : model->meshes) animated += mesh->name.FindNoCase(String("animate")) >= 0 ? 1u : 0u;
    }
    (void)animated;
    GimgRenderQueue::Instance()->Filter(*group, nullptr);
    for (const GimgOption* option : group->options) {
        if (option == nullptr || option->type != 0) continue;
        Vector3 normalized;
        DirectionalLight::NormalizeDirection(Vector3(option->x, option->y, option->z), normalized);
    }
    GimgRenderQueue::Instance()->Remove(*group);
    delete group;
    return 0;
}

int GameLoaders::EngineTexture(const char* path) {
    const String name = DiscName(path);
    EngineTexturesUp textures;
    return textures.Load(name, path);
}

int GameLoaders::EngineTextureMember(const char* path) {
    // The input as the one zlib member of a level archive whose index claims
    // more than the member holds: as much as the stored bytes could inflate
    // to, but no more than the program's memory rules let one input ask for.
    std::vector<u8> input;
    if (!halctool::ReadHostFile(path, input)) return halctool::Fail("cannot read '%s'", path);
    std::string folder = std::filesystem::path(path).parent_path().filename().string();
    std::transform(folder.begin(), folder.end(), folder.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string member = "claimed/" + folder + "/in.q5";
    DataArchiveWriter writer;
    writer.AddMember(member, input, true);
    std::vector<u8> archive;
    if (!writer.Build(archive) || archive.size() < DataFileSystem::HEADER_SIZE) return halctool::Fail("no archive");
    const u32 entry = DataFileSystem::HEADER_SIZE + MemberBig32(archive.data() + 84);
    if (u64(entry) + DataFileSystem::ENTRY_FIXED_SIZE > archive.size()) return halctool::Fail("no entry");
    const u64 stored = MemberBig32(archive.data() + entry + 12);
    const u64 claim = std::min<u64>({ZLibBlock::MaxInflatedSize(stored), ProgramMemory::RequestLimit(input.size()) - 32,
                                     0xFFFFFFFFu});
    MemberPut32(archive.data() + entry + 16, u32(std::max<u64>(claim, MemberBig32(archive.data() + entry + 16))));
    const std::string archivePath = std::string(path) + ".dat";
    std::ofstream(archivePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));

    halctool::SetUpDisc();
    DataFileSystem* archives = DataFileSystem::Instance();
    if (!archives->Open(archivePath.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0)) {
        return halctool::Fail("'%s': the claiming archive was not mounted", path);
    }
    int result = 0;
    {
        EngineTexturesUp textures;
        result = textures.Load(String(member.c_str()), path);
    }
    archives->Close(archivePath.c_str());
    return result;
}

}  // namespace fuzz
