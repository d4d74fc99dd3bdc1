#pragma once
// Typed binary reads over a byte source, converting each value from the
// stream's byte order. 64-bit values are two 32-bit words, low word first,
// each in the stream's order. A read past the end yields zero bytes where
// nothing arrived.
#include "base/core/String.h"
#include "base/math/Color.h"
#include "base/math/FRect.h"
#include "base/math/IRect.h"
#include "base/math/IVector2.h"
#include "base/math/IVector3.h"
#include "base/math/IVector4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"
#include "platform/os/OSTypes.h"

class InputStream {
public:
    // Byte order: 0 little-endian, 1 big-endian, any other value native.
    static constexpr s32 BYTE_ORDER_LITTLE = 0;
    static constexpr s32 BYTE_ORDER_BIG = 1;
    static constexpr s32 BYTE_ORDER_NATIVE = 2;

    InputStream() = default;
    virtual ~InputStream() = default;

    virtual bool IsEos() = 0;
    // True only when all size bytes were delivered.
    virtual bool ReadData(void* buffer, u32 size) = 0;
    // Reads and discards in pieces of at most 1,024 bytes; false when the
    // stream ended first.
    virtual bool Skip(u32 size);
    virtual u32 Length() = 0;
    virtual u32 Tell() = 0;
    // Reads the id and the size (stored when size is not null); returns the id.
    virtual u32 ReadChunkHeader(u32* size);
    virtual bool ReadBool();
    virtual s8 ReadS8();
    virtual u8 ReadU8();
    virtual s16 ReadS16();
    virtual u16 ReadU16();
    virtual s32 ReadS32();
    virtual u32 ReadU32();
    virtual s64 ReadS64();
    virtual u64 ReadU64();
    virtual f32 ReadF32();
    virtual f64 ReadF64();
    // U32 length including the NUL, then the characters; the text up to the
    // first NUL. A length beyond what the stream holds gives what arrived.
    virtual String ReadString();
    virtual Vector2 ReadVector2();
    virtual Vector3 ReadVector3();
    virtual Vector4 ReadVector4();
    virtual IVector2 ReadIVector2();
    virtual IVector3 ReadIVector3();
    virtual IVector4 ReadIVector4();
    virtual Quaternion ReadQuaternion();
    virtual Color ReadColor();
    virtual FRect ReadFRect();
    virtual IRect ReadIRect();

    s32 byteOrder = BYTE_ORDER_LITTLE;

protected:
    u16 Read16();
    u32 Read32();
    u64 Read64();
};
