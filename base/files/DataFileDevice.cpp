/*
 * Passes opens, existence checks, lengths and listings on to the DataFileSystem singleton, which
 * takes the file system lock itself. The directory, delete and attribute-setting calls refuse with
 * fixed answers and never look at the archives.
 */
#include "base/files/DataFileDevice.h"

#include "base/files/DataFileSystem.h"

// Null when the mode asks for write or append access, or when no mounted archive lists the path.
FileImpl* DataFileDevice::Open(const char* path, File::FileAccessMode mode) const {
    return DataFileSystem::Instance()->OpenFromDataFile(path, mode);
}

bool DataFileDevice::FileExists(const char* path) const { return DataFileSystem::Instance()->FileExists(path); }

// True picks the unpacked size over the stored one; a path that isn't found gives 0, just as an
// empty member does.
u32 DataFileDevice::FileLength(const char* path) { return DataFileSystem::Instance()->FileLength(path, true); }

bool DataFileDevice::PathExists(const char*) const { return false; }

String DataFileDevice::GetCurrentDirectory() { return String(""); }

bool DataFileDevice::SetCurrentDirectory(const char*) { return false; }

bool DataFileDevice::CreateDirectory(const char*) { return false; }

bool DataFileDevice::DeleteDirectory(const char*) { return false; }

bool DataFileDevice::DeleteFile(const char*) { return false; }

File::FileAttributes DataFileDevice::GetFileAttributes(const char*) { return 3; }

bool DataFileDevice::SetFileAttributes(const char*, File::FileAttributes) { return false; }

Time DataFileDevice::GetFileTime(const char*) { return Time::GetCurrentTime(); }

std::vector<String> DataFileDevice::EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                                   FileUtil::FileEnumerationMode mode, bool caseSensitive) {
    // The listing yields member files only, so a request for directories alone has nothing to
    // return.
    if (mode == FileUtil::FILE_ENUMERATION_DIRECTORIES) return {};
    return DataFileSystem::Instance()->EnumerateFiles(path, pattern, recursive, caseSensitive);
}
