#pragma once
// A game Sound loaded from a file, shared per resolved path.
#include "ui_middleware/SharedGameObject.h"

namespace vesk {

class SharedSound : public SharedGameObject<FileId, SharedSound, Sound> {
public:
    explicit SharedSound(const FileId& id) : SharedGameObject(id) {}
    Sound* GetSound() const { return GetObject(); }
};

}  // namespace vesk
