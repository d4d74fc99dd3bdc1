#pragma once
// The program's string: 8-bit, NUL-terminated text.
//
// Layout: a control word (bit 31: owns-buffer flag, bits 0..30: capacity of
// the owned buffer) followed by the text pointer. On this 64-bit host the
// pointer is 64 bits wide, so sizeof(String) is 16 (4 bytes of padding).
//
// Three states:
//   no text   text == nullptr, control == 0; reads as ""
//   borrowed  text points at a literal (read-only program data); never
//             written, never released
//   owned     text points at a new[] buffer of `capacity` bytes;
//             Length() < capacity always
//
// Text is borrowed only when it lies in a read-only segment of the program
// image (see IsLiteral); any other text is copied. Writable memory is never
// borrowed, so a borrowed pointer can never change under the string.
//
// Arguments out of range (start or length beyond the text, negative counts,
// null text) are clamped or treated as empty: no operation reads past the
// end of its text.
#include "platform/os/OSTypes.h"

class String {
public:
    static const String EMPTY;

    // Bounds of the literal sections, filled on the first literal test.
    // The host has no small-data section: its pair stays an empty range.
    static const char* constSectionStart;
    static const char* constSectionEnd;
    static const char* constSectionStartSdata;
    static const char* constSectionEndSdata;

    String();
    String(const char* text);  // borrows a literal, else copies; null gives no text
    String(const String& other);
    String(String&& other) noexcept;
    explicit String(int value);  // decimal text
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    void CopyFrom(const char* text);
    void CopyFrom(const char* text, unsigned maxLength);
    void CopyFrom(const char* text, unsigned start, unsigned maxLength);
    void Assign(const char* begin, const char* end);
    void Free();

    // Formats with the framework's engine (extended conversions on) into a
    // 512-byte buffer: at most 511 characters.
    void Format(const char* format, ...);
    static String Create(const char* format, ...);

    void Append(const char* text);
    friend String operator+(const String& a, const String& b);

    const char* c_str() const;  // never null
    int Length() const;

    // Results are -1, 0 or 1. A string without text compares like "".
    int CompareSubString(const String& other, unsigned offset) const;
    int Compare(const String& other) const;
    int CompareNoCase(const String& other) const;
    bool operator<(const String& other) const { return Compare(other) == -1; }
    // Case-sensitive, as Compare; hash tables keyed by String need it.
    bool operator==(const String& other) const { return Compare(other) == 0; }
    bool operator!=(const String& other) const { return Compare(other) != 0; }
    bool StartsWith(const String& other) const;
    bool EndsWith(const String& other) const;

    // Indices count from 0; -1 means not found.
    int Find(const String& what, int start = 0) const;
    int Find(unsigned c, int start = 0) const;
    int FindNoCase(const String& what, int start = 0) const;
    int FindReverse(const String& what, int start = 0x7FFFFFFF) const;
    int FindReverse(unsigned c, int start = 0x7FFFFFFF) const;

    void ToUpper();
    void ToLower();
    // Returns the index behind the last inserted text, or -1 when nothing
    // (more) was found; replacing all therefore always returns -1.
    int Replace(const String& what, const String& with, int start = 0, bool all = false,
                bool caseSensitive = true);
    int ReplaceNoCase(const String& what, const String& with, int start = 0, bool all = false);

    String SubString(int start, int length) const;
    String Left(int n) const;
    String Right(int n) const;

    // Storage inspection.
    unsigned Capacity() const { return control & kCapacityMask; }
    bool OwnsBuffer() const { return (control & kOwnsBuffer) != 0; }
    bool HasText() const { return text != nullptr; }

    // True when p lies in the program's literal sections.
    static bool IsLiteral(const char* p);

    // Buffer size for a text of n characters: n + 2 rounded up to a power of
    // two up to 256, to a multiple of 8 above.
    static unsigned CapacityFor(unsigned n);

private:
    static constexpr u32 kOwnsBuffer = 0x80000000u;
    static constexpr u32 kCapacityMask = 0x7FFFFFFFu;

    void Release();
    void MakeOwned();
    // Points the string at the static empty literal (or keeps an owned
    // buffer with a NUL first); a string without text stays so.
    void Clear();

    u32 control;
    char* text;
};
