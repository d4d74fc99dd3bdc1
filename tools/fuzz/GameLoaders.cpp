#include "tools/fuzz/GameLoaders.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/String.h"
#include "base/files/DataFileSystem.h"
#include "base/files/File.h"
#include "base/files/FileBuffer.h"
#include "base/files/StdFile.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastMember.h"
#include "base/serialization/CastTree.h"
#include "engine/elements/GameElement.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tools/halctool/HalcTool.h"

namespace fuzz {
namespace {

String SamePath(const String& path) { return path; }

// The input's folder is the disc while a loader runs, the file at its root;
// the disc the commands use comes back after.
class DiscAtInput {
public:
    explicit DiscAtInput(const char* path) : root(DVDGetRoot()), name("/" + std::filesystem::path(path).filename().string()) {
        halctool::SetUpDisc();
        root = DVDGetRoot();
        DVDSetRoot(std::filesystem::path(path).parent_path().c_str());
    }
    ~DiscAtInput() { DVDSetRoot(root.c_str()); }
    DiscAtInput(const DiscAtInput&) = delete;
    DiscAtInput& operator=(const DiscAtInput&) = delete;
    String Name() const { return String(name.c_str()); }

private:
    std::string root;
    std::string name;
};

u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

int MountAndRead(const char* path, DataFileSystem::OpenMode mode, u32 heap) {
    halctool::SetUpDisc();
    DataFileSystem* archives = DataFileSystem::Instance();
    if (!archives->Open(path, mode, heap, 0)) return halctool::Fail("cannot mount '%s'", path);
    // The members' paths as the index names them (dat list).
    std::vector<std::string> members;
    const DataFileSystem::DataFileInfo& info = archives->GetDataFileInfo(0);
    for (u32 i = 0; i < info.entryCount; ++i) {
        const u8* entry = info.Entry(i);
        members.push_back(std::string(reinterpret_cast<const char*>(info.directoryTable + Big32(entry + 4))) +
                          reinterpret_cast<const char*>(entry + DataFileSystem::ENTRY_FIXED_SIZE));
    }
    unsigned refused = 0;
    for (const std::string& member : members) {
        StdFile file(member.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
        if (!file.IsValid()) {
            ++refused;
            continue;
        }
        const u32 length = file.Length();
        u8* buffer = AllocFileBuffer(length != 0 ? length : 1);
        if (buffer == nullptr || file.Read(buffer, length) != length) ++refused;
        FreeFileBuffer(buffer);
    }
    archives->Close(path);
    if (refused != 0) return halctool::Fail("'%s': %u of %zu members cannot be read", path, refused, members.size());
    return 0;
}

}  // namespace

int GameLoaders::Archive(const char* path) { return MountAndRead(path, DataFileSystem::OPEN_MODE_FILE, 0); }

int GameLoaders::ArchiveLoaded(const char* path) { return MountAndRead(path, DataFileSystem::OPEN_MODE_LOAD, 1); }

int GameLoaders::Picture(const char* path) {
    DiscAtInput disc(path);
    static TextureManager::PlatformPathCallback callback(&SamePath);
    TextureManager* manager = TextureManager::Instance();
    // Each input meets a manager that starts empty, as at start-up.
    manager->Init();
    manager->SetPlatformPathCallback(&callback);
    TextureBase<TextureImpl>* texture = manager->LoadTexture(disc.Name(), TextureManager::MIPMAP_BUILD_2);
    manager->SetPlatformPathCallback(nullptr);
    const bool loaded = texture != manager->GetMissingTexture();
    texture->RemoveReference();
    manager->Exit();
    return loaded ? 0 : halctool::Fail("'%s': the texture manager gave the missing texture", path);
}

int GameLoaders::Animation(const char* path) {
    DiscAtInput disc(path);
    static const bool ready = [] {
        Marrow::Init();
        MarrowUtil::Init();
        return true;
    }();
    (void)ready;
    MarrowFile* file = MarrowResourceManager::Instance()->LoadFile(disc.Name());
    if (file == nullptr) return halctool::Fail("'%s': no animation file found", path);
    const bool loaded = file->IsLoaded();
    if (loaded) {
        for (u32 m = 0; m < file->GetModelDataCount(); ++m) {
            AnimatedModel* model = file->GetModelData(m).CreateAnimatedModel(nullptr, nullptr);
            model->Update(0.0f);
            for (u32 a = 0; a < file->GetAnimationDataCount(); ++a) {
                model->PlayAnimation(file->GetAnimationData(a), nullptr);
                model->Update(0.25f);
                model->Update(0.5f);
            }
            delete model;
        }
    }
    file->RemoveReference();
    return loaded ? 0 : halctool::Fail("'%s': the resource manager did not load it", path);
}

}  // namespace fuzz

namespace fuzz {

int GameLoaders::CastFile(const char* path) {
    DiscAtInput disc(path);
    CastManager* casts = CastManager::Instance();
    casts->Init();
    CastTree* tree = casts->GetCastTree();
    Cast* cast = tree->CreateCast(String("FuzzState"), CastType(0));
    // The file's name without its extension: the tree tries ".bml", then ".xml".
    const std::string name = disc.Name().c_str();
    cast->SetFilename(String(name.substr(0, name.rfind('.')).c_str()));
    const bool read = tree->Load(String("FuzzState"));
    for (unsigned i = 0; i < cast->GetNumMembers(); ++i) {
        auto* element = dynamic_cast<GameElement*>(cast->GetMember(i)->object);
        if (element == nullptr) continue;
        for (int frame = 0; frame < 3; ++frame) element->Update(1.0f / 60.0f);
    }
    casts->Exit();
    return read ? 0 : halctool::Fail("'%s': the cast tree read no file", path);
}

}  // namespace fuzz
