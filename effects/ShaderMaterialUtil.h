#pragma once
// Serialises one user-flag bit of a material as a bool.
#include "effects/MaterialUserFlags.h"

class Serializer;

class ShaderMaterialUtil {
public:
    // Hands the serializer the bit as a bool under `name`; a value read
    // replaces the bit, a value written leaves it as it was.
    static void SetFlagIfEnabled(Serializer* serializer, const char* name, MaterialUserFlags::Bits bit,
                                 unsigned& flags);
};
