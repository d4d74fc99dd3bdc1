#include "base/files/InputStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/core/EndianConversion.h"

bool InputStream::Skip(u32 size) {
    u8 scratch[1024];
    while (size > 0) {
        u32 piece = std::min<u32>(size, sizeof scratch);
        if (!ReadData(scratch, piece)) return false;
        size -= piece;
    }
    return true;
}

u32 InputStream::ReadChunkHeader(u32* size) {
    u32 id = ReadU32();
    u32 chunkSize = ReadU32();
    if (size != nullptr) *size = chunkSize;
    return id;
}

u16 InputStream::Read16() {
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
        if (!ReadData(text.data() + at, piece)) break;
        n -= piece;
    }
    text.push_back(0);
    String result;
    result.CopyFrom(text.data());
    return result;
}

Vector2 InputStream::ReadVector2() {
    float x = ReadF32();
    float y = ReadF32();
    return Vector2(x, y);
}

Vector3 InputStream::ReadVector3() {
    float x = ReadF32();
    float y = ReadF32();
    float z = ReadF32();
    return Vector3(x, y, z);
}

Vector4 InputStream::ReadVector4() {
    float x = ReadF32();
    float y = ReadF32();
    float z = ReadF32();
    float w = ReadF32();
    return Vector4(x, y, z, w);
}

IVector2 InputStream::ReadIVector2() {
    s32 x = ReadS32();
    s32 y = ReadS32();
    return IVector2(x, y);
}

IVector3 InputStream::ReadIVector3() {
    s32 x = ReadS32();
    s32 y = ReadS32();
    s32 z = ReadS32();
    return IVector3(x, y, z);
}

IVector4 InputStream::ReadIVector4() {
    s32 x = ReadS32();
    s32 y = ReadS32();
    s32 z = ReadS32();
    s32 w = ReadS32();
    return IVector4(x, y, z, w);
}

Quaternion InputStream::ReadQuaternion() {
    float w = ReadF32();
    float x = ReadF32();
    float y = ReadF32();
    float z = ReadF32();
    return Quaternion(w, x, y, z);
}

Color InputStream::ReadColor() {
    float r = ReadF32();
    float g = ReadF32();
    float b = ReadF32();
    float a = ReadF32();
    return Color(r, g, b, a);
}

FRect InputStream::ReadFRect() {
    float x = ReadF32();
    float y = ReadF32();
    float w = ReadF32();
    float h = ReadF32();
    return FRect(x, y, w, h);
}

IRect InputStream::ReadIRect() {
    s32 x = ReadS32();
    s32 y = ReadS32();
    s32 w = ReadS32();
    s32 h = ReadS32();
    return IRect(x, y, w, h);
}
