/*
 * Holds one reference on the file per handle, taken on construction or copy and dropped on
 * destruction or reassignment; the item pointer is only borrowed.
 */
#pragma once
// A handle on one model, mesh or animation of a file that keeps the file alive.
#include "animation_format/MarrowStoredStructures.h"

template <class File, class T>
class MarrowResource {
public:
    MarrowResource() = default;
    MarrowResource(const File* file, T* item) : item(item), file(const_cast<File*>(file)) {
        if (this->file) {
            this->file->AddReference();
        }
    }
    MarrowResource(const MarrowResource& other) { *this = other; }
    MarrowResource& operator=(const MarrowResource& other) {
        if (this == &other) {
            return *this;
        }
        if (other.file) {
            // Referenced before the old file is dropped, so assigning between two handles on one
            // file cannot bring its count to zero.
            other.file->AddReference();
        }
        Release();
        file = other.file;
        item = other.item;
        return *this;
    }
    virtual ~MarrowResource() { Release(); }

    T* GetItem() const { return item; }
    File* GetFile() const { return file; }

private:
    void Release() {
        if (file) {
            File* dropped = file;
            // Cleared first, since dropping the last reference may destroy the file.
            file = nullptr;
            dropped->RemoveReference();
        }
    }
    T* item = nullptr;
    File* file = nullptr;
};
