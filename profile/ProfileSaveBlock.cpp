/*
 * Packs binary XML into a fixed-size, checksummed block and opens such a block again. Build
 * compresses straight into the payload room, falls back to a plain copy, and seals the header
 * last. Open works the other way round: the payload is looked at only after magic, offset and
 * checksum have passed, and both payload forms then meet in the same check of the XML. Nothing is
 * kept between calls; block and room belong to the caller, and the XML pointer handed back points
 * into one of them, so it lives only as long as they do.
 */
#include "profile/ProfileSaveBlock.h"

#include <zlib.h>

#include <cstring>

#include "base/core/Checksum.h"
#include "base/files/MemoryFile.h"
#include "base/files/ZLibBlock.h"
#include "base/serialization/BinXmlReader.h"
#include "base/serialization/SerializationID.h"

namespace {

const u8 kMagic[4] = {'C', 'N', 'V', 'K'};

u32 Get32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

void Put32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// Has to run after the payload is in place: the CRC covers the whole room with its zero fill, so a
// later write there would no longer match it.
void Seal(u8* block, u32 flags) {
    std::memcpy(block, kMagic, 4);
    Put32(block + 4, flags);
    Put32(block + 8, MathUtil::Crc32(block + ProfileSaveBlock::kPayloadOffset, int(ProfileSaveBlock::kPayloadRoom), 0));
}

// The end of the plain XML: the node after which its first top-level section
// has closed. The zero fill would read as endless section begins, so the
// reader only ever sees the bytes up to here. 0 when there is no such end.
u32 PlainXmlEnd(const u8* p, u32 size) {
    if (size < 4) return 0;
    u32 pos = 4;
    u32 depth = 0;
    // Every node takes at least 3 bytes. pos never passes size, so size - pos cannot wrap. A
    // section begin at 4 moves pos to 7 with depth 1; a section end there moves it to 10 with
    // depth 0, and 10 is returned.
    while (size - pos >= 3) {
        const u8 id = p[pos];
        pos += 3;
        if (id == SID_SECTION_BEGIN) {
            ++depth;
        } else if (id == SID_SECTION_END) {
            if (depth == 0) return 0;
            if (--depth == 0) return pos;
        } else if (IsLengthPrefixed(id)) {
            if (size - pos < 4) return 0;
            const u32 length = Get32(p + pos);
            pos += 4;
            // Compared with what is left rather than by adding to pos, so a huge stored length
            // cannot overflow the sum.
            if (length > size - pos) return 0;
            pos += length;
        } else {
            const u32 length = id <= SID_TAG_DEFINITION ? GetSizeFromSerializationId(SerializationID(id)) : 0;
            if (length > size - pos) return 0;
            pos += length;
        }
    }
    return 0;
}

// STATE_OK when the XML holds a top-level "Profile" section.
ProfileSaveBlock::State CheckProfile(const u8* xml, u32 size) {
    MemoryFile file(const_cast<u8*>(xml), size, false);
    BinXmlReader reader(&file);
    file.Close();
    // Asked before validity, so that a shortage of memory is not reported as a damaged payload.
    if (reader.WasRefusedForRoom()) return ProfileSaveBlock::STATE_NO_ROOM;
    u16 tag = 0;
    u32 header = 0;
    const bool holds = reader.IsValid() && reader.GetNameTagId("Profile", tag) &&
                       reader.FindInSection(4, SID_SECTION_BEGIN, tag, 4, header);
    return holds ? ProfileSaveBlock::STATE_OK : ProfileSaveBlock::STATE_BAD_PAYLOAD;
}

}  // namespace

ProfileSaveBlock::Form ProfileSaveBlock::Build(u8* xml, u32 xmlSize, u8* block) {
    // Goes in as the capacity of the room and comes back as the length of the stream.
    unsigned long compressed = kPayloadRoom;
    const int result = ZLibBlock::Compress(block + kPayloadOffset, compressed, xml, xmlSize);
    if (result == Z_OK && compressed <= kPayloadRoom) {
        Seal(block, kZlibFlag | kPayloadOffset);
        return FORM_ZLIB;
    }
    // A failed compression may have filled the room: the fill must be zero.
    std::memset(block, 0, kSize);
    // The room is 65536 - 12 = 65524 bytes: XML of 65524 bytes can still go in plain, 65525
    // cannot.
    if (xmlSize > kPayloadRoom) return result == Z_MEM_ERROR ? FORM_NO_ROOM : FORM_NONE;
    std::memcpy(block + kPayloadOffset, xml, xmlSize);
    Seal(block, kPayloadOffset);
    return FORM_PLAIN;
}

ProfileSaveBlock::Info ProfileSaveBlock::Open(const u8* block, u8* room, u32 roomSize) {
    Info info;
    // The header words and the computed CRC are filled before any check, so a refused block still
    // reports them.
    info.magic = Get32(block);
    info.flags = Get32(block + 4);
    info.crc = Get32(block + 8);
    info.computed = MathUtil::Crc32(block + kPayloadOffset, int(kPayloadRoom), 0);
    bool zero = true;
    for (u32 i = 0; i < kSize && zero; ++i) zero = block[i] == 0;
    if (zero) {
        info.state = STATE_EMPTY;
        return info;
    }
    if (std::memcmp(block, kMagic, 4) != 0) {
        info.state = STATE_BAD_MAGIC;
        return info;
    }
    // With bit 31 masked off exactly 12 must remain: 0x8000000C and 0x0000000C pass, 0x0000000D
    // does not.
    if ((info.flags & ~kZlibFlag) != kPayloadOffset) {
        info.state = STATE_BAD_OFFSET;
        return info;
    }
    if (info.crc != info.computed) {
        info.state = STATE_BAD_CRC;
        return info;
    }
    // The answer for the early returns below, unless a more exact state replaces it.
    info.state = STATE_BAD_PAYLOAD;
    info.zlib = (info.flags & kZlibFlag) != 0;
    const u8* payload = block + kPayloadOffset;
    if (info.zlib) {
        uLongf produced = roomSize;
        // No stream length is stored, so the whole room is offered; the value that comes back is
        // taken as the bytes the stream really used.
        uLong consumed = kPayloadRoom;
        const int inflated = ZLibBlock::Uncompress(room, produced, payload, consumed);
        if (inflated == Z_MEM_ERROR) info.state = STATE_NO_ROOM;
        if (inflated != Z_OK) return info;
        info.stored = u32(consumed);
        info.xmlSize = u32(produced);
        info.xml = room;
    } else {
        info.stored = info.xmlSize = PlainXmlEnd(payload, kPayloadRoom);
        if (info.xmlSize == 0) return info;
        info.xml = payload;
    }
    info.state = CheckProfile(info.xml, info.xmlSize);
    return info;
}

const char* ProfileSaveBlock::StateName(State state) {
    switch (state) {
    case STATE_OK: return "ok";
    case STATE_EMPTY: return "empty";
    case STATE_BAD_MAGIC: return "bad-magic";
    case STATE_BAD_OFFSET: return "bad-offset";
    case STATE_BAD_CRC: return "bad-crc";
    case STATE_NO_ROOM: return "no-room";
    default: return "bad-payload";
    }
}
