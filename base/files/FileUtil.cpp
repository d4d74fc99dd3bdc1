/*
 * Answers directory questions by choosing one device through the file system and handing it the
 * call.
 */
#include "base/files/FileUtil.h"

#include "base/files/FileDevice.h"
#include "base/files/FileSystem.h"

String FileUtil::GetCurrentDirectory() {
    return FileSystem::Instance()->GetFileDevice(nullptr)->GetCurrentDirectory();
}

std::vector<String> FileUtil::EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                             FileEnumerationMode mode, bool caseSensitive) {
    FileSystem* fs = FileSystem::Instance();
    // The device receives this text too, so decoding cannot be left to the lookup alone.
    String decoded = fs->DecodePath(String(path));
    FileDevice* device = fs->GetFileDevice(decoded.c_str());
    return device->EnumerateFiles(decoded.c_str(), pattern, recursive, mode, caseSensitive);
}
