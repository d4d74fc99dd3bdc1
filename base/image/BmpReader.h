#pragma once
// Uncompressed BMP files of 1, 4, 8, 24 and 32 bits a pixel.
#include "base/image/ImageReader.h"

class BmpReader : public ImageReader {
public:
    // Null for compression, an unsupported depth, a bad size or a short file.
    Image* Read(File* file) override;
};
