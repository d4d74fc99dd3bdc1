#pragma once
// Reads a region of a file ahead in two halves of one buffer: while the
// consumer works on one half, the next read fills the other. Reads are whole
// 32-byte blocks into 32-byte aligned halves so a disc file can read them
// directly. At most one read is in flight.
#include "base/files/File.h"
#include "base/files/InputStream.h"

class DoubleBufferedFileInputStream : public InputStream {
public:
    // bufferSize is rounded up to a multiple of 64 (two 32-byte halves at least).
    DoubleBufferedFileInputStream(const File& file, u32 offset, u32 length, u32 bufferSize);
    // Waits for a read still in flight before the buffer goes.
    ~DoubleBufferedFileInputStream() override;

    // Back to the start of the region (waits for a read in flight first).
    void Reset();
    // When the current half is used up: collects the read in flight and
    // starts the next one into the emptied half, then switches halves.
    void Update();
    // The next unread bytes of the current half and their count.
    const u8* GetAvailableData(u32& count);
    void ConsumeAvailableData(u32 count);

    bool IsEos() override;
    // True only when all size bytes were delivered.
    bool ReadData(void* buffer, u32 size) override;
    bool Skip(u32 size) override;
    u32 Length() override;
    // How far reading ahead has got (not how much was consumed).
    u32 Tell() override;

private:
    u8* HalfStart(int half) const;
    void FinishRead();

    File file;
    u32 offset;
    u32 length;        // the region; cut short when the file delivers less
    u8* buffer;
    u32 bufferSize;
    bool eos;
    u32 fetched;       // bytes of the region whose reads completed
    u32 inFlight;      // size of the read in flight, 0 when none
    int current;
    u8* next[2];
    u32 unread[2];
};
