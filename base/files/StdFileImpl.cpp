#include "base/files/StdFileImpl.h"

#include "base/core/HangGuard.h"
#include "base/files/FileAlignment.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/files/FileSystem.h"
#include "platform/os/OSHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace {

// Set once the program leaves: held reads are cancelled.
std::atomic<bool> heldReadsEnded{false};
// A read the drive holds is looked at again after this long (File::Read).
constexpr u32 kHeldReadPollMs = 1;

// Drive-check state shared by all disc files; touched with interrupts disabled.
bool diskCheckPending = false;
bool alarmPending = false;
DVDCommandBlock diskCheckBlock{};

// The drive re-check alarm; its record lives for the whole program.
OSAlarm& DiskCheckAlarm() {
    static OSAlarm* alarm = [] {
        auto* a = new OSAlarm();
        OSCreateAlarm(a);
        return a;
    }();
    return *alarm;
}

}  // namespace

StdFileImpl::StdFileImpl() = default;

StdFileImpl::~StdFileImpl() {
    if (open) DVDClose(&fileInfo);
    open = false;
    delete[] cacheBlock;
}

bool StdFileImpl::Open(const char* name, File::FileAccessMode mode) {
    if (name == nullptr || name[0] == 0) return false;
    if ((mode & File::FILE_ACCESS_READ) == 0) return false;
    if (open) Close();
    path.Set(String(name));
    open = DVDOpen(name, &fileInfo) != 0;
    position = 0;
    cacheStart = 0;
    cacheValid = 0;
    asyncBytesProcessed = 0;
    asyncState = 1;
    length = open ? fileInfo.length : 0;
    return open;
}

bool StdFileImpl::Close() {
    bool wasOpen = open;
    open = false;
    position = 0;
    cacheStart = 0;
    cacheValid = 0;
    asyncBytesProcessed = 0;
    asyncState = 1;
    return wasOpen && DVDClose(&fileInfo) != 0;
}

bool StdFileImpl::IsValid() { return open; }

String StdFileImpl::GetDesc() { return path.GetString(); }

bool StdFileImpl::CanReadAsync(const void* buffer, u32 size) const {
    return (reinterpret_cast<uintptr_t>(buffer) & 31) == 0 && (size & 31) == 0 && (position & 3) == 0;
}

int StdFileImpl::ReadAsync(void* buffer, u32 size) {
    if (!open) return -1;
    // A direct read still in flight owns the drive's command block.
    if (asyncState == 0) return -3;
    if (CanReadAsync(buffer, size) && position <= 0x7FFFFFFFu && size <= 0x7FFFFFFFu) {
        asyncBytesProcessed = 0;
        requestedSize = size;
        BOOL accepted = DVDReadAsyncPrio(&fileInfo, buffer, s32(size), s32(position), nullptr, kReadPriority);
        asyncState = accepted ? 0 : -2;
        return asyncState;
    }
    asyncBytesProcessed = ReadSync(buffer, size);
    asyncState = 1;
    return asyncState;
}

int StdFileImpl::WriteAsync(const void*, u32) {
    // The disc is read-only: the write is over at once with nothing written.
    // The count of an earlier read must not pass for the write's.
    if (!open) return -1;
    if (asyncState == 0) return -3;  // a direct read in flight keeps its state
    asyncBytesProcessed = 0;
    asyncState = 1;
    return 1;
}

bool StdFileImpl::IsHeld(s32 status) {
    switch (status) {
        case DVD_STATE_BUSY:
        case DVD_STATE_WAITING:
        case DVD_STATE_FATAL_ERROR:
        case DVD_STATE_NO_DISK:
        case DVD_STATE_WRONG_DISK:
        case DVD_STATE_RETRY: return true;
        default: return false;
    }
}

void StdFileImpl::EndHeldReads(bool end) { heldReadsEnded.store(end); }

bool StdFileImpl::HeldReadsEnded() { return heldReadsEnded.load(); }

bool StdFileImpl::CancelHeldRead() {
    if (!heldReadsEnded.load() || !open) return false;
    DVDWaitIdle();  // what the drive can still do, it does
    if (!IsHeld(DVDGetCommandBlockStatus(&fileInfo.cb))) return false;
    // Closing cancels the queued command: the drive never writes to the
    // buffer afterwards.
    DVDClose(&fileInfo);
    open = false;
    return true;
}

void StdFileImpl::UpdateAsyncState() {
    if (asyncState != 0) return;
    if (CancelHeldRead()) {
        asyncBytesProcessed = 0;
        asyncState = 1;
        return;
    }
    s32 s = DVDGetCommandBlockStatus(&fileInfo.cb);
    if (HandleDvdError(s)) return;
    asyncBytesProcessed = fileInfo.cb.transferredSize.load(std::memory_order_acquire);
    if (s == DVD_STATE_END) {
        asyncState = 1;
        position += asyncBytesProcessed;
    } else if (s != DVD_STATE_BUSY && s != DVD_STATE_WAITING) {
        // Cancelled or ignored: the read is over without data.
        asyncBytesProcessed = 0;
        asyncState = 1;
    }
}

int StdFileImpl::GetAsyncStatus() {
    UpdateAsyncState();
    return asyncState;
}

u32 StdFileImpl::GetAsyncBytesProcessed() {
    UpdateAsyncState();
    return asyncBytesProcessed;
}

bool StdFileImpl::Eof() { return s32(position) >= s32(length); }

u32 StdFileImpl::Tell() { return position; }

void StdFileImpl::Seek(u32 offset, File::FileSeekMode mode) {
    switch (mode) {
        case File::FILE_SEEK_START: position = offset; break;
        case File::FILE_SEEK_CURRENT: position += offset; break;
        case File::FILE_SEEK_END: position = length + offset; break;
        default: break;
    }
}

u32 StdFileImpl::Length() { return length; }

u32 StdFileImpl::ReadSync(void* buffer, u32 size) {
    if (cacheBlock == nullptr) {
        cacheBlock = new u8[cacheCapacity + 32];
        cache = cacheBlock + ((32 - (reinterpret_cast<uintptr_t>(cacheBlock) & 31)) & 31);
        cacheValid = 0;
    }
    u8* out = static_cast<u8*>(buffer);
    u32 copied = 0;
    // Only bytes that really are in the file are delivered: a position at or
    // past the end reads nothing.
    while (copied < size && position < length) {
        if (position < cacheStart || position - cacheStart >= cacheValid) {
            cacheStart = position & ~31u;
            u32 valid = std::min(cacheCapacity, length - cacheStart);
            cacheValid = 0;
            if (!DVDReadAsyncPrio(&fileInfo, cache, s32(AlignUp32(valid)), s32(cacheStart), nullptr,
                                  kReadPriority)) {
                break;
            }
            s32 s;
            // Other threads wait for a read the drive holds, idle (File::Read).
            // The frame's own thread of a headless run cannot: the drive's
            // error or spin-up ends only as frames go by, and none does while
            // the frame waits. Once the drive has done all it can, the read
            // fails there as a drive error (nothing delivered), and the frame
            // goes on to the disc-error screen.
            const bool mainThread = OSHostIsMainThread();
            const HangGuard guard(HangGuard::Applies() ? ("the read of " + path.GetString()).c_str() : "");
            bool failed = false;
            for (;;) {
                s = DVDGetCommandBlockStatus(&fileInfo.cb);
                if (s == DVD_STATE_BUSY || s == DVD_STATE_WAITING || HandleDvdError(s)) {
                    if (CancelHeldRead()) break;
                    guard.Check();
                    DVDWaitIdle();
                    if (!IsHeld(DVDGetCommandBlockStatus(&fileInfo.cb))) continue;
                    if (mainThread) {
                        failed = true;
                        break;
                    }
                    OSSleepTicks(OSMillisecondsToTicks(kHeldReadPollMs));
                    continue;
                }
                break;
            }
            if (failed) {
                // Closing cancels the queued read (the drive never writes to
                // the window afterwards); the file stays open for later reads.
                const s32 entry = fileInfo.entryNum;
                DVDClose(&fileInfo);
                open = DVDFastOpen(entry, &fileInfo) != 0;
                break;
            }
            if (!open) break;  // cancelled: the program is leaving
            // The window holds what the drive really delivered.
            cacheValid = std::min(valid, fileInfo.cb.transferredSize.load(std::memory_order_acquire));
            if (s != DVD_STATE_END || position - cacheStart >= cacheValid) {
                cacheValid = s == DVD_STATE_END ? cacheValid : 0;
                break;
            }
        }
        u32 n = std::min(size - copied, cacheStart + cacheValid - position);
        std::memcpy(out + copied, cache + (position - cacheStart), n);
        copied += n;
        position += n;
    }
    return copied;
}

bool StdFileImpl::CheckDvdDrive() { return HandleDvdError(DVDGetDriveStatus()); }

bool StdFileImpl::HandleDvdError(int status) {
    FileSystem::FileSystemStatus mapped;
    switch (status) {
        case DVD_STATE_FATAL_ERROR: mapped = FileSystem::FILESYSTEM_STATUS_FATAL_ERROR; break;
        case DVD_STATE_NO_DISK: mapped = FileSystem::FILESYSTEM_STATUS_NO_DISC; break;
        case DVD_STATE_WRONG_DISK: mapped = FileSystem::FILESYSTEM_STATUS_WRONG_DISC; break;
        case DVD_STATE_RETRY: mapped = FileSystem::FILESYSTEM_STATUS_RETRY; break;
        default: return false;
    }
    FileSystem::Instance()->SetStatus(mapped);
    CheckDiskAsync();
    return true;
}

void StdFileImpl::CheckDiskAsync() {
    BOOL level = OSDisableInterrupts();
    if (!diskCheckPending) {
        diskCheckPending = true;
        DVDCheckDiskAsync(&diskCheckBlock, &StdFileImpl::CheckDiskAsyncCallback);
    }
    if (!alarmPending) {
        alarmPending = true;
        OSSetAlarm(&DiskCheckAlarm(), OSMillisecondsToTicks(10), &StdFileImpl::CheckDiskAlarmHandler);
    }
    OSRestoreInterrupts(level);
}

void StdFileImpl::CheckDiskAsyncCallback(s32 result, DVDCommandBlock*) {
    BOOL level = OSDisableInterrupts();
    diskCheckPending = false;
    if (result != 0) FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
    OSRestoreInterrupts(level);
}

void StdFileImpl::CheckDiskAlarmHandler(OSAlarm*, OSContext*) {
    BOOL level = OSDisableInterrupts();
    alarmPending = false;
    if (FileSystem::Instance()->GetStatus() != FileSystem::FILESYSTEM_STATUS_OK) CheckDiskAsync();
    OSRestoreInterrupts(level);
}
