/*
 * Builds the typed reads on ReadData, which a subclass supplies. Read16 and Read32 fetch raw bytes
 * and convert them from the stream's order, Read64 joins two words, and signed, float and compound
 * reads are made from these. The scalar reads drop ReadData's result, so a caller that must tell a
 * stored zero from the end of the stream has to check IsEos or call ReadData itself.
 */
#include "base/files/InputStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/core/EndianConversion.h"

bool InputStream::Skip(u32 size) {
    u8 scratch[1024];
    while (size > 0) {
        // A skip of 2,500 bytes runs as reads of 1,024, 1,024 and 452.
        u32 piece = std::min<u32>(size, sizeof scratch);
        if (!ReadData(scratch, piece)) return false;
        size -= piece;
    }
    return true;
}

u32 InputStream::ReadChunkHeader(u32* size) {
    u32 id = ReadU32();
    // The size is read even when the caller does not want it, so the stream ends up behind the
    // whole eight-byte header.
    u32 chunkSize = ReadU32();
    if (size != nullptr) *size = chunkSize;
    return id;
}

u16 InputStream::Read16() {
    // The zero start matters: bytes that do not arrive keep it.
    u16 v = 0;
    ReadData(&v, 2);
    if (byteOrder == BYTE_ORDER_LITTLE) EndianConversion::LittleToNative16(&v);
    else if (byteOrder == BYTE_ORDER_BIG) EndianConversion::BigToNative16(&v);
    return v;
}

u32 InputStream::Read32() {
    u32 v = 0;
    ReadData(&v, 4);
    if (byteOrder == BYTE_ORDER_LITTLE) EndianConversion::LittleToNative32(&v);
    else if (byteOrder == BYTE_ORDER_BIG) EndianConversion::BigToNative32(&v);
    return v;
}

u64 InputStream::Read64() {
    // Two statements fix the order; inside one expression the compiler could call the second read
    // first.
    u64 low = Read32();
    u64 high = Read32();
    return low | (high << 32);
}

bool InputStream::ReadBool() {
    u8 v = 0;
    ReadData(&v, 1);
    return v != 0;
}

s8 InputStream::ReadS8() { return s8(ReadU8()); }

u8 InputStream::ReadU8() {
    u8 v = 0;
    ReadData(&v, 1);
    return v;
}

s16 InputStream::ReadS16() { return s16(Read16()); }
u16 InputStream::ReadU16() { return Read16(); }
s32 InputStream::ReadS32() { return s32(Read32()); }
u32 InputStream::ReadU32() { return Read32(); }
s64 InputStream::ReadS64() { return s64(Read64()); }
u64 InputStream::ReadU64() { return Read64(); }

f32 InputStream::ReadF32() {
    u32 bits = Read32();
    f32 v;
    // The order was converted on the integer, so only the finished bit pattern is copied into the
    // float.
    std::memcpy(&v, &bits, 4);
    return v;
}

f64 InputStream::ReadF64() {
    u64 bits = Read64();
    f64 v;
    std::memcpy(&v, &bits, 8);
    return v;
}

String InputStream::ReadString() {
    u32 n = ReadU32();
    // The buffer grows only by what really arrives, so a hostile length
    // cannot make it allocate or read beyond the stream.
    std::vector<char> text;
    const u32 kPiece = 4096;
    while (n > 0) {
        u32 piece = std::min(n, kPiece);
        size_t at = text.size();
        text.resize(at + piece, 0);
        // A short read ends the loop; the part of the piece that did not arrive is still zero from
        // resize, which ends the text there.
        if (!ReadData(text.data() + at, piece)) break;
        n -= piece;
    }
    // Ends the text for CopyFrom even when the length was 0 or the stored characters had no NUL.
    text.push_back(0);
    String result;
    result.CopyFrom(text.data());
    return result;
}

// Braces sequence the reads: the parts come in their stored order.
Vector2 InputStream::ReadVector2() { return Vector2{ReadF32(), ReadF32()}; }

Vector3 InputStream::ReadVector3() { return Vector3{ReadF32(), ReadF32(), ReadF32()}; }

Vector4 InputStream::ReadVector4() { return Vector4{ReadF32(), ReadF32(), ReadF32(), ReadF32()}; }

IVector2 InputStream::ReadIVector2() { return IVector2{ReadS32(), ReadS32()}; }

IVector3 InputStream::ReadIVector3() { return IVector3{ReadS32(), ReadS32(), ReadS32()}; }

IVector4 InputStream::ReadIVector4() { return IVector4{ReadS32(), ReadS32(), ReadS32(), ReadS32()}; }

// The first value read is the one OutputStream writes as w.
Quaternion InputStream::ReadQuaternion() { return Quaternion{ReadF32(), ReadF32(), ReadF32(), ReadF32()}; }

Color InputStream::ReadColor() { return Color{ReadF32(), ReadF32(), ReadF32(), ReadF32()}; }

FRect InputStream::ReadFRect() { return FRect{ReadF32(), ReadF32(), ReadF32(), ReadF32()}; }

IRect InputStream::ReadIRect() { return IRect{ReadS32(), ReadS32(), ReadS32(), ReadS32()}; }
