#pragma once
// JPEG files through libjpeg, decoded to 24-bit RGB (greyscale files too).
#include "base/image/ImageReader.h"

class JpegReader : public ImageReader {
public:
    // Null on any library error, a truncated file or an unsupported colour space.
    Image* Read(File* file) override;
};
