/*
 * Splits a path with PathUtil::SplitPath and rebuilds its folder part, or picks out the last
 * folder.
 */
#include "workout/catalogue/PathHelper.h"

#include <vector>

#include "base/files/PathUtil.h"

String PathHelper::GetPath(const String& path) {
    String drive;
    std::vector<String> folders;
    String fileName;
    bool absolute = false;
    PathUtil::SplitPath(path, drive, folders, fileName, absolute);
    String result(drive);
    // The root slash goes after the drive and before the folders, so a relative path gets none.
    if (absolute) result.Append("/");
    for (const String& folder : folders) {
        result.Append(folder.c_str());
        result.Append("/");
    }
    return result;
}

String PathHelper::GetDirname(const String& path) {
    String drive;
    std::vector<String> folders;
    String fileName;
    bool absolute = false;
    PathUtil::SplitPath(path, drive, folders, fileName, absolute);
    return folders.empty() ? String::EMPTY : folders.back();
}
