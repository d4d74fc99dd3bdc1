#pragma once
// The material cast of a model: "Material_" + the last folder name of the
// model's path, read from "[MAT_CAST_P]/Material" (.bml, else .xml), with the
// shortcut "[MAT_CAST_P]" naming the model's folder while this object lives.
// The cast itself stays in the cast tree (its owner destroys it by name).
#include "base/core/String.h"

class Cast;

class MaterialCastUtil {
public:
    // Makes the cast anew (a cast of the same name is destroyed first, so a
    // second utility of a folder reloads its file) and moves the shortcut.
    explicit MaterialCastUtil(const String& modelPath);
    // Removes "[MAT_CAST_P]"; the cast stays.
    ~MaterialCastUtil();
    MaterialCastUtil(const MaterialCastUtil&) = delete;
    MaterialCastUtil& operator=(const MaterialCastUtil&) = delete;

    // Fills castFolder, modelName and castName from the path.
    void CreateMaterialCastName(const String& modelPath);

    // Null when there is no cast tree.
    Cast* GetCast() const { return cast; }
    const String& GetModelName() const { return modelName; }
    const String& GetCastName() const { return castName; }
    // The model's folder, shortcuts resolved, '/' separators, ending in '/'.
    const String& GetCastFolder() const { return castFolder; }

private:
    Cast* cast = nullptr;
    String modelName;
    String castName;
    String castFolder;
};
