#pragma once
// Delivers the unpacked bytes of a zlib stream stored in a region of a file,
// reading the compressed bytes ahead in 64 KB halves.
#include "base/files/DoubleBufferedFileInputStream.h"
#include "base/files/InputStream.h"
#include "base/files/ZLibStreamBase.h"

class ZLibBufferedInputStream : public InputStream {
public:
    static constexpr u32 kBufferSize = 0x20000;

    ZLibBufferedInputStream(const File& file, u32 offset, u32 compressedSize, u32 unpackedSize);
    ~ZLibBufferedInputStream() override;

    // True only when exactly size bytes were produced.
    bool ReadData(void* buffer, u32 size) override;
    // Back to the first byte (inflates from the start again).
    void Restart();
    bool Close();
    u32 Length() override;
    u32 Tell() override;
    // Every unpacked byte was delivered, or the stream can deliver no more.
    bool IsEos() override;

private:
    DoubleBufferedFileInputStream input;
    ZLibStreamBase zlib;
    u32 unpackedLength;
    u32 delivered;
    bool ended;  // zlib reported the stream's end or an error
};
