/*
 * Turns a path into an attached implementation; Close runs before the path is checked, so even a
 * refused path gives up the earlier handle.
 */
#include "base/files/StdFile.h"

#include "base/files/FileSystem.h"

StdFile::StdFile() = default;

StdFile::StdFile(const char* path, FileAccessMode mode) { Open(path, mode); }

bool StdFile::Open(const char* path, FileAccessMode mode) {
    Close();
    if (path == nullptr || path[0] == 0) return false;
    Attach(FileSystem::Instance()->Open(path, mode));
    return impl != nullptr;
}
