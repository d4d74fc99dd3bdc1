/*
 * Keeps the console's flash files as plain files in one host folder and can inject failures for
 * tests. Opening for writing makes a copy beside the file, writes go to that copy, and only a
 * successful close renames it over the original, so the old contents survive until then. All calls
 * share one State behind a mutex, and nearly every file call passes through Enter, which checks
 * the simulated power, prepares the folder and counts down injected faults. The NANDHost functions
 * set up limits, faults and power cuts, and a restart clears a cut.
 */
#include "platform/nand/NAND.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/os/OSHost.h"

namespace fs = std::filesystem;

namespace {

// Written copies carry this suffix until NANDClose renames them; names with
// it are refused so a leftover can never be mistaken for a file.
const char kCopySuffix[] = ".nandcopy~";

struct OpenFile {
    std::string name;
    // Refers to the file itself for a read-only handle and to the copy for a handle with write
    // access.
    int fd = -1;
    u8 access = 0;
    // A write fell short or failed: the copy is not the caller's file and is
    // never committed.
    bool spoiled = false;
};

struct Fault {
    // Counts down once per call of its kind: 3 lets two calls pass, fails the third and is then 0,
    // which disarms it.
    u32 countdown = 0;  // 0: none; 1: the next call
    s32 code = 0;
};

struct State {
    std::mutex lock;
    std::string root;  // set by tests; empty: the program's option
    bool tidied = false;
    std::string tidiedRoot;  // the folder the last tidy made: another one is tidied again
    u32 blockLimit = std::numeric_limits<u32>::max();
    u32 entryLimit = std::numeric_limits<u32>::max();
    bool fsyncOn = true;
    Fault faults[size_t(NANDCall::Count)];
    u32 shortWriteCountdown = 0;
    u32 shortWriteBytes = 0;
    bool cutArmed = false;
    u64 cutRemaining = 0;
    u32 cutAtRenameCountdown = 0;
    // Once set, it makes every call that goes through Enter fail until NANDHostRestart.
    bool powerCut = false;
    bool logging = false;
    std::vector<std::string> log;  // the host calls that make a write durable
    std::map<s32, OpenFile> files;
    // Not set back by a restart, so a handle from before it finds no entry instead of somebody
    // else's file.
    s32 nextHandle = 1;
};

State& S() {
    static State state;
    return state;
}

std::atomic<bool> gAutoErrorMessaging{false};

// Held writes wait here, outside the state lock, so other calls go on (idle
// for the settle of virtual-time runs).
std::mutex gHoldLock;
OSHostCondition gHoldChanged;
bool gHoldWrites = false;

// Must run before the state lock is taken. A writer waiting here with that lock would block every
// other call.
void WaitWhileHeld() {
    std::unique_lock<std::mutex> hold(gHoldLock);
    gHoldChanged.Wait(hold, [] { return !gHoldWrites; });
}

std::string Root(State& s) { return s.root.empty() ? HostGetOptions().nandDir : s.root; }

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool ValidName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string text(name);
    // Names are plain entries of one folder, so anything that could lead out of it is refused. The
    // ".." test looks anywhere in the name, so "a..b" is refused as well.
    if (text.find('/') != std::string::npos || text.find("..") != std::string::npos) return false;
    return text != "." && !EndsWith(text, kCopySuffix);
}

std::string PathOf(State& s, const std::string& name) { return Root(s) + "/" + name; }
// The copy lies in the same folder as its file, because a rename replaces the target in one step
// only within one file system.
std::string CopyOf(State& s, const std::string& name) { return PathOf(s, name) + kCopySuffix; }

// Rounds up to whole blocks: 0 bytes take none, 1 byte takes one, and NAND_BLOCK_SIZE + 1 bytes
// take two.
u64 Blocks(u64 bytes) { return (bytes + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE; }

// First use after a start: make the folder and drop copies a cut left.
bool Tidy(State& s) {
    const std::string root = Root(s);
    // The folder is compared as well as the flag, since the program's option may name another one
    // by now.
    if (s.tidied && s.tidiedRoot == root) return true;
    std::error_code error;
    fs::create_directories(root, error);
    if (!fs::is_directory(root, error)) return false;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        if (EndsWith(entry.path().filename().string(), kCopySuffix)) fs::remove(entry.path(), error);
    }
    s.tidied = true;
    s.tidiedRoot = root;
    return true;
}

// Files and blocks in use, not counting `except` (the file a copy replaces).
void Usage(State& s, const std::string& except, u64& blocks, u32& entries) {
    blocks = 0;
    entries = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Root(s), error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error)) continue;
        // A copy takes up blocks but is no extra entry, because it will end up under a name that
        // is already counted.
        if (EndsWith(name, kCopySuffix)) {
            blocks += Blocks(entry.file_size(error));
            continue;
        }
        // The excepted file still counts as an entry; only its blocks are left out, as the copy's
        // blocks will take their place.
        ++entries;
        if (name != except) blocks += Blocks(entry.file_size(error));
    }
}

// Common entry: the power, the folder and the injected faults.
s32 Enter(State& s, NANDCall call) {
    if (s.powerCut) return NAND_RESULT_FATAL_ERROR;
    if (!Tidy(s)) return NAND_RESULT_FATAL_ERROR;
    Fault& fault = s.faults[size_t(call)];
    // Calls turned away above do not use up the countdown, so the nth call means the nth one that
    // gets this far.
    if (fault.countdown > 0 && --fault.countdown == 0) return fault.code;
    return NAND_RESULT_OK;
}

// Gives null for a null info or an unknown handle. The pointer leads into the map and is valid
// only until that entry is erased.
OpenFile* Find(State& s, const NANDFileInfo* info) {
    if (info == nullptr) return nullptr;
    auto it = s.files.find(info->handle);
    return it == s.files.end() ? nullptr : &it->second;
}

// Expects a non-null info. The handle becomes -1, so a second close finds nothing. The copy is
// unlinked only for a handle with write access, since a reader has none of its own.
void Drop(State& s, NANDFileInfo* info, bool removeCopy) {
    auto it = s.files.find(info->handle);
    if (it == s.files.end()) return;
    ::close(it->second.fd);
    if (removeCopy && (it->second.access & NAND_ACCESS_WRITE) != 0) ::unlink(CopyOf(s, it->second.name).c_str());
    s.files.erase(it);
    info->handle = -1;
}

bool CopyFile(const std::string& from, int to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        if (::write(to, buffer, size_t(n)) != n) { ok = false; break; }
    }
    ::close(in);
    // The descriptor is rewound so that the caller's first read or write starts at byte 0, not at
    // the end of the copied data.
    return ok && ::lseek(to, 0, SEEK_SET) == 0;
}

void Log(State& s, std::string line) {
    if (s.logging) s.log.push_back(std::move(line));
}

// A create, rename or delete changes the folder, not the file, so the folder needs its own fsync
// to make the change durable. A failure here is not reported to the caller.
void SyncFolder(State& s) {
    const int dir = ::open(Root(s).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    Log(s, "fsync folder");
    ::fsync(dir);
    ::close(dir);
}

s32 WriteLocked(State& s, OpenFile* file, const void* buffer, u32 length);

}  // namespace

void NANDSetAutoErrorMessaging(bool on) { gAutoErrorMessaging = on; }

bool NANDGetAutoErrorMessaging() { return gAutoErrorMessaging; }

s32 NANDGetStatus(const char* name, NANDStatus* status) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::GetStatus); r != 0) return r;
    if (!ValidName(name)) return NAND_RESULT_INVALID;
    struct stat info {};
    if (::stat(PathOf(s, name).c_str(), &info) != 0) return NAND_RESULT_NOEXISTS;
    // A null status is allowed and turns the call into a plain test for existence.
    if (status != nullptr) {
        *status = NANDStatus{};
        status->permission = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;
    }
    return NAND_RESULT_OK;
}

// Makes an empty file directly under its final name, without a copy. The two unnamed arguments are
// ignored.
s32 NANDCreate(const char* name, u8, u8) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::Create); r != 0) return r;
    if (!ValidName(name)) return NAND_RESULT_INVALID;
    const std::string path = PathOf(s, name);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return NAND_RESULT_EXISTS;
    u64 blocks = 0;
    u32 entries = 0;
    Usage(s, "", blocks, entries);
    // With a limit of 5, the fifth file can still be created and the sixth is refused.
    if (entries >= s.entryLimit) return NAND_RESULT_MAXFILES;
    // O_EXCL makes the host refuse a name that appeared after the test above, and this is reported
    // as EXISTS too.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return errno == EEXIST ? NAND_RESULT_EXISTS : NAND_RESULT_FATAL_ERROR;
    ::close(fd);
    if (s.fsyncOn) SyncFolder(s);
    return NAND_RESULT_OK;
}

s32 NANDOpen(const char* name, NANDFileInfo* info, u8 access) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::Open); r != 0) return r;
    if (info == nullptr || !ValidName(name) || access < NAND_ACCESS_READ || access > NAND_ACCESS_RW) {
        return NAND_RESULT_INVALID;
    }
    const std::string path = PathOf(s, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return NAND_RESULT_NOEXISTS;
    OpenFile file;
    file.name = name;
    file.access = access;
    if ((access & NAND_ACCESS_WRITE) == 0) {
        file.fd = ::open(path.c_str(), O_RDONLY);
        if (file.fd < 0) return NAND_RESULT_FATAL_ERROR;
    } else {
        // The copy starts as the file so that reads and partial writes see it.
        const std::string copy = CopyOf(s, name);
        file.fd = ::open(copy.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
        if (file.fd < 0) return NAND_RESULT_FATAL_ERROR;
        if (!CopyFile(path, file.fd)) {
            ::close(file.fd);
            ::unlink(copy.c_str());
            return NAND_RESULT_FATAL_ERROR;
        }
    }
    // The handle is given out only after everything has succeeded, so a failed open leaves info
    // unchanged and nothing to close.
    info->handle = s.nextHandle++;
    s.files[info->handle] = file;
    return NAND_RESULT_OK;
}

s32 NANDRead(NANDFileInfo* info, void* buffer, u32 length) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::Read); r != 0) return r;
    OpenFile* file = Find(s, info);
    if (file == nullptr || (buffer == nullptr && length > 0)) return NAND_RESULT_INVALID;
    if ((file->access & NAND_ACCESS_READ) == 0) return NAND_RESULT_ACCESS;
    // The count is returned as s32, where a longer length would turn negative and look like an
    // error code.
    if (length > u32(std::numeric_limits<s32>::max())) return NAND_RESULT_INVALID;
    u32 done = 0;
    // The host may deliver fewer bytes than asked, so this goes on until the length is reached or
    // the file ends. At the end the result is just smaller, down to 0.
    while (done < length) {
        const ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, length - done);
        if (n < 0) return NAND_RESULT_FATAL_ERROR;
        if (n == 0) break;
        done += u32(n);
    }
    return s32(done);
}

s32 NANDWrite(NANDFileInfo* info, const void* buffer, u32 length) {
    WaitWhileHeld();
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Looked up before the write is tried, so that even an injected fault or a refused length can
    // mark the file as spoiled.
    OpenFile* file = Find(s, info);
    const s32 result = WriteLocked(s, file, buffer, length);
    // Anything but the whole length leaves a file the caller did not write.
    if (file != nullptr && result != s32(length) && (file->access & NAND_ACCESS_WRITE) != 0) file->spoiled = true;
    return result;
}

namespace {

// The caller holds the state lock. The result is the number of bytes moved, or an error code.
s32 WriteLocked(State& s, OpenFile* file, const void* buffer, u32 length) {
    if (const s32 r = Enter(s, NANDCall::Write); r != 0) return r;
    if (file == nullptr || (buffer == nullptr && length > 0)) return NAND_RESULT_INVALID;
    if ((file->access & NAND_ACCESS_WRITE) == 0) return NAND_RESULT_ACCESS;
    if (length > u32(std::numeric_limits<s32>::max())) return NAND_RESULT_INVALID;
    u32 toMove = length;
    // The countdown drops even if the write is too small to be shortened. With 10 bytes set, a
    // write of 32 moves 10 and returns 10, while a write of 8 uses up the fault unchanged.
    if (s.shortWriteCountdown > 0 && --s.shortWriteCountdown == 0 && s.shortWriteBytes < toMove) {
        toMove = s.shortWriteBytes;
    }
    bool cutNow = false;
    // With 100 bytes left, a write of 60 passes and leaves 40; the next write of 60 moves 40 and
    // then cuts the power. A write that exactly uses up the rest cuts as well. The narrowing is
    // lossless because the rest is no larger than toMove here.
    if (s.cutArmed && toMove >= s.cutRemaining) {
        toMove = u32(s.cutRemaining);
        cutNow = true;
    }
    // The copy may grow only within the free blocks.
    const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    struct stat st {};
    if (position < 0 || ::fstat(file->fd, &st) != 0) return NAND_RESULT_FATAL_ERROR;
    // Overwriting inside the file does not grow it. In a copy of 100 bytes, 30 bytes at position
    // 40 leave 100, and at position 90 they give 120.
    const u64 newSize = std::max<u64>(u64(st.st_size), u64(position) + toMove);
    u64 blocks = 0;
    u32 entries = 0;
    Usage(s, file->name, blocks, entries);
    const u64 otherBlocks = blocks - Blocks(u64(st.st_size));  // the copy was counted at its old size
    // Tested before any byte is moved, so a write that does not fit changes nothing in the copy.
    if (otherBlocks + Blocks(newSize) > s.blockLimit) return NAND_RESULT_MAXBLOCKS;
    u32 done = 0;
    while (done < toMove) {
        const ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, toMove - done);
        if (n <= 0) return NAND_RESULT_FATAL_ERROR;
        done += u32(n);
    }
    if (s.cutArmed) s.cutRemaining -= done;
    // The bytes up to the cut are in the copy already, yet the caller gets an error. The copy
    // stays on disk, as after a real cut, until the folder is tidied again.
    if (cutNow) {
        s.powerCut = true;
        return NAND_RESULT_FATAL_ERROR;
    }
    return s32(done);
}

}  // namespace

s32 NANDClose(NANDFileInfo* info) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Looked up before Enter so that a failing close can still release the handle. After a power
    // cut the entry is left for NANDHostRestart to close.
    OpenFile* file = Find(s, info);
    if (const s32 r = Enter(s, NANDCall::Close); r != 0) {
        // A failed close commits nothing; the handle is gone either way.
        if (file != nullptr && !s.powerCut) Drop(s, info, true);
        return r;
    }
    if (file == nullptr) return NAND_RESULT_INVALID;
    if ((file->access & NAND_ACCESS_WRITE) == 0) {
        Drop(s, info, false);
        return NAND_RESULT_OK;
    }
    if (file->spoiled) {
        // The previous bytes stay.
        Drop(s, info, true);
        return NAND_RESULT_FATAL_ERROR;
    }
    // The data must be durable before the rename. In the other order, a power loss could leave the
    // final name on a file whose contents never reached the disk.
    if (s.fsyncOn) {
        Log(s, "fsync " + file->name);
        if (::fsync(file->fd) != 0) {
            Drop(s, info, true);
            return NAND_RESULT_FATAL_ERROR;
        }
    }
    // Stops at the point where the copy is complete but the original is still in place. After a
    // restart the copy is deleted and the old contents remain.
    if (s.cutAtRenameCountdown > 0 && --s.cutAtRenameCountdown == 0) {
        s.powerCut = true;
        return NAND_RESULT_FATAL_ERROR;
    }
    // Copied out because file points into the map entry that is erased just below.
    const std::string name = file->name;
    ::close(file->fd);
    s.files.erase(info->handle);
    info->handle = -1;
    Log(s, "rename " + name);
    // Replaces the original in one step, so the name leads to either the old or the new contents,
    // not to a mixture.
    if (::rename(CopyOf(s, name).c_str(), PathOf(s, name).c_str()) != 0) {
        ::unlink(CopyOf(s, name).c_str());
        return NAND_RESULT_FATAL_ERROR;
    }
    if (s.fsyncOn) SyncFolder(s);
    return NAND_RESULT_OK;
}

s32 NANDDelete(const char* name) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::Delete); r != 0) return r;
    if (!ValidName(name)) return NAND_RESULT_INVALID;
    if (::unlink(PathOf(s, name).c_str()) != 0) {
        return errno == ENOENT ? NAND_RESULT_NOEXISTS : NAND_RESULT_FATAL_ERROR;
    }
    if (s.fsyncOn) SyncFolder(s);
    return NAND_RESULT_OK;
}

// For a handle with write access this measures the copy, so it includes writes that are not
// committed yet.
s32 NANDGetLength(NANDFileInfo* info, u32* length) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::GetLength); r != 0) return r;
    OpenFile* file = Find(s, info);
    if (file == nullptr || length == nullptr) return NAND_RESULT_INVALID;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return NAND_RESULT_FATAL_ERROR;
    *length = u32(st.st_size);
    return NAND_RESULT_OK;
}

s32 NANDCheck(u32 blocks, u32 entries, u32* answer) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (const s32 r = Enter(s, NANDCall::Check); r != 0) return r;
    if (answer == nullptr) return NAND_RESULT_INVALID;
    u64 usedBlocks = 0;
    u32 usedEntries = 0;
    // Nothing is excepted here, so while a file is open for writing both the original and its copy
    // count towards the blocks.
    Usage(s, "", usedBlocks, usedEntries);
    // The folder's file system runs out too: its free space and file nodes
    // bound what fits as much as the flash's own limits do.
    struct statvfs host {};
    if (::statvfs(Root(s).c_str(), &host) != 0) return NAND_RESULT_FATAL_ERROR;
    const u64 hostFreeBytes = u64(host.f_bavail) * u64(host.f_frsize);
    *answer = 0;
    // With a limit of 100 blocks and 90 in use, 10 more fit and 11 set the flag. The sums are made
    // in u64 so that large requests cannot wrap. Both flags can be set in one answer.
    if (usedBlocks + blocks > s.blockLimit || u64(blocks) * NAND_BLOCK_SIZE > hostFreeBytes) {
        *answer |= NAND_CHECK_HOME_NOSPACE;
    }
    // A file system without a node count (f_files 0) has no such limit.
    if (u64(usedEntries) + entries > s.entryLimit || (host.f_files != 0 && u64(host.f_favail) < entries)) {
        *answer |= NAND_CHECK_HOME_NOINODE;
    }
    return NAND_RESULT_OK;
}

s32 NANDInitBanner(void* banner, u32 flags, const u16* title, const u16* comment) {
    if (banner == nullptr || title == nullptr || comment == nullptr) return NAND_RESULT_INVALID;
    u8* bytes = static_cast<u8*>(banner);
    // The buffer must hold at least this many bytes. Clearing them first pads short texts with
    // zeros, while a text of the full NAND_BANNER_TITLE_CHARS gets no terminator.
    std::memset(bytes, 0, NAND_BANNER_COMMENT_OFFSET + 2 * NAND_BANNER_TITLE_CHARS);
    // Stored with the high byte first whatever the host's byte order: 0x01020304 becomes 01 02 03
    // 04. The texts below follow the same order, two bytes per character.
    for (int i = 0; i < 4; ++i) bytes[i] = u8(flags >> (24 - 8 * i));
    const auto put = [&](u32 offset, const u16* text) {
        for (u32 i = 0; i < NAND_BANNER_TITLE_CHARS && text[i] != 0; ++i) {
            bytes[offset + 2 * i] = u8(text[i] >> 8);
            bytes[offset + 2 * i + 1] = u8(text[i]);
        }
    };
    put(NAND_BANNER_TITLE_OFFSET, title);
    put(NAND_BANNER_COMMENT_OFFSET, comment);
    return NAND_RESULT_OK;
}

// Null or an empty string goes back to the folder from the program's options. The next call that
// goes through Enter prepares the folder again, even if it is the same one.
void NANDHostSetRoot(const char* folder) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.root = folder != nullptr ? folder : "";
    s.tidied = false;
}

void NANDHostSetLimits(u32 blocks, u32 entries) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.blockLimit = blocks;
    s.entryLimit = entries;
}

void NANDHostSetFsync(bool on) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fsyncOn = on;
}

void NANDHostFailCall(NANDCall call, u32 nth, s32 code) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Count is the size of the fault array, so it and anything above it would index past the end.
    // An nth of 0 disarms the fault for that call.
    if (call >= NANDCall::Count) return;
    s.faults[size_t(call)] = Fault{nth, code};
}

void NANDHostShortWrite(u32 nth, u32 bytes) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.shortWriteCountdown = nth;
    s.shortWriteBytes = bytes;
}

// The bytes are counted over all files together from now on. With 0, the next write that gets that
// far moves nothing and cuts the power.
void NANDHostCutPowerAfter(u64 bytes) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cutArmed = true;
    s.cutRemaining = bytes;
}

void NANDHostCutPowerBeforeRename(u32 nth) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cutAtRenameCountdown = nth;
}

// Does not go through Enter, so it still answers after a cut.
bool NANDHostPowerCut() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.powerCut;
}

void NANDHostLogSyncs(bool on) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.logging = on;
    // Cleared when switched off as well, so the log must be taken before logging is stopped.
    s.log.clear();
}

std::vector<std::string> NANDHostTakeSyncLog() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<std::string> taken;
    taken.swap(s.log);
    return taken;
}

void NANDHostHoldWrites(bool hold) {
    // Only the hold lock is taken. Held writers do not own the state lock yet, so they can be
    // released whatever other calls are doing.
    std::lock_guard<std::mutex> guard(gHoldLock);
    gHoldWrites = hold;
    gHoldChanged.NotifyAll();
}

// Acts like a new start of the console: open handles, armed faults and the cut are gone, while the
// folder, the limits, the fsync setting and the log stay.
void NANDHostRestart() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& [handle, file] : s.files) ::close(file.fd);  // copies stay, as a cut leaves them
    s.files.clear();
    for (Fault& fault : s.faults) fault = Fault{};
    s.shortWriteCountdown = 0;
    s.cutArmed = false;
    s.cutRemaining = 0;
    s.cutAtRenameCountdown = 0;
    s.powerCut = false;
    // Makes the next call tidy the folder, which is what removes the copies left behind.
    s.tidied = false;
}

void NANDHostReset() {
    NANDHostHoldWrites(false);
    NANDHostRestart();
    State& s = S();
    // Taken only after the two calls above, because NANDHostRestart locks the same mutex and it is
    // not recursive. The chosen folder is kept.
    std::lock_guard<std::mutex> guard(s.lock);
    s.blockLimit = std::numeric_limits<u32>::max();
    s.entryLimit = std::numeric_limits<u32>::max();
    s.fsyncOn = true;
    s.logging = false;
    s.log.clear();
}
