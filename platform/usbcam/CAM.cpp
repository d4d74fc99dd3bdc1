/*
 * Emulates a USB camera library whose devices are attached and unplugged by host calls instead of
 * real hardware. No thread captures anything: CAMRead works out from the clock which frames are
 * due since CAMOpen and has the frame source draw the next one on demand. The order of use is
 * CAMInit, CAMOpen, repeated CAMRead, then CAMClose or CAMShutdown. One mutex guards the shared
 * state and stays held while the allocator, the free function and the frame source run, so none of
 * them may call back into these functions.
 */
#include "platform/usbcam/CAM.h"

#include <cstring>
#include <mutex>

#include "platform/os/OSTime.h"

namespace {

constexpr u32 kCamBlockSlack = 32;  // each buffer is a frame + 32 bytes
constexpr OSTime kCamFrameTicks = OS_TIMER_CLOCK / 30;

// One port's device and its stream. The two have separate lives: an unplugged device leaves its
// stream open until it is closed.
struct CamPort {
    bool attached = false;
    u16 vendor = 0;
    u16 product = 0;
    // The open stream; `gone` once its device was unplugged.
    bool open = false;
    bool gone = false;
    OSTime openTime = 0;
    u32 buffers = 0;
    u64 nextUnread = 0;  // frame number
    u8* block = nullptr;
};

// State of the whole library. A non-zero initStatus is a failure forced by the host; probes,
// lastProbe and reads only record calls for the host to query.
struct CamLibrary {
    std::mutex lock;
    bool initialised = false;
    CAMAllocFunc alloc = nullptr;
    CAMFreeFunc free = nullptr;
    CamPort ports[CAM_PORT_COUNT];
    s32 initStatus = 0;
    CAMHostFrameSource source = nullptr;
    u32 probes = 0;
    s64 lastProbe = 0;
    u32 reads = 0;
};

CamLibrary& Cam() {
    static CamLibrary library;
    return library;
}

bool CamValidPort(s32 port) { return port >= 0 && port < CAM_PORT_COUNT; }

// With the lock held.
void CamCloseLocked(CamLibrary& cam, CamPort& p) {
    // The block goes back through the caller's own free function, so CAMShutdown and CAMHostReset
    // must close streams before they clear that pointer.
    if (p.block != nullptr && cam.free != nullptr) cam.free(p.block);
    p.block = nullptr;
    p.open = false;
    p.gone = false;
}

}  // namespace

s32 CAMInit(CAMAllocFunc alloc, CAMFreeFunc free) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    // A forced status comes before all other checks, even that for a second initialisation.
    if (cam.initStatus != 0) return cam.initStatus;
    if (cam.initialised) return CAM_ERR_ALREADY_INITIALIZED;
    if (alloc == nullptr || free == nullptr) return CAM_ERR_INVALID_PARAM;
    cam.alloc = alloc;
    cam.free = free;
    cam.initialised = true;
    return CAM_ERR_NONE;
}

s32 CAMProbe(s32 port, CAMDeviceDescription* description) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    // Recorded before the checks, so failed probes count too.
    ++cam.probes;
    cam.lastProbe = OSGetTime();
    if (!cam.initialised) return CAM_ERR_NOT_YET_INITIALIZED;
    if (!CamValidPort(port) || description == nullptr) return CAM_ERR_INVALID_PARAM;
    const CamPort& p = cam.ports[port];
    if (!p.attached) return CAM_ERR_NO_DEVICE;
    std::memset(description, 0, sizeof(*description));
    description->vendorId = p.vendor;
    description->productId = p.product;
    description->interfaceClass = 14;
    return CAM_ERR_NONE;
}

s32 CAMOpen(s32 port, CAMFormat* format) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    if (!cam.initialised) return CAM_ERR_NOT_YET_INITIALIZED;
    if (!CamValidPort(port) || format == nullptr) return CAM_ERR_INVALID_PARAM;
    CamPort& p = cam.ports[port];
    // A stream whose device has gone still occupies the port, even if a device was attached again;
    // it must be closed before the port can be opened anew.
    if (p.open) return p.gone ? CAM_ERR_ALREADY_CLOSING : CAM_ERR_ALREADY_OPENED;
    if (!p.attached) return CAM_ERR_NO_DEVICE;
    if (format->kind != 1 || format->resolution != 2 || format->rate != 1 ||
        (format->buffering != 1 && format->buffering != 2)) {
        return CAM_ERR_NOT_SUPPORTED;
    }
    const u32 buffers = format->buffering == 2 ? 3 : 2;
    void* block = cam.alloc(buffers * (CAM_FRAME_BYTES + kCamBlockSlack), 32);
    // Nothing in the port has changed up to here, so a failed allocation leaves it closed and a
    // later open can try again.
    if (block == nullptr) return CAM_ERR_NOMEM;
    p.block = static_cast<u8*>(block);
    p.buffers = buffers;
    p.open = true;
    p.gone = false;
    p.openTime = OSGetTime();
    p.nextUnread = 0;
    format->frameSize = CAM_FRAME_BYTES;
    // The handle is the port number itself, which is why the other calls check it with
    // CamValidPort.
    return port;
}

s32 CAMRead(s32 handle, void* buffer, u32* size) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    if (!cam.initialised) return CAM_ERR_NOT_YET_INITIALIZED;
    if (!CamValidPort(handle) || buffer == nullptr || size == nullptr) return CAM_ERR_INVALID_PARAM;
    CamPort& p = cam.ports[handle];
    if (!p.open) return CAM_ERR_INVALID_PARAM;
    if (p.gone) return CAM_ERR_NO_DEVICE;
    // The size is both input and output. A read with no new frame sets it to 0, so the caller must
    // restore the capacity before each call or the next one fails here.
    if (*size < CAM_FRAME_BYTES) return CAM_ERR_BUFFER_TOO_SMALL;
    const OSTime elapsed = OSGetTime() - p.openTime;
    // Counts the frames produced so far; frame 0 is due at once. With 2 buffers and 5 frame times
    // elapsed, 6 frames are due, so a first read skips to frame 4, the next gets frame 5, and a
    // third finds nothing new.
    const u64 due = elapsed < 0 ? 1 : u64(elapsed / kCamFrameTicks) + 1;
    // Only the newest `buffers` frames are kept: older unread ones were overwritten.
    if (due > p.nextUnread + p.buffers) p.nextUnread = due - p.buffers;
    if (p.nextUnread >= due) {
        *size = 0;
        return CAM_ERR_NONE;
    }
    // Frames take the buffers in turn, each a frame plus the slack apart: with 2 buffers, frame 4
    // uses the first and frame 5 the second.
    u8* slot = p.block + (p.nextUnread % p.buffers) * (CAM_FRAME_BYTES + kCamBlockSlack);
    (cam.source != nullptr ? cam.source : &CAMHostColourBars)(u32(p.nextUnread), slot);
    std::memcpy(buffer, slot, CAM_FRAME_BYTES);
    ++p.nextUnread;
    ++cam.reads;
    *size = CAM_FRAME_BYTES;
    return CAM_ERR_NONE;
}

s32 CAMClose(s32 handle) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    if (!cam.initialised) return CAM_ERR_NOT_YET_INITIALIZED;
    if (!CamValidPort(handle) || !cam.ports[handle].open) return CAM_ERR_INVALID_PARAM;
    CamCloseLocked(cam, cam.ports[handle]);
    return CAM_ERR_NONE;
}

// Closes open streams and forgets the allocator, but keeps attached devices, the frame source and
// the counters, so a new CAMInit finds the same devices.
s32 CAMShutdown() {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    if (!cam.initialised) return CAM_ERR_NOT_YET_INITIALIZED;
    for (CamPort& p : cam.ports) {
        if (p.open) CamCloseLocked(cam, p);
    }
    cam.initialised = false;
    cam.alloc = nullptr;
    cam.free = nullptr;
    return CAM_ERR_NONE;
}

void CAMHostAttach(s32 port, u16 vendor, u16 product) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    if (!CamValidPort(port)) return;
    CamPort& p = cam.ports[port];
    p.attached = true;
    p.vendor = vendor;
    p.product = product;
}

void CAMHostUnplug(s32 port) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    if (!CamValidPort(port)) return;
    CamPort& p = cam.ports[port];
    p.attached = false;
    // The block is kept for now: reads report the missing device, and closing the stream frees the
    // memory.
    if (p.open) p.gone = true;
}

// Affects only CAMInit; a status of 0 lets it work normally again.
void CAMHostFailInit(s32 status) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    cam.initStatus = status;
}

void CAMHostSetFrameSource(CAMHostFrameSource source) {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    cam.source = source;
}

void CAMHostColourBars(u32 k, u8* out) {
    struct Yuv {
        u8 y, u, v;
    };
    static constexpr Yuv kBars[8] = {
        {255, 128, 128}, {64, 128, 128}, {76, 85, 255},   {128, 128, 128},
        {149, 43, 21},   {192, 128, 128}, {0, 128, 128},  {29, 255, 107},
    };
    // The pattern moves two pixels to the right per frame and starts over after 160 frames. Taking
    // the remainder first also keeps the doubling from overflowing for large k.
    const u32 shift = (2 * (k % 160)) % CAM_FRAME_WIDTH;
    u8* row = out;
    for (u32 x = 0; x < CAM_FRAME_WIDTH; x += 2) {
        // Bars are 40 wide and move by an even count: a pixel pair never straddles two.
        const Yuv& bar = kBars[((x + CAM_FRAME_WIDTH - shift) % CAM_FRAME_WIDTH) / 40];
        // Two pixels share four bytes in the order Y, U, Y, V, so x * 2 is the byte offset of the
        // pair.
        row[x * 2] = bar.y;
        row[x * 2 + 1] = bar.u;
        row[x * 2 + 2] = bar.y;
        row[x * 2 + 3] = bar.v;
    }
    for (u32 y = 1; y < CAM_FRAME_HEIGHT; ++y) std::memcpy(out + y * CAM_FRAME_WIDTH * 2, row, CAM_FRAME_WIDTH * 2);
}

u32 CAMHostProbeCount() {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    return cam.probes;
}

s64 CAMHostLastProbeTime() {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    return cam.lastProbe;
}

u32 CAMHostReadCount() {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    return cam.reads;
}

// Unlike CAMShutdown, this also detaches the devices and clears the forced status, the frame
// source and the counters.
void CAMHostReset() {
    CamLibrary& cam = Cam();
    std::lock_guard<std::mutex> guard(cam.lock);
    for (CamPort& p : cam.ports) {
        if (p.open) CamCloseLocked(cam, p);
        p = CamPort();
    }
    cam.initialised = false;
    cam.alloc = nullptr;
    cam.free = nullptr;
    cam.initStatus = 0;
    cam.source = nullptr;
    cam.probes = 0;
    cam.lastProbe = 0;
    cam.reads = 0;
}
