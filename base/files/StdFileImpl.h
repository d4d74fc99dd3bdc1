#pragma once
// A disc file. Reads that meet the drive's alignment rules (32-byte aligned
// buffer, size a multiple of 32, position a multiple of 4) go directly and
// asynchronously to the caller's buffer; any other read is served at once
// through a 16 KB cache window. Disc trouble never fails a read: it stays
// pending while the file system's status reports the trouble and the drive
// is probed every 10 ms until the disc is back. Only when the program leaves
// (EndHeldReads) is a read the drive holds cancelled: it ends without data
// and the file closes, so that loaders can finish their jobs.
#include "base/files/FileImpl.h"
#include "base/files/Filename.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OS.h"

class StdFileImpl : public FileImpl {
public:
    static constexpr u32 kCacheCapacity = 0x4000;
    static constexpr s32 kReadPriority = 2;

    StdFileImpl();
    ~StdFileImpl() override;

    // False for "", a mode without the read bit, or a path the disc lacks.
    bool Open(const char* path, File::FileAccessMode mode);

    bool Close() override;
    bool IsValid() override;
    String GetDesc() override;
    int ReadAsync(void* buffer, u32 size) override;
    int WriteAsync(const void* data, u32 size) override;
    int GetAsyncStatus() override;
    u32 GetAsyncBytesProcessed() override;
    bool Eof() override;
    u32 Tell() override;
    void Seek(u32 offset, File::FileSeekMode mode) override;
    u32 Length() override;

    // The drive's status handled like a command status.
    static bool CheckDvdDrive();
    // Maps a trouble status onto the file system's status and starts the
    // drive check; false (nothing changed) for any other status.
    static bool HandleDvdError(int status);
    static void CheckDiskAsync();
    // Reset or power-off: from now on a read the drive still holds once it
    // has finished what it can is cancelled (false again: for tests).
    static void EndHeldReads(bool end);
    static bool HeldReadsEnded();
    static void CheckDiskAsyncCallback(s32 result, DVDCommandBlock* block);
    // Runs 10 ms after a check started; probes again while the status is bad.
    static void CheckDiskAlarmHandler(OSAlarm* alarm, OSContext* context);

private:
    bool CanReadAsync(const void* buffer, u32 size) const;
    u32 ReadSync(void* buffer, u32 size);
    void UpdateAsyncState();
    // The pending command is still waiting for the drive (or for the disc).
    static bool IsHeld(s32 status);
    // After EndHeldReads: cancels the pending command when the drive still
    // holds it, closing the file; true when it did.
    bool CancelHeldRead();

    s32 asyncState = 1;      // 1 over, 0 direct read pending, -2 refused
    u32 requestedSize = 0;
    DVDFileInfo fileInfo{};
    u32 position = 0;
    u32 length = 0;
    bool open = false;
    u32 cacheCapacity = kCacheCapacity;
    u32 cacheValid = 0;
    u8* cacheBlock = nullptr;  // capacity + 32 bytes; used from its first aligned address
    u8* cache = nullptr;
    u32 cacheStart = 0xFFFFFFFFu;
    Filename path;
};
