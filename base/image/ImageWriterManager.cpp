/*
 * Keeps the list of image encoders by file extension, owns them and deletes them with itself.
 * Lookup walks the list in order of registration, so the earliest match wins.
 */
#include "base/image/ImageWriterManager.h"

#include "base/image/ImageWriter.h"

ImageWriterManager::~ImageWriterManager() {
    while (!writers.empty()) {
        delete writers.back().writer;
        writers.pop_back();
    }
}

int ImageWriterManager::RegisterWriter(ImageWriter* writer, const char* extension) {
    ImageWriterInfo info{writer, String()};
    info.extension.CopyFrom(extension);
    writers.push_back(info);
    return 0;
}

// A null extension is looked up as an empty one.
ImageWriter* ImageWriterManager::FindWriter(const char* extension) const {
    String ext(extension != nullptr ? extension : "");
    for (const ImageWriterInfo& info : writers) {
        if (info.extension.CompareNoCase(ext) == 0) return info.writer;
    }
    return nullptr;
}
