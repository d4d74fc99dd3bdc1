/*
 * Takes path text apart and puts it together again, working on the characters alone without asking
 * any device. SplitPath feeds the functions that return a directory part or file name, and
 * ExtensionDot feeds the three extension functions. ConvertDelimiters and CalcPathHash each walk
 * the text once by themselves. No state is kept between calls.
 */
#include "base/files/PathUtil.h"

#include <cstring>
#include <string>

// The extern declaration in the header gives this external linkage; a const at this level would
// otherwise be local to the file.
const char PATH_DELIMITER[] = "/";

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int LastSeparator(const char* text, int length) {
    for (int i = length - 1; i >= 0; --i) {
        if (IsSeparator(text[i])) return i;
    }
    return -1;
}

// Index of the extension's '.', or -1 when the last '.' is not in the file name.
int ExtensionDot(const String& path) {
    const char* t = path.c_str();
    int n = path.Length();
    int dot = -1;
    for (int i = n - 1; i >= 0; --i) {
        if (t[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot < 0) return -1;
    // Without a separator LastSeparator gives -1, so any dot passes. In "a.b/c" the dot at 1 lies
    // before the separator at 3, so there is no extension.
    return dot > LastSeparator(t, n) ? dot : -1;
}

u32 RotateLeft7(u32 v) { return (v << 7) | (v >> 25); }

}  // namespace

// For "C:/a/b.txt" this gives drive "C:", absolute true, directories {"a"} and file name "b.txt".
// The outputs are cleared before path is read, so path must not be the same object as drive or
// fileName.
void PathUtil::SplitPath(const String& path, String& drive, std::vector<String>& directories,
                         String& fileName, bool& absolute) {
    drive = String();
    directories.clear();
    fileName = String();
    absolute = false;
    const char* t = path.c_str();
    int n = path.Length();
    if (n == 0) return;
    int pos = 0;
    const char* colon = std::strchr(t, ':');
    if (colon != nullptr) {
        int end = int(colon - t) + 1;
        drive.CopyFrom(t, 0, unsigned(end));
        pos = end;
    }
    if (pos < n && IsSeparator(t[pos])) {
        absolute = true;
        ++pos;
    }
    // Stores at least one element, possibly an empty one; the step after the loop sorts out the
    // last.
    for (;;) {
        int next = pos;
        while (next < n && !IsSeparator(t[next])) ++next;
        String element;
        element.CopyFrom(t, unsigned(pos), unsigned(next - pos));
        directories.push_back(element);
        if (next >= n) break;
        pos = next + 1;
    }
    // "a/b" moves "b" to the file name, while "a/b/" has left an empty last element, which is
    // dropped and the file name stays empty.
    if (!IsSeparator(t[n - 1]) && !directories.empty()) {
        fileName = directories.back();
        directories.pop_back();
    } else if (!directories.empty() && directories.back().Length() == 0) {
        // The text after a trailing separator is empty: no element.
        directories.pop_back();
    }
}

String PathUtil::GetPath(const String& path) {
    String drive, file;
    std::vector<String> dirs;
    bool absolute = false;
    SplitPath(path, drive, dirs, file, absolute);
    // The drive is not part of the result: "C:/a/b.txt" gives "/a/".
    String result(absolute ? PATH_DELIMITER : "");
    for (const String& d : dirs) {
        result.Append(d.c_str());
        result.Append(PATH_DELIMITER);
    }
    return result;
}

String PathUtil::GetFileName(const String& path) {
    String drive, file;
    std::vector<String> dirs;
    bool absolute = false;
    SplitPath(path, drive, dirs, file, absolute);
    return file;
}

String PathUtil::GetParentPath(const String& path) {
    String drive, file;
    std::vector<String> dirs;
    bool absolute = false;
    SplitPath(path, drive, dirs, file, absolute);
    String result(drive);
    if (absolute) result.Append(PATH_DELIMITER);
    // Leaves out the last directory but keeps the file name: "C:/a/b/c.txt" gives "C:/a/c.txt".
    // Writing i + 1 < size avoids the wrap that size - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < dirs.size(); ++i) {
        result.Append(dirs[i].c_str());
        result.Append(PATH_DELIMITER);
    }
    result.Append(file.c_str());
    return result;
}

String PathUtil::GetExtension(const String& path) {
    int dot = ExtensionDot(path);
    if (dot < 0) return String("");
    // For "a.tar.gz" the dot is at 5 and the length 8, so two characters from index 6 give "gz".
    return path.SubString(dot + 1, path.Length() - dot - 1);
}

String PathUtil::StripExtension(const String& path) {
    int dot = ExtensionDot(path);
    if (dot < 0) return path;
    return path.Left(dot);
}

String PathUtil::ChangeExtension(const String& path, const String& extension) {
    String result = StripExtension(path);
    // The dot is added here, so extension comes without one: "a.png" with "dds" gives "a.dds".
    result.Append(".");
    result.Append(extension.c_str());
    return result;
}

String PathUtil::IncludeTrailingPathDelimiter(const String& path) {
    int n = path.Length();
    // An empty path stays empty; a delimiter would turn it into the root.
    if (n == 0 || IsSeparator(path.c_str()[n - 1])) return path;
    String result(path);
    result.Append(PATH_DELIMITER);
    return result;
}

String PathUtil::ConvertDelimiters(const String& path, char delimiter) {
    const char target = delimiter == '\\' ? '\\' : '/';
    const char* t = path.c_str();
    int n = path.Length();
    // One pass gives the same result as converting and then collapsing
    // doubled separators until none is left.
    std::string out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        char c = t[i];
        if (target == '\\' ? c == '/' : c == '\\') c = target;
        // Compares with the last character written, after conversion, so mixed runs collapse too:
        // "a\/b" becomes "a/b" for '/'.
        if (c == target && !out.empty() && out.back() == target) continue;
        out.push_back(c);
    }
    String result;
    result.CopyFrom(out.c_str());
    return result;
}

u32 PathUtil::CalcPathHash(const String& path) { return CalcPathHash(path.c_str()); }

u32 PathUtil::CalcPathHash(const char* path) {
    u32 h = 0;
    // A null path hashes to 0, as an empty one does.
    if (path == nullptr) return h;
    bool separator = false;
    for (const char* p = path; *p != 0; ++p) {
        char b = *p;
        if (b == '/' || b == '\\') {
            // Only the first separator of a run is mixed in, so "a/b", "a\b" and "a//b" share one
            // hash.
            if (!separator) {
                h = RotateLeft7(h ^ 0x20u);
                separator = true;
            }
            continue;
        }
        u32 t = u32(s32(s8(b)));  // bytes from 0x80 are taken sign-extended
        // "A" and "a" both enter as 0x61 and hash to 0x3080, which is 0x61 rotated left by 7.
        if (b >= 'A' && b <= 'Z') t = u32(b - 'A' + 'a');
        h = RotateLeft7(h ^ t);
        separator = false;
    }
    return h;
}
