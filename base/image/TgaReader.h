#pragma once
// TGA files: colour-mapped (types 1 and 9, 8 bits) and true colour (types 2
// and 10; 16, 24 and 32 bits), raw or run-length.
#include "base/image/ImageReader.h"

class TgaReader : public ImageReader {
public:
    // Null for an unsupported type or depth, a bad size or a short file.
    Image* Read(File* file) override;
};
