#pragma once
// JPEG files through libjpeg, decoded to 24-bit RGB (greyscale files too).
#include "base/image/ImageReader.h"

class JpegReader : public ImageReader {
public:
    // Null on any library error, a truncated file or scan, an unsupported
    // colour space, or a picture of more pixels than 1,024 a byte of the file.
    Image* Read(File* file) override;
};
