#pragma once
// A loaded animation file's runtime record and the name it was registered
// under, reference counted (atomic: files are made on loader threads and
// dropped on the main thread). Not copyable.
#include "animation_format/MarrowFile.h"
#include "base/core/ReferenceCounted.h"
#include "base/core/String.h"

class MarrowFileBase : public ReferenceCounted {
public:
    MarrowFileBase(marrow_file* file, const String& path) : file(file), path(path) {}
    ~MarrowFileBase() override;
    MarrowFileBase(const MarrowFileBase&) = delete;
    MarrowFileBase& operator=(const MarrowFileBase&) = delete;

    marrow_file* GetRuntimeFile() const { return file; }
    const String& GetPath() const { return path; }

protected:
    marrow_file* file;  // null for raw images and files not loaded yet
    String path;
};
