#pragma once
// A section path in which every name is followed by "/": "a/b/".
#include "base/core/String.h"

class PathBuilder {
public:
    PathBuilder();
    ~PathBuilder();

    void Push(const char* name);
    // Removes the last name with its slash; "" stays "".
    void Pop();

    const String& GetPath() const { return path; }
    operator const String&() const { return path; }

private:
    String path;
};
