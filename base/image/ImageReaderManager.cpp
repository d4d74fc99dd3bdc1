/*
 * Picks an image decoder by file extension and runs it on an opened file. Readers are added to a
 * list that owns them, and ReadImage looks one up, opens the path and hands the file over. The
 * same reader object serves each later file of its extension.
 */
#include "base/image/ImageReaderManager.h"

#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "base/image/ImageReader.h"

ImageReaderManager::~ImageReaderManager() {
    while (!readers.empty()) {
        delete readers.back().reader;
        readers.pop_back();
    }
}

int ImageReaderManager::RegisterReader(ImageReader* reader, const char* extension) {
    ImageReaderInfo info{reader, String()};
    info.extension.CopyFrom(extension);
    readers.push_back(info);
    return 0;
}

// Searches in order of registration, so a second reader for an extension is not reached.
ImageReader* ImageReaderManager::FindReader(const char* extension) const {
    String ext(extension != nullptr ? extension : "");
    for (const ImageReaderInfo& info : readers) {
        if (info.extension.CompareNoCase(ext) == 0) return info.reader;
    }
    return nullptr;
}

Image* ImageReaderManager::ReadImage(const char* path) {
    if (path == nullptr || !FileSystem::Instance()->FileExists(path)) return nullptr;
    String ext = PathUtil::GetExtension(String(path));
    ext.ToLower();
    ImageReader* reader = FindReader(ext.c_str());
    if (reader == nullptr) return nullptr;
    // The file lives on the stack for this call, so a reader must not keep the pointer.
    StdFile file(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (!file.IsValid()) return nullptr;
    Image* image = reader->Read(&file);
    file.Close();
    return image;
}
