/*
 * Wraps the engine's loaders so that a failed load ends the program instead of handing back a
 * fallback. Each loader has its own sign of failure: the shared missing texture, a null or
 * unloaded file, or a group without models. It then releases what it got and passes the decoded
 * path to Unreadable, which does not return.
 */
#include "game/DemoDisc.h"

#include <cstdlib>

#include "base/core/FatalError.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/models/GimgModelGroup.h"
#include "game/GameEnvironment.h"
#include "platform/dvd/DVD.h"

namespace {

[[noreturn]] void Unreadable(const char* what, const String& file) {
    FatalError("Demo disc: cannot read %s (%s under %s)", what, file.c_str(), DVDGetRoot());
    // A handler that returns cannot leave the scene without its file.
    std::abort();
}

}  // namespace

void DemoDisc::MountArchive() {
    const String path = FileSystem::Instance()->DecodePath(String(kArchive));
    if (!DataFileSystem::Instance()->Open(path.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0)) {
        Unreadable(kArchive, path);
    }
}

TextureBase<TextureImpl>* DemoDisc::LoadTexture(const char* path, TextureManager::MipMapFlag flag) {
    TextureManager* textures = TextureManager::Instance();
    TextureBase<TextureImpl>* texture = textures->LoadTexture(String(path), flag);
    if (texture == textures->GetMissingTexture()) {
        texture->RemoveReference();
        // The manager tries the engine file in the platform folder, then the picture.
        FileSystem* fileSystem = FileSystem::Instance();
        // For checker.png the message names the mapped checker.q5 first and then the picture
        // itself, since either would have done.
        String files = fileSystem->DecodePath(
            PathUtil::ChangeExtension(GameEnvironment::GetMarrowPath(String(path)), String("q5")));
        files.Append(" or ");
        files.Append(fileSystem->DecodePath(String(path)).c_str());
        Unreadable(path, files);
    }
    return texture;
}

MarrowFile* DemoDisc::LoadAnimationFile(const char* path) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* file = manager->LoadFile(String(path));
    // A file object can come back without its data, so both cases are tested, and the unloaded
    // object's reference is dropped.
    if (file == nullptr || !file->IsLoaded()) {
        if (file != nullptr) file->RemoveReference();
        Unreadable(path, FileSystem::Instance()->DecodePath(manager->GetFileToLoad(String(path))));
    }
    return file;
}

GimgModelGroup* DemoDisc::LoadModelGroup(const char* path) {
    const String file = GameEnvironment::GetMarrowPath(String(path));
    GimgModelGroup* group = new GimgModelGroup(file.c_str());
    // An empty model list is the sign of failure here, so a readable file that holds no models is
    // refused as well.
    if (group->models.empty()) {
        delete group;
        Unreadable(path, FileSystem::Instance()->DecodePath(file));
    }
    return group;
}
