/*
 * Keeps a copy of the sound's name and reports success, with a null name stored as an empty
 * string.
 */
#include "ui/CVeskSound.h"

namespace CVesk {

vesk::Result CVeskSound::Load(const char* name_) {
    name.CopyFrom(name_ != nullptr ? name_ : "");
    return vesk::Result::kOk;
}

}  // namespace CVesk
