#pragma once
// Decodes one image file format.
class File;
class Image;

class ImageReader {
public:
    virtual ~ImageReader() = default;
    // A new image (the caller's) or null for an unsupported or broken file.
    virtual Image* Read(File* file) = 0;
};
