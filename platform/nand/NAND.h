#pragma once
// Flash-memory stand-in: the program's save folder is a host folder (--nand,
// made when missing). Names are plain file names inside it; a name holding
// "/" or ".." is refused.
//
// A file opened for writing is written into a copy beside it; NANDClose
// flushes the copy to the disk (fsync) and renames it over the file, so a
// cut at any moment leaves either the old or the new file whole. Copies left
// over by a cut are removed when the folder is first used after a (re)start.
//
// Capacity is counted as on the console: 16 KB blocks per file and one file
// entry per file; tests set the limits, and NANDCheck also sees the host
// folder's free space. Calls are serialised by one lock and may come from any
// thread.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

constexpr s32 NAND_RESULT_OK = 0;
constexpr s32 NAND_RESULT_ACCESS = -1;     // the handle's mode does not allow it
constexpr s32 NAND_RESULT_EXISTS = -6;
constexpr s32 NAND_RESULT_INVALID = -8;    // bad name, handle or argument
constexpr s32 NAND_RESULT_MAXBLOCKS = -9;
constexpr s32 NAND_RESULT_MAXFILES = -11;
constexpr s32 NAND_RESULT_NOEXISTS = -12;
constexpr s32 NAND_RESULT_FATAL_ERROR = -128;  // host I/O failed, or the power is cut

constexpr u8 NAND_ACCESS_READ = 1;
constexpr u8 NAND_ACCESS_WRITE = 2;
constexpr u8 NAND_ACCESS_RW = 3;

constexpr u8 NAND_PERM_OWNER_READ = 0x10;
constexpr u8 NAND_PERM_OWNER_WRITE = 0x20;

// NANDCheck answer bits.
constexpr u32 NAND_CHECK_HOME_NOSPACE = 0x1;  // not enough blocks
constexpr u32 NAND_CHECK_HOME_NOINODE = 0x2;  // not enough file entries

constexpr u32 NAND_BLOCK_SIZE = 16384;

// One open file; filled by NANDOpen.
struct NANDFileInfo {
    s32 handle = -1;
};

struct NANDStatus {
    u32 ownerId = 0;
    u16 groupId = 0;
    u8 attribute = 0;
    u8 permission = 0;
};

// Our banner layout: a header of 32 bytes (flags word at 0, icon speeds at
// 8), the title at 32 and the subtitle at 96, 32 16-bit characters each, big
// endian; picture and icons follow at 160.
constexpr u32 NAND_BANNER_TITLE_OFFSET = 32;
constexpr u32 NAND_BANNER_COMMENT_OFFSET = 96;
constexpr u32 NAND_BANNER_TITLE_CHARS = 32;

void NANDSetAutoErrorMessaging(bool on);
bool NANDGetAutoErrorMessaging();
// 0 when the file exists, NAND_RESULT_NOEXISTS when not.
s32 NANDGetStatus(const char* name, NANDStatus* status);
// A new empty file; NAND_RESULT_EXISTS when one is there.
s32 NANDCreate(const char* name, u8 permission, u8 attributes);
s32 NANDOpen(const char* name, NANDFileInfo* info, u8 access);
// The bytes moved, or a negative result.
s32 NANDRead(NANDFileInfo* info, void* buffer, u32 length);
s32 NANDWrite(NANDFileInfo* info, const void* buffer, u32 length);
// Writing handles commit here; on failure, or after a write that fell short
// or failed, the file keeps its old content and the result is an error.
s32 NANDClose(NANDFileInfo* info);
s32 NANDDelete(const char* name);
s32 NANDGetLength(NANDFileInfo* info, u32* length);
// Would `blocks` more blocks and `entries` more files fit, within the limits
// set and within the host folder's free space and file nodes? answer: 0 or
// the NAND_CHECK_* bits of what is short.
s32 NANDCheck(u32 blocks, u32 entries, u32* answer);
// Clears the header and writes the two lines (32 characters each).
s32 NANDInitBanner(void* banner, u32 flags, const u16* title, const u16* comment);

// Host side.
enum class NANDCall { Create, Open, Read, Write, Close, Delete, GetLength, Check, GetStatus, Count };

// The folder; empty: the program's --nand folder. Takes effect at the next call.
void NANDHostSetRoot(const char* folder);
// Capacity in blocks and file entries (defaults: plenty).
void NANDHostSetLimits(u32 blocks, u32 entries);
void NANDHostSetFsync(bool on);
// The nth call (1 = the next) of a kind from now fails with code.
void NANDHostFailCall(NANDCall call, u32 nth, s32 code);
// The nth write from now moves only `bytes` (less than asked).
void NANDHostShortWrite(u32 nth, u32 bytes);
// The power goes after `bytes` more bytes written; then every call fails
// with NAND_RESULT_FATAL_ERROR until NANDHostRestart.
void NANDHostCutPowerAfter(u64 bytes);
// The power goes at the nth close from now after the copy is flushed, before
// it is renamed.
void NANDHostCutPowerBeforeRename(u32 nth);
bool NANDHostPowerCut();
// Records, in order, the host's fsync and rename calls ("fsync NAME",
// "rename NAME", "fsync folder") from now on; off clears the record.
void NANDHostLogSyncs(bool on);
std::vector<std::string> NANDHostTakeSyncLog();
// While held, every NANDWrite waits before it starts (a slow flash, for
// tests of callers that must see the storage busy).
void NANDHostHoldWrites(bool hold);
// As a new run: open files are dropped uncommitted, faults cleared, the
// folder is tidied at its next use. Limits and the fsync switch stay.
void NANDHostRestart();
// Back to the defaults (limits, fsync, faults); for tests.
void NANDHostReset();
