#pragma once
// PNG files through libpng: 8-bit images with their palette, 24-bit RGB,
// 32-bit RGBA; other depths are written as RGBA through their colours.
#include "base/image/ImageWriter.h"

class PngWriter : public ImageWriter {
public:
    // False on library errors or a short write.
    bool Write(Image* image, File* file) override;
};
