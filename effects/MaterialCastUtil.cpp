#include "effects/MaterialCastUtil.h"

#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"

MaterialCastUtil::MaterialCastUtil(const String& modelPath) {
    CreateMaterialCastName(modelPath);
    FileSystem::Instance()->SetShortcut("[MAT_CAST_P]", castFolder.c_str());
    CastTree* tree = CastManager::Instance()->GetCastTree();
    if (tree == nullptr) return;
    // Create, destroy and load under the tree's lock: a loader thread may
    // build one model's cast while the main thread reads another's.
    CriticalSection& lock = tree->GetLock();
    lock.Lock();
    if (tree->GetCast(castName) != nullptr) tree->DestroyCast(castName);
    cast = tree->CreateCast(castName, CAST_TYPE_EXTERNAL);
    cast->SetFilename(FileSystem::Instance()->DecodePath(String("[MAT_CAST_P]/Material")));
    tree->Load(castName);
    lock.Unlock();
}

MaterialCastUtil::~MaterialCastUtil() { FileSystem::Instance()->RemoveShortcut("[MAT_CAST_P]"); }

void MaterialCastUtil::CreateMaterialCastName(const String& modelPath) {
    const String decoded = FileSystem::Instance()->DecodePath(modelPath);
    castFolder = PathUtil::ConvertDelimiters(PathUtil::GetPath(decoded), '/');
    String drive, file;
    std::vector<String> folders;
    bool absolute = false;
    PathUtil::SplitPath(castFolder, drive, folders, file, absolute);
    // Doubled separators were collapsed above, so the last folder is a name.
    if (!folders.empty()) {
        modelName = folders.back();
    } else {
        modelName = PathUtil::StripExtension(PathUtil::GetFileName(decoded));
    }
    castName = String("Material_") + modelName;
}
