#pragma once
// An input stream over a byte buffer; the position never passes the end.
#include "base/files/InputStream.h"

class MemoryInputStream : public InputStream {
public:
    // With ownsData the buffer (array new) is freed by the destructor.
    MemoryInputStream(void* data, int size, bool ownsData);
    ~MemoryInputStream() override;

    bool IsEos() override;
    // Copies what is there; true only if all size bytes were.
    bool ReadData(void* buffer, u32 size) override;
    // Moves at most to the end; true only if all size bytes were there.
    bool Skip(u32 size) override;
    void SetCurrentPosition(u32 position);
    u32 Length() override;
    u32 Tell() override;

private:
    u8* data;
    u32 size;
    bool ownsData;
    u32 position;
};
