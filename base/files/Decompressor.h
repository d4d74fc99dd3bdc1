#pragma once
// Block decompressor created by name (GenericFactory<Decompressor, String>).
#include "base/core/Parameterizable.h"
#include "platform/os/OSTypes.h"

class Decompressor : public Parameterizable {
public:
    ~Decompressor() override = default;
    // destinationSize: the destination's capacity in, the bytes written out.
    virtual bool DecompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                                 u32& destinationSize) = 0;
};
