#pragma once
// The game's sound, loaded from a resolved path.
#include "ui_middleware/Resource.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Sound : public Resource {
public:
    virtual Result Load(const char* path) = 0;
};

}  // namespace vesk
