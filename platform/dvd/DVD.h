#pragma once
// Disc stand-in: a host folder is the disc.
//
// Paths are disc paths: '/' separated, resolved from the current directory
// (the root unless DVDChangeDir moved it), letters compared without regard
// to case, so "x", "/x" and "/X" name the same file. A path can never leave
// the root: ".." stops at it, and a path is resolved to its real place with
// every symbolic link followed; a place outside the root's own real path is
// not found (links that stay inside work), nor listed, nor opened.
//
// Reads are asynchronous and completed in priority order (0 first) by one
// worker thread. As on the console, a read must use a 32-byte aligned buffer,
// a length that is a multiple of 32 and an offset that is a multiple of 4;
// other reads are refused. The drive transfers whole 32-byte blocks: bytes
// past the end of the file are zero-filled, and the transferred size reports
// only the bytes that really are in the file.
#include <atomic>

#include "platform/os/OSTypes.h"

// Command and drive states.
constexpr s32 DVD_STATE_FATAL_ERROR = -1;
constexpr s32 DVD_STATE_END = 0;
constexpr s32 DVD_STATE_BUSY = 1;
constexpr s32 DVD_STATE_WAITING = 2;
constexpr s32 DVD_STATE_COVER_CLOSED = 3;
constexpr s32 DVD_STATE_NO_DISK = 4;
constexpr s32 DVD_STATE_COVER_OPEN = 5;
constexpr s32 DVD_STATE_WRONG_DISK = 6;
constexpr s32 DVD_STATE_MOTOR_STOPPED = 7;
constexpr s32 DVD_STATE_PAUSING = 8;
constexpr s32 DVD_STATE_IGNORED = 9;
constexpr s32 DVD_STATE_CANCELED = 10;
constexpr s32 DVD_STATE_RETRY = 11;

constexpr s32 DVD_MIN_TRANSFER_SIZE = 32;

struct DVDCommandBlock;
struct DVDFileInfo;

using DVDCBCallback = void (*)(s32 result, DVDCommandBlock* block);
using DVDCallback = void (*)(s32 result, DVDFileInfo* fileInfo);

struct DVDCommandBlock {
    std::atomic<s32> state;           // DVD_STATE_*; written by the drive
    std::atomic<u32> transferredSize; // bytes of the file delivered so far
    void* addr;
    u32 length;
    u32 offset;
    s32 priority;
    DVDCBCallback callback;
    void* userData;
    u64 sequence;                     // drive's own bookkeeping
};

struct DVDFileInfo {
    DVDCommandBlock cb;  // first, as the asynchronous calls use it
    s32 entryNum;        // stands in for the file's disc address
    u32 length;
    DVDCallback callback;
    void* hostFile;      // drive's own bookkeeping
};

struct DVDDirEntry {
    s32 entryNum;
    BOOL isDir;
    const char* name;    // valid until DVDCloseDir of the directory it came from
};

struct DVDDir {
    s32 entryNum;
    u32 location;        // next entry to return
    void* listing;       // drive's own bookkeeping
};

// Sets the disc root from the program options (--data) when given; keeps
// the current root otherwise (default: the process's working directory).
void DVDInit();

// Sets the host folder that is the disc; resets the current directory to "/".
void DVDSetRoot(const char* hostDir);
// The host folder that is the disc.
const char* DVDGetRoot();

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
BOOL DVDFastOpen(s32 entryNum, DVDFileInfo* fileInfo);
// Cancels a queued read of the file (waits for one in progress), then closes.
BOOL DVDClose(DVDFileInfo* fileInfo);

// Queues a read; FALSE (nothing queued) for a bad file, alignment, or a
// block that is still busy with another command.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset,
                      DVDCallback callback, s32 prio);
// Blocking read; bytes read or a negative state on failure.
s32 DVDReadPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, s32 prio);

// The main thread of a virtual-time run (OSHost.h) settles before it reads
// a status: what it sees is what the drive could do by then.
s32 DVDGetCommandBlockStatus(const DVDCommandBlock* block);
s32 DVDGetFileInfoStatus(const DVDFileInfo* fileInfo);
s32 DVDGetDriveStatus();
// Probes the drive; the callback (on the drive's thread) gets 1 when the disc
// is there, 0 when not.
BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback);

s32 DVDConvertPathToEntrynum(const char* path);
BOOL DVDEntrynumIsDir(s32 entryNum);

BOOL DVDOpenDir(const char* dirName, DVDDir* dir);
BOOL DVDReadDir(DVDDir* dir, DVDDirEntry* entry);
BOOL DVDCloseDir(DVDDir* dir);

BOOL DVDGetCurrentDir(char* path, u32 maxlen);
BOOL DVDChangeDir(const char* dirName);

// Test hooks: while an error state (DVD_STATE_NO_DISK, _WRONG_DISK, _RETRY,
// _FATAL_ERROR) is injected, queued reads stay pending and report it, the
// drive status reports it and disc checks answer 0. DVD_STATE_END clears it.
void DVDInjectError(s32 state);
// Test hook: a re-inserted disc spinning up. No error is reported and files
// open, but queued reads stay pending (the drive status reads busy) until the
// hold is released.
void DVDInjectSpinUp(BOOL spinning);
// Blocks until every queued read has completed (or the drive is stuck on an
// injected error and nothing can complete).
void DVDWaitIdle();
