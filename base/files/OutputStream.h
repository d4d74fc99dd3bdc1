/*
 * Defines the writing side of the binary format. A subclass supplies WriteData and Tell, and the
 * typed writes convert a value and pass it on to WriteData. The virtual typed writes can be
 * replaced one by one, while the protected helpers that do the conversion are fixed.
 */
#pragma once
// Typed binary writes over a byte sink, in the stream's byte order (see
// InputStream for the encoding).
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

class OutputStream {
public:
    // These values match InputStream's, so one setting can serve both directions.
    static constexpr s32 BYTE_ORDER_LITTLE = 0;
    static constexpr s32 BYTE_ORDER_BIG = 1;
    static constexpr s32 BYTE_ORDER_NATIVE = 2;

    OutputStream() = default;
    virtual ~OutputStream() = default;

    // Takes the bytes as they are, with no order conversion. The typed writes return nothing and
    // drop this result, so a caller that needs to know of a failure must get it another way.
    virtual bool WriteData(const void* data, u32 size) = 0;
    virtual void WriteChunkHeader(u32 id, u32 size);
    virtual void WriteBool(bool value);
    virtual void WriteS8(s8 value);
    virtual void WriteU8(u8 value);
    virtual void WriteS16(s16 value);
    virtual void WriteU16(u16 value);
    virtual void WriteS32(s32 value);
    virtual void WriteU32(u32 value);
    virtual void WriteS64(s64 value);
    virtual void WriteU64(u64 value);
    virtual void WriteF32(f32 value);
    virtual void WriteF64(f64 value);
    // U32 strlen + 1, then the text and its NUL; null writes the empty text.
    virtual void WriteString(const char* text);
    virtual void WriteVector2(const Vector2& v);
    virtual void WriteVector3(const Vector3& v);
    virtual void WriteVector4(const Vector4& v);
    virtual void WriteIVector2(const IVector2& v);
    virtual void WriteIVector3(const IVector3& v);
    virtual void WriteIVector4(const IVector4& v);
    virtual void WriteQuaternion(const Quaternion& q);
    virtual void WriteColor(const Color& c);
    virtual void WriteFRect(const FRect& r);
    virtual void WriteIRect(const IRect& r);
    virtual u32 Tell() = 0;

    // Looked up at each 16- or 32-bit write, so a change affects later values and leaves those
    // already written alone.
    s32 byteOrder = BYTE_ORDER_LITTLE;

protected:
    void Write16(u16 v);
    void Write32(u32 v);
    void Write64(u64 v);
};
