#include "platform/sonder/SonderFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/os/HostAllocator.h"
#include "platform/sonder/SonderMemory.h"

namespace {

constexpr u32 BounceSize = 64 * 1024;

// The read buffers of closed files are kept for the next opens: a song's
// stream opened after another takes the buffer the last one left, instead of
// a fresh aligned block each time that the host's allocator would place
// ever higher. At most SpareBounces are kept (more than the streams a mix
// holds open at once).
constexpr size_t SpareBounces = 8;

struct bounce_spares {
    std::mutex Lock;
    HostVector<u8*> Free;  // host memory, as the buffers are
};

bounce_spares& Spares() {
    // Never destroyed: files may close after static destruction.
    alignas(bounce_spares) static unsigned char storage[sizeof(bounce_spares)];
    static bounce_spares* spares = ::new (storage) bounce_spares;
    return *spares;
}

u8* TakeBounce() {
    bounce_spares& b = Spares();
    {
        std::lock_guard<std::mutex> guard(b.Lock);
        if (!b.Free.empty()) {
            u8* kept = b.Free.back();
            b.Free.pop_back();
            return kept;
        }
    }
    return static_cast<u8*>(std::aligned_alloc(32, BounceSize));
}

void GiveBounce(u8* bounce) {
    if (bounce == nullptr) return;
    bounce_spares& b = Spares();
    {
        std::lock_guard<std::mutex> guard(b.Lock);
        if (b.Free.size() < SpareBounces) {
            if (b.Free.capacity() < SpareBounces) b.Free.reserve(SpareBounces);
            b.Free.push_back(bounce);
            return;
        }
    }
    std::free(bounce);
}

struct sds_file {
    std::mutex Lock;          // one read at a time on the drive's command block
    DVDFileInfo Info{};
    u32 Base = 0;             // sub-file start inside the disc file
    u32 Length = 0;
    u32 Position = 0;
    u8* Bounce = nullptr;     // 32-byte aligned, BounceSize bytes
    ~sds_file() {
        DVDClose(&Info);
        GiveBounce(Bounce);
    }
};

struct file_table {
    std::mutex Lock;
    std::vector<std::shared_ptr<sds_file>> Files;
};

file_table& Table() {
    static file_table table;
    return table;
}

std::shared_ptr<sds_file> Find(u32 handle) {
    file_table& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    if (handle >= t.Files.size()) return nullptr;
    return t.Files[handle];
}

bool ReadNumber(const char*& p, char stop, u32& out) {
    u64 value = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + u32(*p - '0');
        if (value > 0xFFFFFFFFu) return false;
        ++p;
    }
    if (p == start || (*p != stop && !(stop == '.' && *p == 0))) return false;
    out = u32(value);
    return true;
}

bool IsDriveError(s32 state) {
    return state == DVD_STATE_FATAL_ERROR || state == DVD_STATE_NO_DISK || state == DVD_STATE_WRONG_DISK ||
           state == DVD_STATE_RETRY || state == DVD_STATE_CANCELED || state == DVD_STATE_COVER_OPEN;
}

// One aligned read of the disc file; bytes of the file delivered, -1 on error.
// A read the drive holds (a disc spinning up) fails as a drive error does,
// once the drive has done all it can: the mixer reads in the frame's own
// step, and only the frames to come can end the hold.
s32 ReadAligned(sds_file& f, u32 offset, u32 length) {
    if (!DVDReadAsyncPrio(&f.Info, f.Bounce, s32(length), s32(offset), nullptr, 2)) return -1;
    for (bool waited = false;; waited = true) {
        const s32 state = DVDGetFileInfoStatus(&f.Info);
        if (state == DVD_STATE_END) return s32(f.Info.cb.transferredSize.load());
        if (IsDriveError(state) || waited) {
            // The command would stay queued; closing cancels it and reopening
            // keeps the handle usable for a later try.
            const s32 entry = f.Info.entryNum;
            DVDClose(&f.Info);
            if (!DVDFastOpen(entry, &f.Info)) f.Info.entryNum = -1;
            return -1;
        }
        DVDWaitIdle();  // returns once the read is done, or the drive holds it
    }
}

}  // namespace

s32 SDS_parse_subfile_name(const char* name, char* path, u32 pathSize, u32* length, u32* offset) {
    if (name == nullptr || name[0] != '*') return 0;
    const char* pathStart = name + 1;
    const char* pathEnd = std::strchr(pathStart, '*');
    if (pathEnd == nullptr || pathEnd == pathStart) return 0;
    const u32 pathLength = u32(pathEnd - pathStart);
    if (pathLength + 1 > pathSize) return 0;
    const char* p = pathEnd + 1;
    u32 len = 0, off = 0;
    if (!ReadNumber(p, '*', len)) return 0;
    ++p;
    if (!ReadNumber(p, '.', off)) return 0;
    std::memcpy(path, pathStart, pathLength);
    path[pathLength] = 0;
    *length = len;
    *offset = off;
    return 1;
}

s32 SDS_open(const char* name, u32* handle) {
    if (handle) *handle = SDS_INVALID_HANDLE;
    if (name == nullptr || handle == nullptr) return 0;
    char path[1024];
    u32 subLength = 0, subOffset = 0;
    const bool sub = name[0] == '*';
    if (sub) {
        if (!SDS_parse_subfile_name(name, path, sizeof path, &subLength, &subOffset)) return 0;
    } else if (std::strlen(name) >= sizeof path) {
        return 0;
    } else {
        std::strcpy(path, name);
    }
    auto file = std::make_shared<sds_file>();
    if (!DVDOpen(path, &file->Info)) return 0;
    const u32 size = file->Info.length;
    if (sub) {
        if (subOffset > size) return 0;
        file->Base = subOffset;
        file->Length = subLength < size - subOffset ? subLength : size - subOffset;
    } else {
        file->Length = size;
    }
    file->Bounce = TakeBounce();
    if (file->Bounce == nullptr) return 0;

    file_table& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    for (u32 i = 0; i < t.Files.size(); ++i) {
        if (!t.Files[i]) {
            t.Files[i] = file;
            *handle = i;
            return 1;
        }
    }
    if (t.Files.size() >= SDS_INVALID_HANDLE) return 0;
    t.Files.push_back(file);
    *handle = u32(t.Files.size() - 1);
    return 1;
}

s32 SDS_seek(u32 handle, s32 offset, s32 mode) {
    auto f = Find(handle);
    if (!f) return -1;
    std::lock_guard<std::mutex> guard(f->Lock);
    s64 from = mode == 0 ? 0 : mode == 1 ? s64(f->Position) : mode == 2 ? s64(f->Length) : -1;
    if (from < 0) return -1;
    const s64 target = from + offset;
    if (target < 0 || target > s64(f->Length) || target > 0x7FFFFFFF) return -1;
    f->Position = u32(target);
    return s32(target);
}

s32 SDS_read(u32 handle, void* buffer, s32 count) {
    auto f = Find(handle);
    if (!f || buffer == nullptr || count <= 0) return 0;
    std::lock_guard<std::mutex> guard(f->Lock);
    if (f->Info.entryNum < 0) return 0;
    u8* out = static_cast<u8*>(buffer);
    u32 wanted = u32(count);
    if (wanted > f->Length - f->Position) wanted = f->Length - f->Position;
    u32 done = 0;
    while (done < wanted) {
        const u32 absolute = f->Base + f->Position;
        const u32 aligned = absolute & ~31u;
        const u32 skip = absolute - aligned;
        u32 chunk = skip + (wanted - done);
        chunk = (chunk + 31) & ~31u;
        if (chunk > BounceSize) chunk = BounceSize;
        const s32 got = ReadAligned(*f, aligned, chunk);
        if (got < 0) break;  // a drive error is a failed read
        if (u32(got) <= skip) break;
        u32 take = u32(got) - skip;
        if (take > wanted - done) take = wanted - done;
        std::memcpy(out + done, f->Bounce + skip, take);
        done += take;
        f->Position += take;
    }
    return s32(done);
}

u32 SDS_length(u32 handle) {
    auto f = Find(handle);
    return f ? f->Length : 0;
}

void SDS_close(u32 handle) {
    std::shared_ptr<sds_file> f;
    {
        file_table& t = Table();
        std::lock_guard<std::mutex> guard(t.Lock);
        if (handle >= t.Files.size()) return;
        f.swap(t.Files[handle]);
    }
}

void* SDR_file_read(const char* name, s32 maxBytes) {
    u32 h = SDS_INVALID_HANDLE;
    if (!SDS_open(name, &h)) return nullptr;
    u32 length = SDS_length(h);
    if (maxBytes >= 0 && u32(maxBytes) < length) length = u32(maxBytes);
    u8* block = length <= 0x7FFFFFF0u ? static_cast<u8*>(SDR_mem_alloc_lock(length + 4)) : nullptr;
    if (block == nullptr) {
        SDS_close(h);
        return nullptr;
    }
    std::memcpy(block, &length, 4);
    const s32 got = length ? SDS_read(h, block + 4, s32(length)) : 0;
    SDS_close(h);
    if (got != s32(length)) {
        SDR_mem_free_lock(block);
        return nullptr;
    }
    return block;
}
