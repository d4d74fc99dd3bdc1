#include "effects/MaterialCastUtil.h"

#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"

MaterialCastUtil::MaterialCastUtil(const String& meshFilePath) {
    String path = PathUtil::ConvertDelimiters(meshFilePath, '/');
    const int slash = path.FindReverse('/');
    folder = slash >= 0 ? path.SubString(0, slash) : String("");
    const int parent = folder.FindReverse('/');
    baseName = parent >= 0 ? folder.SubString(parent + 1, folder.Length() - parent - 1) : folder;
    castName = String("Material_") + baseName;
    FileSystem::Instance()->SetShortcut("[MAT_CAST_P]", folder.c_str());
    CastTree* tree = CastManager::Instance()->GetCastTree();
    if (tree == nullptr) {
        return;
    }
    cast = tree->GetCast(castName);
    if (cast == nullptr) {
        cast = tree->CreateCast(castName, CAST_TYPE_EXTERNAL);
    }
    cast->SetFilename(String("[MAT_CAST_P]/Material"));
    tree->Load(castName);
}

MaterialCastUtil::~MaterialCastUtil() { FileSystem::Instance()->RemoveShortcut("[MAT_CAST_P]"); }
