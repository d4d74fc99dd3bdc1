#pragma once
// A source of files that the file system asks in priority order.
#include <vector>

#include "base/core/String.h"
#include "base/core/Time.h"
#include "base/files/File.h"
#include "base/files/FileUtil.h"

class FileImpl;

class FileDevice {
public:
    virtual ~FileDevice() = default;

    // A new implementation with one reference (the caller's), or null.
    virtual FileImpl* Open(const char* path, File::FileAccessMode mode) const = 0;
    virtual bool FileExists(const char* path) const = 0;
    // Opens with mode 9, seeks to the end and takes the position; 0 when the
    // open fails.
    virtual u32 FileLength(const char* path);
    virtual bool PathExists(const char* path) const = 0;
    virtual String GetCurrentDirectory() = 0;
    virtual bool SetCurrentDirectory(const char* path) = 0;
    virtual bool CreateDirectory(const char* path) = 0;
    virtual bool DeleteDirectory(const char* path) = 0;
    virtual bool DeleteFile(const char* path) = 0;
    virtual File::FileAttributes GetFileAttributes(const char* path) = 0;
    virtual bool SetFileAttributes(const char* path, File::FileAttributes attributes) = 0;
    virtual Time GetFileTime(const char* path) = 0;
    virtual std::vector<String> EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                               FileUtil::FileEnumerationMode mode,
                                               bool caseSensitive) = 0;
};
