#pragma once
// In-place byte-order conversion of 2- and 4-byte values between the host's
// order and a file's. The host is little-endian: the Little forms do nothing
// and the Big forms swap. p need not be aligned.

class EndianConversion {
public:
    // Unconditional byte reversal.
    static void Convert16(void* p);
    static void Convert32(void* p);

    static void NativeToLittle16(void*) {}
    static void LittleToNative16(void*) {}
    static void NativeToLittle32(void*) {}
    static void LittleToNative32(void*) {}

    static void NativeToBig16(void* p) { Convert16(p); }
    static void BigToNative16(void* p) { Convert16(p); }
    static void NativeToBig32(void* p) { Convert32(p); }
    static void BigToNative32(void* p) { Convert32(p); }
};
