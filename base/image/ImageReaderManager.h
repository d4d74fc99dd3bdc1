#pragma once
// The image readers by file extension, registered by static initialisers
// (in the order bmp, jpg, tga, png).
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class Image;
class ImageReader;

class ImageReaderManager : public Singleton<ImageReaderManager, 4> {
public:
    struct ImageReaderInfo {
        ImageReader* reader;  // owned
        String extension;
    };

    ImageReaderManager() = default;
    ~ImageReaderManager() override;

    // Takes ownership; returns 0.
    int RegisterReader(ImageReader* reader, const char* extension);
    // The reader for the path's extension (letters without regard to case);
    // null for a missing file, an unknown extension or a reader's failure.
    Image* ReadImage(const char* path);
    // The first reader registered for the extension, or null.
    ImageReader* FindReader(const char* extension) const;

private:
    std::vector<ImageReaderInfo> readers;
};
