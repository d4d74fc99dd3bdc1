#pragma once
// TGA files of 8 (colour-mapped, 24-bit map), 24 and 32 bits, top row first.
#include "base/image/ImageWriter.h"

class TgaWriter : public ImageWriter {
public:
    // False for other depths or a short write.
    bool Write(Image* image, File* file) override;
};
