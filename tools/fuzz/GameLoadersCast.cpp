// The cast tree as a game state drives it on the Loader thread: its cast made
// and given the file's name, the file read into it (members made by class
// name), then the cast destroyed with everything the file put below it, all
// on a thread with the Loader's stack.
#include <filesystem>
#include <string>

#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSThread.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/halctool/HalcTool.h"

namespace fuzz {
namespace {

// As the game's state stack asks for its Loader (the host makes it 256 KB).
constexpr u32 kLoaderStackSize = 0x10000;
constexpr s32 kLoaderPriority = 16;

struct CastRun {
    std::string path;
    bool read = false;
};

void* LoadAndDestroy(void* arg) {
    CastRun& run = *static_cast<CastRun*>(arg);
    const std::filesystem::path input(run.path);
    DVDSetRoot(input.parent_path().parent_path().c_str());
    // The file's name without its extension: the tree tries ".bml", then ".xml".
    const std::string name = "/" + input.parent_path().filename().string() + "/" + input.stem().string();
    CastManager* casts = CastManager::Instance();
    casts->Init();
    CastTree* tree = casts->GetCastTree();
    Cast* cast = tree->CreateCast(String("FuzzState"), CastType(0));
    cast->SetFilename(String(name.c_str()));
    run.read = tree->Load(String("FuzzState"));
    tree->DestroyCast(String("FuzzState"));
    casts->Exit();
    return nullptr;
}

}  // namespace

int GameLoaders::CastTreeFile(const char* path) {
    // Members that draw ask the texture manager as start-up leaves it.
    const bool texturesMade = TextureManager::Instance()->GetMissingTexture() == nullptr;
    if (texturesMade) TextureManager::Instance()->Init();
    CastRun run{path};
    OSThread loader;
    if (!OSCreateThread(&loader, &LoadAndDestroy, &run, nullptr, kLoaderStackSize, kLoaderPriority, 0, "Loader")) {
        return halctool::Fail("'%s': no loader thread", path);
    }
    OSResumeThread(&loader);
    OSJoinThread(&loader, nullptr);
    if (texturesMade) TextureManager::Instance()->Exit();
    return run.read ? 0 : halctool::Fail("'%s': the cast tree read no file", path);
}

}  // namespace fuzz
