#pragma once
// A game Texture loaded from a file, shared per resolved path.
#include "ui_middleware/SharedGameObject.h"

namespace vesk {

class SharedTexture : public SharedGameObject<FileId, SharedTexture, Texture> {
public:
    explicit SharedTexture(const FileId& id) : SharedGameObject(id) {}
    Texture* GetTexture() const { return GetObject(); }
};

}  // namespace vesk
