#pragma once
// Our ".vrn" video container, little-endian:
//   "VRN1", u16 width, u16 height,
//   u32 frames, rate, divisor, keys, audio frames, audio offset,
//   frames x {u32 offset, u32 size} (one JPEG picture each),
//   keys x u32 (the key frames: ascending, the first 0),
//   data.
// Sound is 16-bit stereo at 32,028 Hz; 0 audio frames means none.
// The reader treats a file as hostile: every count, offset and size is
// checked against the file before anything is taken from it.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

constexpr u32 VORN_HEADER_SIZE = 32;
constexpr u32 VORN_MAX_SIDE = 1024;
constexpr u32 VORN_AUDIO_RATE = 32028;
constexpr u32 VORN_AUDIO_FRAME_BYTES = 4;  // 16-bit stereo
// Frames per second (rate / divisor) a video may have: at least one, so that
// every frame comes due within a second of the one before (a player waiting
// for the end is not held), and no more than the TV's 60 fields a second.
constexpr u32 VORN_MIN_FPS = 1;
constexpr u32 VORN_MAX_FPS = 60;

struct VornFrameEntry {
    u32 offset;
    u32 size;
};

struct VornContainer {
    u32 width = 0, height = 0;
    u32 frames = 0, rate = 0, divisor = 0;
    u32 audioFrames = 0, audioOffset = 0;
    std::vector<VornFrameEntry> index;  // one per frame
    std::vector<u32> keys;

    // Bytes of the header and both tables: where the data may start.
    static u64 TablesSize(u32 frames, u32 keys) { return VORN_HEADER_SIZE + u64(frames) * 8 + u64(keys) * 4; }
};

// Reads the fixed header; false (why set) for a bad magic, a zero field
// (the sound's aside), a side over 1024, a frame rate outside VORN_MIN_FPS to
// VORN_MAX_FPS, or tables that do not fit fileSize.
// tablesBytes is what the full parse needs.
bool VornParseHeader(const u8* bytes, u32 size, u64 fileSize, VornContainer& out, u64& tablesBytes, std::string& why);
// Reads the header and both tables from bytes (at least the tables' size);
// false for anything the header refuses, keys off their rule, or a frame or
// the sound reaching past fileSize.
bool VornParse(const u8* bytes, u32 size, u64 fileSize, VornContainer& out, std::string& why);

// The whole file: header, tables, the pictures in order, then the sound
// (interleaved stereo, audioFrames x 2 samples). Keys every keyEvery frames
// from frame 0. False when a field is out of range (why set), the frame rate
// among them.
bool VornWrite(u32 width, u32 height, u32 rate, u32 divisor, u32 keyEvery,
               const std::vector<std::vector<u8>>& pictures, const std::vector<s16>& stereo,
               std::vector<u8>& out, std::string& why);

// True when rate / divisor frames a second lie in VORN_MIN_FPS..VORN_MAX_FPS
// (in 64 bits: any two 32-bit values).
bool VornFrameRateUsable(u32 rate, u32 divisor);

// The last key frame at or before frame (0 without keys).
u32 VornLastKeyAtOrBefore(const std::vector<u32>& keys, u32 frame);
