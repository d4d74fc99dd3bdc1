#pragma once
// An output stream over a File (not owned) that gathers small writes in a
// buffer and hands them to the file in large pieces: one File::Write per
// buffer instead of one per field. The file receives the same bytes in the
// same order; they reach it when the buffer fills, at Flush and at
// destruction. Tell counts the held bytes too.
#include <cstring>

#include "base/files/File.h"
#include "base/files/OutputStream.h"

class BufferedFileOutputStream final : public OutputStream {
public:
    static constexpr u32 kCapacity = 16384;

    explicit BufferedFileOutputStream(File* file);
    ~BufferedFileOutputStream() override;  // flushes

    // True once the bytes are held or written; a short file write shows in
    // Flush's answer (and leaves the file as a direct write would).
    bool WriteData(const void* data, u32 size) override;
    void WriteU8(u8 value) override { *Room(1) = value; }
    void WriteS8(s8 value) override { *Room(1) = u8(value); }
    void WriteBool(bool value) override { *Room(1) = value ? 1 : 0; }
    void WriteU16(u16 value) override { Put16(value); }
    void WriteS16(s16 value) override { Put16(u16(value)); }
    void WriteU32(u32 value) override { Put32(value); }
    void WriteS32(s32 value) override { Put32(u32(value)); }
    void WriteF32(f32 value) override {
        u32 bits;
        std::memcpy(&bits, &value, 4);
        Put32(bits);
    }
    void WriteString(const char* text) override;
    u32 Tell() override;
    // Hands the held bytes to the file; false when it wrote fewer.
    bool Flush();

private:
    // Room for n (at most kCapacity) bytes at the end of the held ones.
    u8* Room(u32 n) {
        if (kCapacity - held < n) Flush();
        u8* at = buffer + held;
        held += n;
        return at;
    }
    void Put16(u16 v) {
        if (byteOrder == BYTE_ORDER_BIG) v = __builtin_bswap16(v);
        std::memcpy(Room(2), &v, 2);
    }
    void Put32(u32 v) {
        if (byteOrder == BYTE_ORDER_BIG) v = __builtin_bswap32(v);
        std::memcpy(Room(4), &v, 4);
    }

    File* file;
    u32 held = 0;
    bool failed = false;
    u8 buffer[kCapacity];
};
