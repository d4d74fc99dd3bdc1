#pragma once
// Encodes images in one file format; options are named parameters.
#include "base/core/Parameterizable.h"

class File;
class Image;

class ImageWriter : public Parameterizable {
public:
    ~ImageWriter() override = default;
    virtual bool Write(Image* image, File* file) = 0;
};
