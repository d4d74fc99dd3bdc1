// The player's calls on one open ".vrn" file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "platform/vorn/Vorn.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"
#include "platform/vorn/VornSound.h"

namespace {

constexpr u32 kSoundChunk = 8192;  // bytes of one read of the sound: 64 ms
constexpr s32 kReadPriority = 2;

void* VornDefaultAlloc(u32 bytes) { return std::aligned_alloc(32, (size_t(bytes) + 31) & ~size_t(31)); }
void VornDefaultFree(void* block) { std::free(block); }

struct VornSettings {
    std::mutex lock;
    VornMemAlloc alloc = &VornDefaultAlloc;
    VornMemFree free = &VornDefaultFree;
    bool soundReady = false;
    VornSoundHooks soundHooks{&VornDefaultAlloc, &VornDefaultFree};
    bool track0 = false;
    u32 ioSize = 409648;
};

VornSettings& TheVornSettings() {
    static VornSettings* settings = new VornSettings;  // outlives every thread at exit
    return *settings;
}

thread_local std::string t_VornError;

u32 VornRound32(u64 v) { return u32((v + 31) & ~u64(31)); }

// v rounded up to a multiple of 32, when that still fits 32 bits: sizes
// within 31 bytes of 4 GB (a frame or the tables of such a file) would wrap
// to 0 and size a block of nothing.
bool VornRound32Fits(u64 v, u32& rounded) {
    const u64 r = (v + 31) & ~u64(31);
    if (r > 0xFFFFFFFFu) return false;
    rounded = u32(r);
    return true;
}

}  // namespace

struct VornPlayer {
    VornContainer file;
    u32 fileSize = 0;
    VornMemAlloc alloc = nullptr;
    VornMemFree free = nullptr;

    DVDFileInfo video{};
    bool videoOpen = false;
    u8* slots[2] = {nullptr, nullptr};
    u32 slotSize = 0;
    s64 slotFrame[2] = {-1, -1};
    int pendingSlot = -1;  // the slot whose read is out
    VORNFRAMEBUFFERS* buffers = nullptr;

    bool clockRunning = false;
    OSTime clockStart = 0;
    u32 clockFrame = 0;

    DVDFileInfo audio{};
    bool audioOpen = false;
    VornMemFree soundFree = nullptr;
    u8* ring = nullptr;
    u8* chunk = nullptr;
    VornSoundTrack* track = nullptr;
    u64 soundNext = 0;        // next byte of the track to read
    bool soundPending = false;
    u32 soundPendingBytes = 0, soundPendingSkip = 0;
};

namespace {

// Waits for the file's read: true when it has delivered; false, with the
// handle's read error set, when the drive failed or holds the read (a disc
// spinning up) after doing all it can: the frame that waits is the one
// whose successors would end the hold.
bool VornAwait(HVORN h, DVDFileInfo* fi) {
    for (bool waited = false;; waited = true) {
        const s32 s = DVDGetFileInfoStatus(fi);
        if (s == DVD_STATE_END) return true;
        if ((s != DVD_STATE_BUSY && s != DVD_STATE_WAITING) || waited) {
            h->ReadError = 1;
            return false;
        }
        DVDWaitIdle();  // returns once the read is done, or the drive holds it
    }
}

// A read that is out and already failing sets the read error, without waiting.
void VornPoll(HVORN h, DVDFileInfo* fi) {
    const s32 s = DVDGetFileInfoStatus(fi);
    if (s != DVD_STATE_END && s != DVD_STATE_BUSY && s != DVD_STATE_WAITING) h->ReadError = 1;
}

// Reads count bytes of the file from offset (any) into buffer (32-aligned,
// at least Round32(offset % 32 + count) bytes); returns where they start.
bool VornQueueRead(DVDFileInfo* fi, u8* buffer, u64 offset, u32 count, u32& skip) {
    const u64 base = offset & ~u64(31);
    skip = u32(offset - base);
    return DVDReadAsyncPrio(fi, buffer, s32(VornRound32(skip + u64(count))), s32(base), nullptr,
                            kReadPriority) != 0;
}

bool VornQueueFrame(HVORN h, u32 frame, int slot) {
    VornPlayer& p = *h->player;
    u32 skip = 0;
    const VornFrameEntry& e = p.file.index[frame];
    if (!VornQueueRead(&p.video, p.slots[slot], e.offset, e.size, skip)) {
        h->ReadError = 1;
        return false;
    }
    p.slotFrame[slot] = frame;
    p.pendingSlot = slot;
    return true;
}

bool VornSettleVideo(HVORN h) {
    VornPlayer& p = *h->player;
    if (p.pendingSlot < 0) return true;
    const int slot = p.pendingSlot;
    p.pendingSlot = -1;
    if (!VornAwait(h, &p.video)) {
        p.slotFrame[slot] = -1;
        return false;
    }
    return true;
}

u64 VornSoundBytes(const VornPlayer& p) { return u64(p.file.audioFrames) * VORN_AUDIO_FRAME_BYTES; }

// Takes in the sound read that is out, then sends the next when it fits.
void VornServiceSound(HVORN h) {
    VornPlayer& p = *h->player;
    if (p.track == nullptr || h->ReadError) return;
    if (p.soundPending) {
        p.soundPending = false;
        if (!VornAwait(h, &p.audio)) return;
        p.track->Append(p.chunk + p.soundPendingSkip, p.soundPendingBytes);
        p.soundNext += p.soundPendingBytes;
    }
    const u64 left = VornSoundBytes(p) - p.soundNext;
    if (left == 0 || p.track->Free() < kSoundChunk) return;
    const u32 count = u32(std::min<u64>(left, kSoundChunk));
    if (!VornQueueRead(&p.audio, p.chunk, p.file.audioOffset + p.soundNext, count, p.soundPendingSkip)) {
        h->ReadError = 1;
        return;
    }
    p.soundPending = true;
    p.soundPendingBytes = count;
}

// Empties the ring and fills it from frame's time on.
void VornRefillSound(HVORN h, u32 frame) {
    VornPlayer& p = *h->player;
    if (p.track == nullptr) return;
    if (p.soundPending) {
        p.soundPending = false;
        if (!VornAwait(h, &p.audio)) return;
    }
    p.track->Reset();
    const unsigned __int128 at = (unsigned __int128)frame * p.file.divisor * VORN_AUDIO_RATE / p.file.rate;
    p.soundNext = std::min<u64>(u64(std::min<unsigned __int128>(at, p.file.audioFrames)) * 4, VornSoundBytes(p));
    do {
        VornServiceSound(h);
    } while (p.soundPending && !h->ReadError);
}

OSTime VornDue(const VornPlayer& p, u32 frame) {
    const unsigned __int128 ticks =
        (unsigned __int128)(frame - p.clockFrame) * p.file.divisor * OS_TIMER_CLOCK / p.file.rate;
    return p.clockStart + OSTime(ticks);
}

bool VornReadAll(HVORN h, DVDFileInfo* fi, u8* buffer, u32 count) {
    u32 skip = 0;
    return VornQueueRead(fi, buffer, 0, count, skip) && VornAwait(h, fi);
}

void VornFail(const std::string& why) { t_VornError = why; }

}  // namespace

void VornSetMemory(VornMemAlloc alloc, VornMemFree free) {
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.alloc = alloc ? alloc : &VornDefaultAlloc;
    s.free = free ? free : &VornDefaultFree;
}

VornMemAlloc VornGetAlloc() {
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    return s.alloc;
}

VornMemFree VornGetFree() {
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    return s.free;
}

s32 VornOpenAX(uintptr_t param) {
    const auto* hooks = reinterpret_cast<const VornSoundHooks*>(param);
    if (hooks == nullptr || hooks->alloc == nullptr || hooks->free == nullptr) {
        VornFail("the sound system needs its memory hooks");
        return 0;
    }
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.soundHooks = *hooks;
    return 1;
}

s32 VornSetSoundSystem(VornSoundOpen open, uintptr_t param) {
    const s32 result = open ? open(param) : 0;
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.soundReady = result != 0;
    return result;
}

const char* VornGetError() { return t_VornError.c_str(); }

void VornSetSoundTrack(u32 count, const u32* tracks) {
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.track0 = false;
    for (u32 i = 0; tracks != nullptr && i < count; ++i) s.track0 |= tracks[i] == 0;
}

void VornSetIOSize(u32 bytes) {
    VornSettings& s = TheVornSettings();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.ioSize = bytes;
}

HVORN VornOpen(const char* path, u32 flags) {
    VornSettings& settings = TheVornSettings();
    VornSoundHooks soundHooks;
    bool withSound;
    u32 ioSize;
    auto* h = new VORN{};
    h->player = new VornPlayer;
    VornPlayer& p = *h->player;
    {
        const std::lock_guard<std::mutex> guard(settings.lock);
        p.alloc = settings.alloc;
        p.free = settings.free;
        soundHooks = settings.soundHooks;
        withSound = (flags & VORN_SNDTRACK) != 0 && settings.track0 && settings.soundReady;
        ioSize = (flags & VORN_IOSIZE) != 0 ? settings.ioSize : 409648;
    }
    auto fail = [&](const std::string& why) {
        VornFail(std::string(path ? path : "") + ": " + why);
        VornClose(h);
        return HVORN(nullptr);
    };
    if (path == nullptr || !DVDOpen(path, &p.video)) return fail("no such file");
    p.videoOpen = true;
    p.fileSize = p.video.length;

    // The header, then the tables it announces.
    u8* head = static_cast<u8*>(p.alloc(32));
    if (head == nullptr) return fail("out of memory");
    u64 tablesBytes = 0;
    std::string why;
    bool ok = VornReadAll(h, &p.video, head, VORN_HEADER_SIZE) &&
              VornParseHeader(head, VORN_HEADER_SIZE, p.fileSize, p.file, tablesBytes, why);
    p.free(head);
    if (h->ReadError) return fail("read error");
    if (!ok) return fail(why);
    u32 tablesBlock = 0;
    if (!VornRound32Fits(tablesBytes, tablesBlock)) return fail("the tables are too large");
    u8* tables = static_cast<u8*>(p.alloc(tablesBlock));
    if (tables == nullptr) return fail("out of memory");
    ok = VornReadAll(h, &p.video, tables, u32(tablesBytes)) &&
         VornParse(tables, u32(tablesBytes), p.fileSize, p.file, why);
    p.free(tables);
    if (h->ReadError) return fail("read error");
    if (!ok) return fail(why);

    // Two slots: the frame being shown and the one read ahead.
    for (const VornFrameEntry& e : p.file.index) {
        u32 slot = 0;
        if (!VornRound32Fits((e.offset & 31) + u64(e.size), slot)) return fail("a frame is too large");
        p.slotSize = std::max(p.slotSize, slot);
    }
    for (u8*& slot : p.slots) {
        slot = static_cast<u8*>(p.alloc(p.slotSize));
        if (slot == nullptr) return fail("out of memory");
    }

    h->Width = p.file.width;
    h->Height = p.file.height;
    h->Frames = p.file.frames;
    h->FrameRate = p.file.rate;
    h->FrameRateDiv = p.file.divisor;

    if (withSound && p.file.audioFrames != 0) {
        if (!DVDOpen(path, &p.audio)) return fail("no such file");
        p.audioOpen = true;
        p.soundFree = soundHooks.free;
        const u32 capacity = std::max(4 * kSoundChunk, ioSize & ~3u);
        p.ring = static_cast<u8*>(soundHooks.alloc(capacity));
        p.chunk = static_cast<u8*>(soundHooks.alloc(kSoundChunk + 64));
        if (p.ring == nullptr || p.chunk == nullptr) return fail("out of memory");
        p.track = new VornSoundTrack(p.ring, capacity);
        VornRefillSound(h, 0);
        if (h->ReadError) return fail("read error");
        VornSoundAdd(p.track);
    }
    if (!VornQueueFrame(h, 0, 0)) return fail("read error");
    return h;
}

void VornClose(HVORN h) {
    if (h == nullptr) return;
    VornPlayer* p = h->player;
    if (p != nullptr) {
        delete p->track;  // leaves the output before its ring goes
        if (p->videoOpen) DVDClose(&p->video);
        if (p->audioOpen) DVDClose(&p->audio);
        for (u8* slot : p->slots) {
            if (slot) p->free(slot);
        }
        if (p->ring) p->soundFree(p->ring);
        if (p->chunk) p->soundFree(p->chunk);
        delete p;
    }
    delete h;
}

void VornGetFrameBuffersInfo(HVORN h, VORNFRAMEBUFFERS* buffers) {
    if (h == nullptr || buffers == nullptr) return;
    *buffers = VORNFRAMEBUFFERS{h->Width, h->Height, h->Width, nullptr, nullptr, nullptr, 0};
}

void VornRegisterFrameBuffers(HVORN h, VORNFRAMEBUFFERS* buffers) {
    if (h == nullptr) return;
    // Only planes of the video's own size are written.
    const bool fits = buffers && buffers->Y && buffers->Cb && buffers->Cr && buffers->Width == h->Width &&
                      buffers->Height == h->Height && buffers->Pitch >= h->Width;
    h->player->buffers = fits ? buffers : nullptr;
}

s32 VornWait(HVORN h) {
    if (h == nullptr) return 1;
    // A read that failed outside the frame's calls (a jump's) is met at once:
    // the caller's read-error check follows the frame it was told is due.
    if (h->ReadError) return 0;
    if (h->FrameNum >= h->Frames) return 1;
    VornPlayer& p = *h->player;
    const OSTime now = OSGetTime();
    if (!p.clockRunning) {
        p.clockRunning = true;
        p.clockStart = now;
        p.clockFrame = h->FrameNum;
        return 0;
    }
    return now >= VornDue(p, h->FrameNum) ? 0 : 1;
}

s32 VornShouldSkip(HVORN h) {
    if (h == nullptr || h->ReadError || h->FrameNum + 1 >= h->Frames) return 0;
    const VornPlayer& p = *h->player;
    return p.clockRunning && OSGetTime() >= VornDue(p, h->FrameNum + 1) ? 1 : 0;
}

s32 VornDoFrame(HVORN h) {
    if (h == nullptr || h->ReadError || h->FrameNum >= h->Frames) return 1;
    VornPlayer& p = *h->player;
    const u32 n = h->FrameNum;
    int slot = p.slotFrame[0] == n ? 0 : p.slotFrame[1] == n ? 1 : -1;
    if (slot < 0 || slot == p.pendingSlot) {
        if (slot < 0) {
            if (!VornSettleVideo(h)) return 1;  // a read for another frame: let it land first
            slot = 0;
            if (!VornQueueFrame(h, n, slot)) return 1;
        }
        if (!VornSettleVideo(h)) return 1;
    }
    const VornFrameEntry& e = p.file.index[n];
    if (p.buffers != nullptr) {
        // A damaged picture leaves the last one standing.
        if (VornJpegDecode(p.slots[slot] + (e.offset & 31), e.size, h->Width, h->Height, p.buffers->Y, p.buffers->Cb,
                           p.buffers->Cr, p.buffers->Pitch)) {
            ++p.buffers->Decoded;
        }
    }
    h->LastFrameNum = n + 1;
    if (p.track) p.track->Start();
    VornServiceSound(h);
    if (n + 1 < h->Frames && p.pendingSlot < 0 && !h->ReadError) VornQueueFrame(h, n + 1, 1 - slot);
    return h->ReadError ? 1 : 0;
}

void VornNextFrame(HVORN h) {
    if (h == nullptr || h->ReadError) return;
    VornPlayer& p = *h->player;
    if (h->FrameNum < h->Frames) ++h->FrameNum;
    if (p.pendingSlot >= 0) VornPoll(h, &p.video);
    if (p.soundPending) VornPoll(h, &p.audio);
}

void VornGoto(HVORN h, u32 frame, s32) {
    if (h == nullptr || h->ReadError) return;
    VornPlayer& p = *h->player;
    frame = std::min(frame, h->Frames - 1);
    // The place first: a jump whose reads fail leaves the handle where it
    // was going, so that a reopen continues from there.
    h->FrameNum = frame;
    h->LastFrameNum = frame;
    p.clockRunning = false;
    if (!VornSettleVideo(h)) return;
    p.slotFrame[0] = p.slotFrame[1] = -1;
    VornRefillSound(h, frame);
    if (!h->ReadError) VornQueueFrame(h, frame, 0);
}

u32 VornGetKeyFrame(HVORN h, u32 frame, s32) {
    // Every search the game makes is for the key at or before the frame.
    return h == nullptr ? 0 : VornLastKeyAtOrBefore(h->player->file.keys, frame);
}

s32 VornSetSoundOnOff(HVORN h, s32 on) {
    if (h == nullptr || h->player->track == nullptr) return 0;
    h->player->track->SetOn(on != 0);
    return on != 0 ? 1 : 0;
}

void VornSetVolume(HVORN h, u32 track, s32 volume) {
    if (h == nullptr || track != 0 || h->player->track == nullptr) return;
    h->player->track->SetVolume(volume);
}
