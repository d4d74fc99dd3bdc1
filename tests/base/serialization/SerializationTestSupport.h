#pragma once
// A File over a growing byte vector, so writers can be tested without a disc.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/files/File.h"
#include "base/files/FileImpl.h"
#include "base/files/MemoryFile.h"

namespace serialization_test {

using Bytes = std::vector<unsigned char>;

class VectorFileImpl : public FileImpl {
public:
    explicit VectorFileImpl(Bytes* target) : bytes(target) {}
    bool Close() override { return true; }
    bool IsValid() override { return true; }
    int ReadAsync(void* buffer, u32 size) override {
        const u32 n = std::min<u32>(size, u32(bytes->size()) - position);
        if (n > 0) std::memcpy(buffer, bytes->data() + position, n);
        position += n;
        asyncBytesProcessed = n;
        return 1;
    }
    int WriteAsync(const void* data, u32 size) override {
        if (position + size > bytes->size()) bytes->resize(position + size);
        std::memcpy(bytes->data() + position, data, size);
        position += size;
        asyncBytesProcessed = size;
        return 1;
    }
    int GetAsyncStatus() override { return 1; }
    bool Eof() override { return position >= bytes->size(); }
    u32 Tell() override { return position; }
    void Seek(u32 offset, File::FileSeekMode) override { position = std::min<u32>(offset, u32(bytes->size())); }
    u32 Length() override { return u32(bytes->size()); }

private:
    Bytes* bytes;
    u32 position = 0;
};

// Writes into (and reads from) the vector it is given.
class VectorFile : public File {
public:
    explicit VectorFile(Bytes* bytes) { Attach(new VectorFileImpl(bytes)); }
};

// A read-only File over a copy of bytes.
inline MemoryFile ReadFile(const Bytes& bytes) {
    unsigned char* copy = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return MemoryFile(copy, u32(bytes.size()), true);
}

inline MemoryFile ReadText(const char* text) {
    return ReadFile(Bytes(reinterpret_cast<const unsigned char*>(text),
                          reinterpret_cast<const unsigned char*>(text) + std::strlen(text)));
}

}  // namespace serialization_test
