/*
 * Declares a thin adapter that adds no fields to FileDevice: mounts, indexes and locking stay in
 * DataFileSystem, so a mount or unmount there shows at the next call here.
 */
#pragma once
// The mounted archives as a file device (priority 1, asked before the disc).
#include "base/files/FileDevice.h"

class DataFileDevice : public FileDevice {
public:
    FileImpl* Open(const char* path, File::FileAccessMode mode) const override;
    bool FileExists(const char* path) const override;
    // The unpacked size.
    u32 FileLength(const char* path) override;
    // False for every path, even a directory that members lie in.
    bool PathExists(const char* path) const override;
    String GetCurrentDirectory() override;
    bool SetCurrentDirectory(const char* path) override;
    bool CreateDirectory(const char* path) override;
    bool DeleteDirectory(const char* path) override;
    bool DeleteFile(const char* path) override;
    File::FileAttributes GetFileAttributes(const char* path) override;
    bool SetFileAttributes(const char* path, File::FileAttributes attributes) override;
    // The moment of the call, not a stored time, so repeated calls can differ.
    Time GetFileTime(const char* path) override;
    std::vector<String> EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                       FileUtil::FileEnumerationMode mode, bool caseSensitive) override;
};
