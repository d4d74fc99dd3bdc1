#pragma once
// A stored file name: the path and the text of its editor hint.
#include "base/core/String.h"

class Filename {
public:
    Filename();
    Filename(const Filename& other);
    Filename& operator=(const Filename& other);
    ~Filename();

    void Set(const String& path);
    String GetString() const;

private:
    String path;
    String hint;
};

// The editor's conversion of a chosen file into a stored name: the working
// directory (setting "Common/workingDirectory") becomes "[PP]", shortcuts are
// re-applied and separators normalised to '/'.
String ConvertFilename(const String& path);
