/*
 * Passes one bit of a flag word through a serializer as a bool, leaving the word's other bits
 * alone so several calls can share it.
 */
#include "effects/ShaderMaterialUtil.h"

#include "base/serialization/Serializer.h"

void ShaderMaterialUtil::SetFlagIfEnabled(Serializer* serializer, const char* name, MaterialUserFlags::Bits bit,
                                          unsigned& flags) {
    bool value = (flags & bit) != 0;
    serializer->Update(name, &value);
    if (!serializer->IsReading()) return;
    if (value) {
        flags |= bit;
    } else {
        flags &= ~static_cast<unsigned>(bit);
    }
}
