#pragma once
// Block compressor created by name (GenericFactory<Compressor, String>).
#include "base/core/Parameterizable.h"
#include "platform/os/OSTypes.h"

class Compressor : public Parameterizable {
public:
    ~Compressor() override = default;
    // destinationSize: the destination's capacity in, the bytes written out.
    virtual bool CompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                               u32& destinationSize) = 0;
};
