#pragma once
// The material cast of a model file's folder: named "Material_" + the
// folder's base name, loaded from "[MAT_CAST_P]/Material" with the shortcut
// "[MAT_CAST_P]" pointing at that folder while this object lives. The cast
// itself outlives it (its owner destroys it by name).
#include "base/core/String.h"

class Cast;

class MaterialCastUtil {
public:
    explicit MaterialCastUtil(const String& meshFilePath);
    ~MaterialCastUtil();  // removes "[MAT_CAST_P]"
    MaterialCastUtil(const MaterialCastUtil&) = delete;
    MaterialCastUtil& operator=(const MaterialCastUtil&) = delete;

    Cast* GetCast() const { return cast; }
    const String& GetCastName() const { return castName; }
    const String& GetFolder() const { return folder; }    // '/' separators, no trailing '/'
    const String& GetBaseName() const { return baseName; }  // the folder's last component

private:
    Cast* cast = nullptr;
    String castName;
    String folder;
    String baseName;
};
