#pragma once
// An output stream over a File (not owned).
#include "base/files/File.h"
#include "base/files/OutputStream.h"

class FileOutputStream : public OutputStream {
public:
    explicit FileOutputStream(File* file);
    ~FileOutputStream() override = default;

    // False when the file wrote fewer bytes.
    bool WriteData(const void* data, u32 size) override;
    u32 Tell() override;

private:
    File* file;
};
