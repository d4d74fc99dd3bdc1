/*
 * Serves files from the disc through the DVD library. Opening hands out a StdFileImpl, existence
 * queries turn the path into an entry number, and enumeration walks directories depth first into
 * one result list. Calls that would create, delete or re-attribute something report success
 * without doing anything, and attributes and times come back as fixed defaults.
 */
#include "base/files/StdFileDevice.h"

#include <cstring>

#include "base/core/StringUtil.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFileImpl.h"
#include "platform/dvd/DVD.h"

FileImpl* StdFileDevice::Open(const char* path, File::FileAccessMode mode) const {
    auto* impl = new StdFileImpl();
    if (!impl->Open(path, mode)) {
        // The failed implementation is given up through its reference count, not deleted directly.
        impl->RemoveReference();
        return nullptr;
    }
    return impl;
}

bool StdFileDevice::FileExists(const char* path) const {
    s32 n = DVDConvertPathToEntrynum(path);
    // A negative number means the disc lacks the path. Directories have entries too, so they are
    // ruled out separately; PathExists accepts both.
    return n >= 0 && !DVDEntrynumIsDir(n);
}

bool StdFileDevice::PathExists(const char* path) const { return DVDConvertPathToEntrynum(path) >= 0; }

String StdFileDevice::GetCurrentDirectory() {
    char buffer[256] = {};
    DVDGetCurrentDir(buffer, sizeof buffer);
    // Forces a terminator, so that CopyFrom stops inside the buffer even when the path fills it.
    buffer[sizeof buffer - 1] = 0;
    String result;
    result.CopyFrom(buffer);
    return result;
}

bool StdFileDevice::SetCurrentDirectory(const char* path) { return DVDChangeDir(path) != 0; }

bool StdFileDevice::CreateDirectory(const char*) { return true; }

bool StdFileDevice::DeleteDirectory(const char*) { return true; }

bool StdFileDevice::DeleteFile(const char*) { return true; }

File::FileAttributes StdFileDevice::GetFileAttributes(const char*) { return 0; }

bool StdFileDevice::SetFileAttributes(const char*, File::FileAttributes) { return true; }

Time StdFileDevice::GetFileTime(const char*) { return Time(); }

std::vector<String> StdFileDevice::EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                                  FileUtil::FileEnumerationMode mode, bool caseSensitive) {
    std::vector<String> result;
    // Shortcuts are decoded once, here; the recursion below only extends the decoded path.
    String directory = FileSystem::Instance()->DecodePath(String(path));
    DoEnumerateFiles(result, directory, String(pattern), recursive, mode, caseSensitive);
    return result;
}

void StdFileDevice::DoEnumerateFiles(std::vector<String>& result, const String& directory,
                                     const String& patternIn, bool recursive,
                                     FileUtil::FileEnumerationMode mode, bool caseSensitive) {
    String pattern(patternIn);
    // Pattern and names are both lowered for the comparison, while the paths in the result keep
    // the disc's spelling.
    if (!caseSensitive) pattern.ToLower();
    DVDDir dir{};
    // A directory that cannot be opened adds nothing and is not reported as an error.
    if (!DVDOpenDir(directory.c_str(), &dir)) return;
    DVDDirEntry entry{};
    while (DVDReadDir(&dir, &entry)) {
        // Following these two entries would make the recursion revisit the same directories
        // without end.
        if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0) continue;
        String full;
        if (directory.Length() == 0) {
            full.CopyFrom(entry.name);
        } else {
            full = directory;
            full.Append("/");
            full.Append(entry.name);
        }
        String name;
        name.CopyFrom(entry.name);
        if (!caseSensitive) name.ToLower();
        bool wanted = entry.isDir ? (mode & FileUtil::FILE_ENUMERATION_DIRECTORIES) != 0
                                  : (mode & FileUtil::FILE_ENUMERATION_FILES) != 0;
        // The pattern is tested against the bare name, not the full path.
        if (wanted && StringUtil::Match(name.c_str(), pattern.c_str())) result.push_back(full);
        // Subdirectories are entered even if the mode or the pattern left them out of the result,
        // since their contents may still match.
        if (entry.isDir && recursive) DoEnumerateFiles(result, full, pattern, recursive, mode, caseSensitive);
    }
    DVDCloseDir(&dir);
}
