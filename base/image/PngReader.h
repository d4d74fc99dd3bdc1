#pragma once
// PNG files through libpng: grey (8 bits with a grey ramp palette), RGB (24),
// palette (8), grey with alpha and RGBA (32). Other bit depths are brought to
// 8 bits a channel.
#include "base/image/ImageReader.h"

class PngReader : public ImageReader {
public:
    // Null on library errors, a short file or an unsupported colour type.
    Image* Read(File* file) override;
};
