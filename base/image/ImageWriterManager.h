#pragma once
// The image writers by file extension, registered by static initialisers.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class ImageWriter;

class ImageWriterManager : public Singleton<ImageWriterManager, 4> {
public:
    struct ImageWriterInfo {
        ImageWriter* writer;  // owned
        String extension;
    };

    ImageWriterManager() = default;
    ~ImageWriterManager() override;

    // Takes ownership; returns 0.
    int RegisterWriter(ImageWriter* writer, const char* extension);
    // The first writer registered for the extension (without regard to case), or null.
    ImageWriter* FindWriter(const char* extension) const;

private:
    std::vector<ImageWriterInfo> writers;
};
