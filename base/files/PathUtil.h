#pragma once
// Path text functions. Separators are '/' and '\' alike; every result is a new
// String.
#include <vector>

#include "base/core/String.h"

// The separator the program writes.
extern const char PATH_DELIMITER[];

class PathUtil {
public:
    // drive: up to and including the first ':'; absolute: a separator follows
    // it; directories: the elements between separators (doubled separators give
    // empty elements); fileName: the last element unless the path ends with a
    // separator.
    static void SplitPath(const String& path, String& drive, std::vector<String>& directories,
                          String& fileName, bool& absolute);
    static String GetPath(const String& path);
    static String GetFileName(const String& path);
    static String GetParentPath(const String& path);
    // The text after the last '.', when that '.' lies after the last separator.
    static String GetExtension(const String& path);
    static String StripExtension(const String& path);
    static String ChangeExtension(const String& path, const String& extension);
    static String IncludeTrailingPathDelimiter(const String& path);
    // Every separator becomes `delimiter` ('\' or, for any other value, '/'),
    // and runs of separators collapse to one.
    static String ConvertDelimiters(const String& path, char delimiter);
    // The archive index key: case-insensitive for ASCII letters, a run of
    // separators counts as one space.
    static u32 CalcPathHash(const String& path);
    static u32 CalcPathHash(const char* path);
};
