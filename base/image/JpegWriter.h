#pragma once
// JPEG files through libjpeg (baseline, RGB). Parameters: "quality" (integer,
// default 100) and "comment" (text written as a comment marker).
#include "base/image/ImageWriter.h"

class JpegWriter : public ImageWriter {
public:
    // False on a library error or a short write.
    bool Write(Image* image, File* file) override;
};
