/*
 * Reads and writes the container's bytes. Reading takes two steps: VornParseHeader checks the
 * fixed 32 bytes and reports how long header and tables are together, so a caller can fetch just
 * that much, and VornParse then checks the header again in the larger block and fills the frame
 * index and the keys. VornWrite lays out the same fields in the same order, so a change of layout
 * has to be made on both sides and in TablesSize, which they share.
 */
#include "platform/vorn/VornContainer.h"

#include <algorithm>
#include <cstring>

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The
// caller has checked that the bytes are there.
u32 VornGet32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u32 VornGet16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
void VornPut32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
void VornPut16(std::vector<u8>& out, u32 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}

}  // namespace

bool VornParseHeader(const u8* bytes, u32 size, u64 fileSize, VornContainer& out, u64& tablesBytes,
                     std::string& why) {
    // The size tests come first: they keep the comparison and the fixed reads below inside a short
    // buffer.
    if (size < VORN_HEADER_SIZE || fileSize < VORN_HEADER_SIZE || std::memcmp(bytes, "VRN1", 4) != 0) {
        why = "not a video file (no \"VRN1\")";
        return false;
    }
    out.width = VornGet16(bytes + 4);
    out.height = VornGet16(bytes + 6);
    out.frames = VornGet32(bytes + 8);
    out.rate = VornGet32(bytes + 12);
    out.divisor = VornGet32(bytes + 16);
    const u32 keys = VornGet32(bytes + 20);
    out.audioFrames = VornGet32(bytes + 24);
    out.audioOffset = VornGet32(bytes + 28);
    if (out.width == 0 || out.height == 0 || out.frames == 0 || out.rate == 0 || out.divisor == 0 || keys == 0) {
        why = "a zero field in the header";
        return false;
    }
    if (out.width > VORN_MAX_SIDE || out.height > VORN_MAX_SIDE) {
        why = "a side over 1024";
        return false;
    }
    if (!VornFrameRateUsable(out.rate, out.divisor)) {
        why = "a frame rate outside 1 to 60 a second";
        return false;
    }
    // Keys must ascend without repeats and stay below the frame count, so a longer list could not
    // be valid.
    if (keys > out.frames) {
        why = "more keys than frames";
        return false;
    }
    // Computed in 64 bits, so huge counts cannot wrap. The test against the file also bounds the
    // vectors VornParse sizes from these counts.
    tablesBytes = VornContainer::TablesSize(out.frames, keys);
    if (tablesBytes > fileSize) {
        why = "the tables reach past the end of the file";
        return false;
    }
    return true;
}

bool VornParse(const u8* bytes, u32 size, u64 fileSize, VornContainer& out, std::string& why) {
    u64 tables = 0;
    if (!VornParseHeader(bytes, size, fileSize, out, tables, why)) return false;
    // The limit here is the buffer in hand, not the file: the two loops below read right up to the
    // tables' end.
    if (tables > size) {
        why = "the tables reach past the end of the file";
        return false;
    }
    // The container has no field for the key count, so it is read again; the header check has
    // already held it to 1 to frames.
    const u32 keys = VornGet32(bytes + 20);
    out.index.resize(out.frames);
    const u8* p = bytes + VORN_HEADER_SIZE;
    for (u32 i = 0; i < out.frames; ++i, p += 8) {
        VornFrameEntry& e = out.index[i];
        e.offset = VornGet32(p);
        e.size = VornGet32(p + 4);
        // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (e.size == 0 || u64(e.offset) + e.size > fileSize) {
            why = "frame " + std::to_string(i) + " reaches past the end of the file";
            return false;
        }
    }
    out.keys.resize(keys);
    // p carries on from the index loop and now stands at byte 32 + 8 x frames, where the keys
    // begin.
    for (u32 i = 0; i < keys; ++i, p += 4) {
        const u32 k = VornGet32(p);
        // Strict order is what the binary search in VornLastKeyAtOrBefore needs, and a first key
        // of 0 gives every frame a key at or before it.
        const bool ordered = i == 0 ? k == 0 : k > out.keys[i - 1];
        if (!ordered || k >= out.frames) {
            why = "key frames out of order (ascending, the first 0, each a frame)";
            return false;
        }
        out.keys[i] = k;
    }
    if (out.audioFrames != 0 &&
        u64(out.audioOffset) + u64(out.audioFrames) * VORN_AUDIO_FRAME_BYTES > fileSize) {
        why = "the sound reaches past the end of the file";
        return false;
    }
    return true;
}

bool VornWrite(u32 width, u32 height, u32 rate, u32 divisor, u32 keyEvery,
               const std::vector<std::vector<u8>>& pictures, const std::vector<s16>& stereo,
               std::vector<u8>& out, std::string& why) {
    if (width == 0 || height == 0 || width > VORN_MAX_SIDE || height > VORN_MAX_SIDE) {
        why = "sides must be 1 to 1024";
        return false;
    }
    if (pictures.empty() || rate == 0 || divisor == 0 || keyEvery == 0) {
        why = "no frames, or a zero rate, divisor or key interval";
        return false;
    }
    if (!VornFrameRateUsable(rate, divisor)) {
        why = "the frame rate must be 1 to 60 a second";
        return false;
    }
    const u32 frames = u32(pictures.size());
    // Rounded up to match the key loop further down: 10 frames with a key every 4 give 13 / 4 = 3
    // keys, at 0, 4 and 8.
    const u32 keys = (frames + keyEvery - 1) / keyEvery;
    // Whole stereo pairs only: an odd last sample is not written.
    const u64 audioFrames = stereo.size() / 2;
    u64 total = VornContainer::TablesSize(frames, keys);
    for (const auto& picture : pictures) total += picture.size();
    const u64 audioOffset = total;
    total += audioFrames * VORN_AUDIO_FRAME_BYTES;
    // Offsets and sizes are stored in 32 bits; bounding the total bounds each of them, so the
    // narrowing casts below lose nothing.
    if (total > 0xFFFFFFFFu) {
        why = "the file would be over 4 GB";
        return false;
    }
    // Cleared only after every check, so a refused call leaves the caller's bytes alone.
    out.clear();
    out.reserve(size_t(total));
    out.insert(out.end(), {'V', 'R', 'N', '1'});
    VornPut16(out, width);
    VornPut16(out, height);
    VornPut32(out, frames);
    VornPut32(out, rate);
    VornPut32(out, divisor);
    VornPut32(out, keys);
    VornPut32(out, u32(audioFrames));
    VornPut32(out, audioFrames ? u32(audioOffset) : 0);
    // Pictures follow the tables without gaps. With 2 frames and 1 key the tables end at 32 + 16 +
    // 4 = 52, so the first picture is at 52, and if it has 100 bytes the second is at 152.
    u64 offset = VornContainer::TablesSize(frames, keys);
    for (const auto& picture : pictures) {
        VornPut32(out, u32(offset));
        VornPut32(out, u32(picture.size()));
        offset += picture.size();
    }
    for (u32 k = 0; k < frames; k += keyEvery) VornPut32(out, k);
    for (const auto& picture : pictures) out.insert(out.end(), picture.begin(), picture.end());
    for (size_t i = 0; i < audioFrames * 2; ++i) VornPut16(out, u16(stereo[i]));
    return true;
}

bool VornFrameRateUsable(u32 rate, u32 divisor) {
    // Multiplied across instead of divided, so fractions are exact: 30000 / 1001 passes as 1001 <=
    // 30000 <= 60060, while 1 / 2 fails.
    return divisor != 0 && u64(rate) >= u64(divisor) * VORN_MIN_FPS && u64(rate) <= u64(divisor) * VORN_MAX_FPS;
}

u32 VornLastKeyAtOrBefore(const std::vector<u32>& keys, u32 frame) {
    // Finds the first key past frame; the one before it is the answer. With keys 0, 30, 60, frame
    // 45 stops at 60 and gives 30, and frame 30 also gives 30.
    auto it = std::upper_bound(keys.begin(), keys.end(), frame);
    return it == keys.begin() ? 0 : *(it - 1);
}
