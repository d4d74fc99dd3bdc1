/*
 * Turns typed values into bytes and sends them to the subclass's WriteData. Values wider than a
 * byte go through Write16 or Write32, which put them in the stream's order; Write64 is two Write32
 * calls, and compound types are written one component after another. The layout has to stay in
 * step with InputStream, which reads the same sequence back.
 */
#include "base/files/OutputStream.h"

#include <cstring>

#include "base/core/EndianConversion.h"

void OutputStream::Write16(u16 v) {
    // The conversion changes the by-value parameter in place, so the caller's variable keeps its
    // value.
    if (byteOrder == BYTE_ORDER_LITTLE) EndianConversion::NativeToLittle16(&v);
    else if (byteOrder == BYTE_ORDER_BIG) EndianConversion::NativeToBig16(&v);
    WriteData(&v, 2);
}

void OutputStream::Write32(u32 v) {
    if (byteOrder == BYTE_ORDER_LITTLE) EndianConversion::NativeToLittle32(&v);
    else if (byteOrder == BYTE_ORDER_BIG) EndianConversion::NativeToBig32(&v);
    WriteData(&v, 4);
}

void OutputStream::Write64(u64 v) {
    // The low word goes first in either byte order: big-endian 0x1122334455667788 is stored as 55
    // 66 77 88 11 22 33 44.
    Write32(u32(v));
    Write32(u32(v >> 32));
}

void OutputStream::WriteChunkHeader(u32 id, u32 size) {
    // The size is written as given; nothing here measures the chunk's content.
    Write32(id);
    Write32(size);
}

void OutputStream::WriteBool(bool value) {
    u8 b = value ? 1 : 0;
    WriteData(&b, 1);
}

void OutputStream::WriteS8(s8 value) { WriteData(&value, 1); }
void OutputStream::WriteU8(u8 value) { WriteData(&value, 1); }
void OutputStream::WriteS16(s16 value) { Write16(u16(value)); }
void OutputStream::WriteU16(u16 value) { Write16(value); }
void OutputStream::WriteS32(s32 value) { Write32(u32(value)); }
void OutputStream::WriteU32(u32 value) { Write32(value); }
void OutputStream::WriteS64(s64 value) { Write64(u64(value)); }
void OutputStream::WriteU64(u64 value) { Write64(value); }

void OutputStream::WriteF32(f32 value) {
    u32 bits;
    // Copies the bit pattern unchanged, so the integer path can order the bytes without altering
    // the value.
    std::memcpy(&bits, &value, 4);
    Write32(bits);
}

void OutputStream::WriteF64(f64 value) {
    u64 bits;
    std::memcpy(&bits, &value, 8);
    Write64(bits);
}

void OutputStream::WriteString(const char* text) {
    if (text == nullptr) text = "";
    // The NUL is counted: "abc" is stored as length 4 and four bytes, and an empty text as length
    // 1 and one byte.
    u32 n = u32(std::strlen(text)) + 1;
    Write32(n);
    WriteData(text, n);
}

void OutputStream::WriteVector2(const Vector2& v) {
    WriteF32(v.x);
    WriteF32(v.y);
}

void OutputStream::WriteVector3(const Vector3& v) {
    WriteF32(v.x);
    WriteF32(v.y);
    WriteF32(v.z);
}

void OutputStream::WriteVector4(const Vector4& v) {
    WriteF32(v.x);
    WriteF32(v.y);
    WriteF32(v.z);
    WriteF32(v.w);
}

void OutputStream::WriteIVector2(const IVector2& v) {
    WriteS32(v.x);
    WriteS32(v.y);
}

void OutputStream::WriteIVector3(const IVector3& v) {
    WriteS32(v.x);
    WriteS32(v.y);
    WriteS32(v.z);
}

void OutputStream::WriteIVector4(const IVector4& v) {
    WriteS32(v.x);
    WriteS32(v.y);
    WriteS32(v.z);
    WriteS32(v.w);
}

void OutputStream::WriteQuaternion(const Quaternion& q) {
    // w leads, unlike in Vector4, where it comes last; changing this would break stored data.
    WriteF32(q.w);
    WriteF32(q.x);
    WriteF32(q.y);
    WriteF32(q.z);
}

void OutputStream::WriteColor(const Color& c) {
    WriteF32(c.r);
    WriteF32(c.g);
    WriteF32(c.b);
    WriteF32(c.a);
}

void OutputStream::WriteFRect(const FRect& r) {
    WriteF32(r.x);
    WriteF32(r.y);
    WriteF32(r.width);
    WriteF32(r.height);
}

void OutputStream::WriteIRect(const IRect& r) {
    WriteS32(r.x);
    WriteS32(r.y);
    WriteS32(r.width);
    WriteS32(r.height);
}
