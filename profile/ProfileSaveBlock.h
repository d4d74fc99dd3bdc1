#pragma once
// The 65,536-byte block a profile file holds (big-endian):
//   0  "CNVK"
//   4  flag word: bit 31 set for a zlib payload; bits 0-30 the payload offset 12
//   8  CRC-32 of bytes 12 to the end, zero fill included
//   12 the binary XML of the "Profile" section, zlib-compressed when that
//      fits, plain otherwise; zero bytes after it.
// No payload length is stored: the zlib stream and the binary XML each mark
// their own end.
#include "platform/os/OSTypes.h"

class ProfileSaveBlock {
public:
    static constexpr u32 kSize = 65536;
    static constexpr u32 kPayloadOffset = 12;
    static constexpr u32 kPayloadRoom = kSize - kPayloadOffset;
    static constexpr u32 kZlibFlag = 0x80000000u;

    // FORM_NO_ROOM: the heaps could not spare zlib's deflate state and the
    // XML is too large to store plain; it may well fit when there is room.
    enum Form { FORM_NONE, FORM_ZLIB, FORM_PLAIN, FORM_NO_ROOM };
    // STATE_NO_ROOM: the header and checksum are right, but the heaps could
    // not spare what reading the payload takes now (zlib's inflate state, the
    // binary XML's index): the block is not known to be damaged.
    enum State {
        STATE_OK,
        STATE_EMPTY,
        STATE_BAD_MAGIC,
        STATE_BAD_OFFSET,
        STATE_BAD_CRC,
        STATE_BAD_PAYLOAD,
        STATE_NO_ROOM
    };

    struct Info {
        u32 magic = 0;
        u32 flags = 0;
        u32 crc = 0;       // as stored
        u32 computed = 0;  // over bytes 12 to the end
        State state = STATE_EMPTY;
        bool zlib = false;
        u32 stored = 0;    // payload bytes from offset 12 (the zlib stream, or the plain XML)
        u32 xmlSize = 0;   // bytes of binary XML
        const u8* xml = nullptr;  // in the block (plain) or in the caller's room (zlib)
    };

    // Writes the block for `xmlSize` bytes of binary XML into a zeroed block:
    // compressed when the stream fits the payload room, else plain when the
    // XML does; FORM_NONE (block left zero) when neither fits, FORM_NO_ROOM
    // (block left zero) when the compression was refused for want of memory
    // and the plain form does not fit.
    static Form Build(u8* xml, u32 xmlSize, u8* block);
    // Checks a block in the order magic, offset, checksum (an all-zero block
    // is empty), then finds its binary XML: inflated into room (zlib) or
    // walked to the end of its top-level section (plain). The XML must be
    // well-formed and hold a top-level "Profile" section. A payload whose
    // reading the heaps cannot spare is STATE_NO_ROOM, never a bad payload.
    static Info Open(const u8* block, u8* room, u32 roomSize);
    static const char* StateName(State state);
};
