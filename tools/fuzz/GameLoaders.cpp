#include "tools/fuzz/GameLoaders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/core/String.h"
#include "base/files/DataFileSystem.h"
#include "base/files/File.h"
#include "base/files/FileBuffer.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/scripting/ScriptManager.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastMember.h"
#include "base/serialization/CastTree.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"
#include "engine/elements/GameElement.h"
#include "engine/textures/TextureManager.h"
#include "platform/audio/AudioHost.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/sonder/SonderTime.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_Main.h"
#include "sound/CSound_SonderInterface.h"
#include "tools/halctool/HalcTool.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/Workout.h"

namespace fuzz {
namespace {

String SamePath(const String& path) { return path; }

// The folder above the input's is the disc while a loader runs (the caller
// puts the tool's disc back after). Each run has a folder of its own, so the
// input's disc path is new every run: no cache keyed by path (textures,
// animation files) answers for an earlier input.
class DiscAtInput {
public:
    explicit DiscAtInput(const char* path) {
        const std::filesystem::path input(path);
        name = "/" + input.parent_path().filename().string() + "/" + input.filename().string();
        DVDSetRoot(input.parent_path().parent_path().c_str());
    }
    String Name() const { return String(name.c_str()); }

private:
    std::string name;
};

// The texture manager as start-up leaves it (its missing texture made),
// for the loaders that ask it for pictures; taken down after only when this
// made it.
class TexturesUp {
public:
    TexturesUp() : made(TextureManager::Instance()->GetMissingTexture() == nullptr) {
        if (made) TextureManager::Instance()->Init();
    }
    ~TexturesUp() {
        if (made) TextureManager::Instance()->Exit();
    }
    TexturesUp(const TexturesUp&) = delete;
    TexturesUp& operator=(const TexturesUp&) = delete;

private:
    bool made;
};

u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

int MountAndRead(const char* path, DataFileSystem::OpenMode mode, u32 heap) {
    halctool::SetUpDisc();
    // Mounted by its name in its own folder, as the program names its
    // archives ("datafiles/x.dat"): a member may then name the archive itself.
    const std::filesystem::path input(path);
    DVDChangeDir(input.parent_path().c_str());
    const std::string name = input.filename().string();
    DataFileSystem* archives = DataFileSystem::Instance();
    if (!archives->Open(name.c_str(), mode, heap, 0)) return halctool::Fail("cannot mount '%s'", path);
    // The members' paths as the index names them (dat list).
    std::vector<std::string> members;
    const DataFileSystem::DataFileInfo& info = archives->GetDataFileInfo(0);
    for (u32 i = 0; i < info.entryCount; ++i) {
        const u8* entry = info.Entry(i);
        members.push_back(std::string(reinterpret_cast<const char*>(info.directoryTable + Big32(entry + 4))) +
                          reinterpret_cast<const char*>(entry + DataFileSystem::ENTRY_FIXED_SIZE));
    }
    // A compressed member's length is a claim: read in pieces, as dat cat does.
    constexpr u32 kPiece = 1u << 16;
    u8* buffer = AllocFileBuffer(kPiece);
    unsigned refused = 0;
    for (const std::string& member : members) {
        StdFile file(member.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
        if (!file.IsValid()) {
            ++refused;
            continue;
        }
        const u32 length = file.Length();
        u32 total = 0;
        while (buffer != nullptr && total < length) {
            const u32 got = file.Read(buffer, std::min(kPiece, length - total));
            if (got == 0) break;
            total += got;
        }
        if (total != length) ++refused;
    }
    FreeFileBuffer(buffer);
    archives->Close(name.c_str());
    if (refused != 0) return halctool::Fail("'%s': %u of %zu members cannot be read", path, refused, members.size());
    return 0;
}

}  // namespace

int GameLoaders::Archive(const char* path) { return MountAndRead(path, DataFileSystem::OPEN_MODE_FILE, 0); }

int GameLoaders::ArchiveLoaded(const char* path) { return MountAndRead(path, DataFileSystem::OPEN_MODE_LOAD, 1); }

int GameLoaders::Picture(const char* path) {
    DiscAtInput disc(path);
    static TextureManager::PlatformPathCallback callback(&SamePath);
    TexturesUp textures;
    TextureManager* manager = TextureManager::Instance();
    manager->SetPlatformPathCallback(&callback);
    TextureBase<TextureImpl>* texture = manager->LoadTexture(disc.Name(), TextureManager::MIPMAP_BUILD_2);
    manager->SetPlatformPathCallback(nullptr);
    const bool loaded = texture != manager->GetMissingTexture();
    texture->RemoveReference();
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
        // Every model's instance (its poses with it) lives at once, as a
        // level's props keep theirs; a model the program refuses is left out.
        std::vector<std::unique_ptr<AnimatedModel>> models;
        for (u32 m = 0; m < file->GetModelDataCount(); ++m) {
            if (AnimatedModel* model = file->GetModelData(m).CreateAnimatedModel(nullptr, nullptr)) {
                models.emplace_back(model);
            }
        }
        for (const std::unique_ptr<AnimatedModel>& model : models) {
            model->Update(0.0f);
            for (u32 a = 0; a < file->GetAnimationDataCount(); ++a) {
                model->PlayAnimation(file->GetAnimationData(a), nullptr);
                model->Update(0.25f);
                model->Update(0.5f);
            }
            model->ComputeBoundingBox();
        }
    }
    file->RemoveReference();
    return loaded ? 0 : halctool::Fail("'%s': the resource manager did not load it", path);
}

}  // namespace fuzz

namespace fuzz {

int GameLoaders::CastFile(const char* path) {
    DiscAtInput disc(path);
    TexturesUp textures;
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

namespace fuzz {

std::string GameLoaders::DemoDisc() {
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path().parent_path() / "disc").string();
}

int GameLoaders::WorkoutDefinition(const char* path) {
    // The host's root is the disc, as the commands have it; the current
    // folder and the game's shortcuts lead into the demo disc.
    const std::string disc = DemoDisc();
    DVDSetRoot("/");
    DVDChangeDir(disc.c_str());
    TexturesUp textures;
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[PP]", disc.c_str());
    files->SetShortcut("[CP]", (disc + "/common").c_str());
    files->SetShortcut("[PFP]", (disc + "/wii").c_str());
    files->SetShortcut("[GCP]", "[CP]");
    files->SetShortcut("[SOUND_BASE]", (disc + "/wii/Sound").c_str());
    files->SetShortcut("[CAM]", "[PFP]/Cameras");
    files->SetShortcut("[ANIM]", "[PFP]/Animations");
    ScriptManager::Instance()->Init();
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    const std::string folder = std::filesystem::path(path).parent_path().string() + "/";
    std::unique_ptr<CData::WorkoutInfo> info(manager->LoadWorkoutInfo(String(folder.c_str())));
    int status = 0;
    if (info == nullptr) {
        status = halctool::Fail("'%s': the catalogue read no workout", path);
    } else {
        HostGetOptions().headless = true;
        AudioHostReset();
        CSound::Main::Initialize();
        CSound::Main::InitializeSubsystems(nullptr);
        constexpr u32 kStart = 1000;
        SDR_set_ms_count(kStart);
        CData::ClassInfo classInfo;
        manager->GetClassById(info->classID, classInfo);
        const float tempo = CSound::Main::WorkoutInit(*info, classInfo, false);
        // The voice is prepared on the sound thread from the definition: wait for it.
        CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&CSound::Empty), true);
        {
            Workout workout(false);
            workout.BindWorkoutInfo(info.get());
            if (workout.Init(tempo)) {
                workout.Start();
                const float total = workout.GetTotalDuration();
                const double span = std::isfinite(total) && total > 0.0f && total < 3600.0f ? double(total) : 60.0;
                for (int frame = 1; frame <= 9; ++frame) {
                    SDR_set_ms_count(kStart + u32(span * 1000.0 * frame / 8.0));
                    workout.Update(float(span / 8.0));
                }
            } else {
                status = halctool::Fail("'%s': the workout did not start", path);
            }
            workout.Exit();
        }
        CSound::Main::Shutdown();
        AudioHostReset();
        HostGetOptions().headless = false;
        SDR_ms_count_use_host();
    }
    manager->Exit();
    ScriptManager::Instance()->Exit();
    std::error_code ignored;
    files->SetShortcut("[PP]", std::filesystem::current_path(ignored).c_str());
    return status;
}

}  // namespace fuzz
