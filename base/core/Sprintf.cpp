/*
 * Formats printf-style text into a bounded buffer with its own parser, leaving only floating-point
 * conversions and the numbers inside math keywords to the C library. VSprintf steps through the
 * format as a state machine whose whole state lives in one sprintf_info. At a conversion character
 * RenderConversion takes the argument and sets text, textLength and the prefix; Layout must run
 * after that, as it writes what the renderer left, with padding. Characters go out through Put,
 * which respects the space left, and are counted separately by AddCount, so the returned count can
 * exceed what was stored.
 */
#include "base/core/Sprintf.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "base/core/SecureCrt.h"
#include "base/core/TriCharTransformer.h"
#include "base/math/Color.h"
#include "base/math/FRect.h"
#include "base/math/IRect.h"
#include "base/math/IVector2.h"
#include "base/math/IVector3.h"
#include "base/math/IVector4.h"
#include "base/math/Matrix3.h"
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"

namespace {

// Holds one conversion's digits, keyword text or floating-point text; sprintf_s cuts the latter
// two at 511 characters.
constexpr int kTextBufferSize = 512;
// Widths and precisions beyond this are clamped, so no count can overflow.
constexpr int kFieldLimit = 1 << 24;

// SIZE means that the next character read is the conversion itself, and TYPE is left again in the
// loop pass that enters it.
enum State { NORMAL, PERCENT, FLAG, WIDTH, DOT, PRECISION, SIZE, TYPE };

enum Flag {
    FLAG_PLUS = 1 << 0,
    FLAG_BLANK = 1 << 1,
    FLAG_MINUS = 1 << 2,
    FLAG_ZERO = 1 << 3,
    FLAG_SIGNED = 1 << 4,
    FLAG_ALTERNATE = 1 << 5,
    FLAG_NEGATIVE = 1 << 6,
};

enum SizeCode { SIZE_H, SIZE_L, SIZE_LL, SIZE_I, SIZE_I32, SIZE_I64, SIZE_NONE };

// The state of one formatting call.
struct sprintf_info {
    int state;
    va_list arguments;
    char* buffer;
    int size;
    const char* format;
    bool extended;
    char conversion;
    int radix;
    // Added to digits of 10 and above: 87 turns 10 into 'a', 55 turns it into 'A'.
    u16 letterOffset;
    int flags;
    bool starGiven;  // a '*' width was read; its value may be any int, -1 too
    int starWidth;
    int width;
    // -1 while none was given, which differs from an explicit 0.
    int precision;
    char textBuffer[kTextBufferSize];
    int textLength;
    char prefix[2];
    int prefixLength;
    // May point at textBuffer, at the caller's string or at converted wide text; it need not be
    // terminated, so textLength decides where it ends.
    const char* text;
    char* output;
    // Characters that still fit, with the terminator's place already taken off.
    int space;
    // Characters produced, including those of a conversion that no longer fitted.
    int count;
    const char* conversionStart;
    const char* conversionPosition;
    int sizeCode;
    // Prefix characters still to step over at the start of the next loop pass.
    int skip;
};

void AddCount(sprintf_info& info, long long n) {
    // Summed in 64 bits and held at INT_MAX, so very wide fields cannot wrap the count; a negative
    // n adds nothing.
    long long total = (long long)info.count + (n > 0 ? n : 0);
    info.count = total > INT_MAX ? INT_MAX : int(total);
}

void Put(sprintf_info& info, char c) {
    if (info.space > 0) {
        *info.output++ = c;
        --info.space;
    }
}

void PutRepeated(sprintf_info& info, char c, int n) {
    // Stops as soon as the buffer is full, yet the whole n is counted below, so a huge width costs
    // no more steps than the space left.
    for (int i = 0; i < n && info.space > 0; ++i) Put(info, c);
    AddCount(info, n);
}

// Writes the conversion's text; packed 16-bit text is decoded on the way.
void PutText(sprintf_info& info) {
    const char* t = info.text;
    int length = info.textLength;
    if (length >= 3 && TriCharTransformer::IsTriCharEncoded(t)) {
        // Each group of three becomes one output character, so 7 characters give 2 groups. Groups
        // beyond the space are neither written nor counted, unlike the plain text below, which
        // counts its full length.
        int groups = length / 3;
        if (groups > info.space) groups = info.space;
        for (int g = 0; g < groups; ++g) {
            unsigned value = TriCharTransformer::GetAsU32(t + 3 * g);
            // A zero group ends the text early, and values outside ASCII show as '~'.
            if (value == 0) break;
            Put(info, value > 0x7F ? '~' : char(value));
            AddCount(info, 1);
        }
        return;
    }
    for (int i = 0; i < length && info.space > 0; ++i) Put(info, t[i]);
    AddCount(info, length);
}

void Layout(sprintf_info& info) {
    int pad = info.width - info.textLength - info.prefixLength;
    // Text wider than the field, or a negative '*' width, gets no padding.
    if (pad < 0) pad = 0;
    bool minus = (info.flags & FLAG_MINUS) != 0;
    bool zero = (info.flags & FLAG_ZERO) != 0;
    // Blanks go before the prefix and zeros after it: -42 in a width of 5 gives "  -42", or
    // "-0042" with the zero flag. The minus flag overrides the zero flag.
    if (!minus && !zero) PutRepeated(info, ' ', pad);
    for (int i = 0; i < info.prefixLength; ++i) Put(info, info.prefix[i]);
    AddCount(info, info.prefixLength);
    if (zero && !minus) PutRepeated(info, '0', pad);
    PutText(info);
    if (minus) PutRepeated(info, ' ', pad);
}

// Renders value right to left at the end of the text buffer.
void RenderInteger(sprintf_info& info, unsigned long long value) {
    // The default of 1 makes a zero value print "0", while an explicit precision of 0 prints no
    // digits for it. With precision 5, 42 becomes "00042".
    int precision = info.precision < 0 ? 1 : info.precision;
    if (precision > kTextBufferSize) precision = kTextBufferSize;
    char* end = info.textBuffer + kTextBufferSize;
    char* p = end;
    // The lowest digit comes out first, hence the backward fill. The lower bound stops a large
    // precision at the buffer's start, and no terminator is stored.
    while ((precision > 0 || value != 0) && p > info.textBuffer) {
        unsigned digit = unsigned(value % unsigned(info.radix));
        value /= unsigned(info.radix);
        *--p = char(digit < 10 ? '0' + digit : digit + info.letterOffset);
        --precision;
    }
    info.text = p;
    info.textLength = int(end - p);
}

// Minus wins over '+', and '+' over the blank. Called for d and i only; the C library signs
// floating-point text itself.
void SetSignPrefix(sprintf_info& info) {
    if (info.flags & FLAG_NEGATIVE) {
        info.prefix[0] = '-';
        info.prefixLength = 1;
    } else if (info.flags & FLAG_PLUS) {
        info.prefix[0] = '+';
        info.prefixLength = 1;
    } else if (info.flags & FLAG_BLANK) {
        info.prefix[0] = ' ';
        info.prefixLength = 1;
    }
}

bool IsLong64(int sizeCode) { return sizeCode == SIZE_LL || sizeCode == SIZE_I64; }

// Reads the unsigned argument of u, x, X, o: 64 bits for "ll"/"I64", else 32
// bits. Only u narrows to the low 16 bits for "h"; x, X and o ignore the "h"
// and print all 32 bits.
unsigned long long UnsignedArgument(sprintf_info& info) {
    if (IsLong64(info.sizeCode)) return va_arg(info.arguments, unsigned long long);
    unsigned v = va_arg(info.arguments, unsigned);
    return info.sizeCode == SIZE_H && info.conversion == 'u' ? (v & 0xFFFFu) : v;
}

// Converts 16-bit text to the multibyte form; the returned buffer is owned by
// the caller.
std::unique_ptr<char[]> ConvertWide(const char16_t* wide, int& length) {
    unsigned long total = 0;
    for (const char16_t* p = wide; *p != 0; ++p) {
        // Three bytes are enough for any 16-bit unit, each of which is converted on its own.
        char scratch[3];
        int n = 0;
        if (wctomb_s(&n, scratch, sizeof(scratch), wchar_t(*p)) == 0 && n > 0) total += unsigned(n);
    }
    // The first pass only measured. A 2-byte and a 3-byte character make 5, so 8 bytes are
    // allocated, which leaves room for the terminator.
    std::unique_ptr<char[]> converted(new char[total + 3]);
    unsigned long written = 0;
    for (const char16_t* p = wide; *p != 0; ++p) {
        int n = 0;
        if (wctomb_s(&n, converted.get() + written, total + 3 - written, wchar_t(*p)) == 0 && n > 0) {
            written += unsigned(n);
        }
    }
    converted[written] = '\0';
    length = written > unsigned(INT_MAX) ? INT_MAX : int(written);
    return converted;
}

// The pointer argument of a math-type keyword; a null pointer prints as a
// default value instead of being followed.
template <typename T>
const T& Pointee(sprintf_info& info, bool& isNull) {
    static const T fallback{};
    // The argument is consumed even when null, so the ones after it stay in step.
    const T* value = va_arg(info.arguments, const T*);
    isNull = value == nullptr;
    return isNull ? fallback : *value;
}

// Tries the extended keywords at the conversion character; true when one
// matched (the text is then rendered and the format moved behind it).
bool RenderExtended(sprintf_info& info) {
    // The position in this list is the case number below, so both must change together; FOURCC,
    // the last, is handled by default. No keyword begins with another, so the search order does
    // not matter.
    static const char* const keywords[] = {"VEC2", "VEC3",  "VEC4",  "IVEC2", "IVEC3", "IVEC4", "QUAT",
                                           "COL",  "FRECT", "IRECT", "MAT3",  "MAT4",  "FOURCC"};
    int which = -1;
    size_t keywordLength = 0;
    for (int i = 0; i < int(sizeof(keywords) / sizeof(keywords[0])); ++i) {
        keywordLength = std::strlen(keywords[i]);
        if (std::strncmp(info.format, keywords[i], keywordLength) == 0) {
            which = i;
            break;
        }
    }
    if (which < 0) return false;
    char* b = info.textBuffer;
    const unsigned long n = kTextBufferSize;
    int length = 0;
    bool isNull = false;
    switch (which) {
        case 0: {
            const Vector2& v = Pointee<Vector2>(info, isNull);
            length = sprintf_s(b, n, "x = %f y = %f", double(v.x), double(v.y));
            break;
        }
        case 1: {
            const Vector3& v = Pointee<Vector3>(info, isNull);
            length = sprintf_s(b, n, "x = %f y = %f z = %f", double(v.x), double(v.y), double(v.z));
            break;
        }
        case 2: {
            const Vector4& v = Pointee<Vector4>(info, isNull);
            length = sprintf_s(b, n, "x = %f y = %f z = %f w = %f", double(v.x), double(v.y),
                               double(v.z), double(v.w));
            break;
        }
        case 3: {
            const IVector2& v = Pointee<IVector2>(info, isNull);
            length = sprintf_s(b, n, "x = %d y = %d", int(v.x), int(v.y));
            break;
        }
        case 4: {
            const IVector3& v = Pointee<IVector3>(info, isNull);
            length = sprintf_s(b, n, "x = %d y = %d z = %d", int(v.x), int(v.y), int(v.z));
            break;
        }
        case 5: {
            const IVector4& v = Pointee<IVector4>(info, isNull);
            length = sprintf_s(b, n, "x = %d y = %d z = %d w = %d", int(v.x), int(v.y), int(v.z),
                               int(v.w));
            break;
        }
        case 6: {
            const Quaternion& q = Pointee<Quaternion>(info, isNull);
            Vector3 axis;
            float angle = 0.0f;
            q.ToAxisAngle(axis, angle);
            length = sprintf_s(b, n, "axis = %f %f %f angle = %f", double(axis.x), double(axis.y),
                               double(axis.z), double(angle));
            break;
        }
        case 7: {
            const Color& c = Pointee<Color>(info, isNull);
            length = sprintf_s(b, n, "r = %f g = %f b = %f a = %f", double(c.r), double(c.g),
                               double(c.b), double(c.a));
            break;
        }
        case 8: {
            const FRect& r = Pointee<FRect>(info, isNull);
            length = sprintf_s(b, n, "x = %f y = %f w = %f h = %f", double(r.x), double(r.y),
                               double(r.width), double(r.height));
            break;
        }
        case 9: {
            const IRect& r = Pointee<IRect>(info, isNull);
            length = sprintf_s(b, n, "x = %d y = %d w = %d h = %d", int(r.x), int(r.y),
                               int(r.width), int(r.height));
            break;
        }
        case 10: {
            // Elements are numbered with the second index running fastest, so e3 is m(1, 0).
            const Matrix3& m = Pointee<Matrix3>(info, isNull);
            length = sprintf_s(b, n,
                               " e0 = %f e1 = %f e2 = %f e3 = %f e4 = %f e5 = %f e6 = %f e7 = %f e8 = %f",
                               double(m(0, 0)), double(m(0, 1)), double(m(0, 2)), double(m(1, 0)),
                               double(m(1, 1)), double(m(1, 2)), double(m(2, 0)), double(m(2, 1)),
                               double(m(2, 2)));
            break;
        }
        case 11: {
            const Matrix4& m = Pointee<Matrix4>(info, isNull);
            length = sprintf_s(b, n,
                               "  e0 = %f  e1 = %f  e2 = %f  e3 = %f  e4 = %f  e5 = %f  e6 = %f  e7 = %f"
                               "  e8 = %f  e9 = %f e10 = %f e11 = %f e12 = %f e13 = %f e14 = %f e15 = %f",
                               double(m(0, 0)), double(m(0, 1)), double(m(0, 2)), double(m(0, 3)),
                               double(m(1, 0)), double(m(1, 1)), double(m(1, 2)), double(m(1, 3)),
                               double(m(2, 0)), double(m(2, 1)), double(m(2, 2)), double(m(2, 3)),
                               double(m(3, 0)), double(m(3, 1)), double(m(3, 2)), double(m(3, 3)));
            break;
        }
        default: {
            // Passed by value, not by pointer. The low byte comes first: 0x44434241 prints "ABCD".
            unsigned v = va_arg(info.arguments, unsigned);
            b[0] = char(v & 0xFF);
            b[1] = char(v >> 8 & 0xFF);
            b[2] = char(v >> 16 & 0xFF);
            b[3] = char(v >> 24 & 0xFF);
            length = 4;
            break;
        }
    }
    // Replaces what was just rendered from the fallback value.
    if (isNull) length = sprintf_s(b, n, "(null)");
    info.text = b;
    info.textLength = length < 0 ? 0 : length;
    info.format += keywordLength - 1;  // the main loop steps over the last character
    // Width and flags apply to a keyword's text as to any other.
    Layout(info);
    return true;
}

void RenderConversion(sprintf_info& info) {
    // Tried first, because a matching keyword reads its own argument and does its own layout.
    if (info.extended && RenderExtended(info)) return;
    info.text = info.textBuffer;
    info.textLength = 0;
    // Owned outside the switch so that converted text is still alive when Layout reads it.
    std::unique_ptr<char[]> wideText;
    switch (info.conversion) {
        case 'c':
            info.textBuffer[0] = char(va_arg(info.arguments, int));
            info.textLength = 1;
            break;
        case 'd':
        case 'i': {
            long long v;
            if (IsLong64(info.sizeCode)) {
                v = va_arg(info.arguments, long long);
            } else if (info.sizeCode == SIZE_H) {
                // The cast through 16 bits wraps the value: 65535 prints as -1.
                v = s16(u16(va_arg(info.arguments, int)));
            } else {
                v = va_arg(info.arguments, int);
            }
            info.flags |= FLAG_SIGNED;
            unsigned long long magnitude = (unsigned long long)v;
            if (v < 0) {
                // Negated as unsigned, since the lowest 64-bit value has no positive signed
                // counterpart.
                magnitude = 0ull - magnitude;
                info.flags |= FLAG_NEGATIVE;
            }
            RenderInteger(info, magnitude);
            SetSignPrefix(info);
            break;
        }
        case 'u':
            RenderInteger(info, UnsignedArgument(info));
            break;
        case 'x':
        case 'X':
            info.radix = 16;
            info.letterOffset = info.conversion == 'x' ? 87 : 55;
            RenderInteger(info, UnsignedArgument(info));
            // The prefix does not depend on the value: 255 gives "0xff" and 0 gives "0x0".
            if (info.flags & FLAG_ALTERNATE) {
                info.prefix[0] = '0';
                info.prefix[1] = info.conversion;
                info.prefixLength = 2;
            }
            break;
        case 'o':
            info.radix = 8;
            RenderInteger(info, UnsignedArgument(info));
            if (info.flags & FLAG_ALTERNATE) {
                info.prefix[0] = '0';
                info.prefixLength = 1;
            }
            break;
        case 'p':
            // Host pointers are 64-bit: the whole address is printed.
            info.radix = 16;
            info.letterOffset = 87;
            info.flags |= FLAG_ZERO;
            // Replaces any width from the format. Unless the minus flag is set, zeros fill up to
            // eight digits after "0x", so 0x1234 prints as 0x00001234; longer addresses are
            // printed whole.
            info.width = 10;
            RenderInteger(info, reinterpret_cast<uintptr_t>(va_arg(info.arguments, void*)));
            info.prefix[0] = '0';
            info.prefix[1] = 'x';
            info.prefixLength = 2;
            break;
        case 's':
        case 'S':
            if (info.conversion == 'S' || info.sizeCode == SIZE_L) {
                const auto* wide = va_arg(info.arguments, const char16_t*);
                if (wide == nullptr) {
                    info.text = "(null)";
                    info.textLength = 6;
                } else {
                    // Wide text is taken whole; only narrow text is bounded by the precision.
                    wideText = ConvertWide(wide, info.textLength);
                    info.text = wideText.get();
                }
            } else {
                const char* s = va_arg(info.arguments, const char*);
                // Substituted before the length is measured, so "%.3s" with a null pointer prints
                // "(nu".
                if (s == nullptr) s = "(null)";
                info.text = s;
                // A precision bounds the text, so unterminated buffers are safe.
                info.textLength = info.precision >= 0 ? int(strnlen(s, size_t(info.precision)))
                                                      : int(std::min<size_t>(std::strlen(s), INT_MAX));
            }
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            double value = va_arg(info.arguments, double);
            // The conversion as written, from '%' to the conversion
            // character, less its size prefix: the C library would read "ll"
            // as a long double and "I" as a flag, while the value is a double.
            char conversion[64];
            size_t length = 0;
            bool fits = true;
            // Copies "%-8.3llf" as "%-8.3f". Flags, width and precision stay in because the
            // library is the one to apply them.
            for (const char* q = info.conversionStart; q <= info.format; ++q) {
                if (q != info.format && (*q == 'h' || *q == 'l' || *q == 'I')) {
                    int prefixSkip = 0;
                    GetMsSizeSpecifier(*q, q + 1, prefixSkip);
                    q += prefixSkip;  // the whole prefix ("ll", "I64") is left out
                    continue;
                }
                // One place is kept for the terminator. A longer specification renders no text,
                // though its argument has already been consumed.
                if (length + 1 >= sizeof(conversion)) {
                    fits = false;
                    break;
                }
                conversion[length++] = *q;
            }
            if (fits) {
                conversion[length] = '\0';
                // Widths beyond the limit show the same first 511 characters.
                int star = std::clamp(info.starWidth, -kFieldLimit, kFieldLimit);
                // A '*' is still in the copied string, so the library needs its width as an
                // argument again.
                int n = info.starGiven
                            ? sprintf_s(info.textBuffer, kTextBufferSize, conversion, star, value)
                            : sprintf_s(info.textBuffer, kTextBufferSize, conversion, value);
                // The library has already applied width and sign, so for fields up to 511 wide
                // Layout finds nothing left to add.
                info.textLength = n < 0 ? 0 : n;
            }
            break;
        }
        // No value is read for it, but Layout still pads to the width.
        default:
            break;  // unknown conversion: no text
    }
    Layout(info);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The state after `c` for a state that may end in a size prefix or a type.
int SizeOrType(sprintf_info& info, char c) {
    int skip = 0;
    int code = GetMsSizeSpecifier(c, info.format + 1, skip);
    if (code != SIZE_NONE) {
        info.sizeCode = code;
        info.skip = skip;
        return SIZE;
    }
    return TYPE;
}

}  // namespace

// next must point into a terminated string; each test looks one character further only when the
// one before it matched, so nothing behind the terminator is read.
int GetMsSizeSpecifier(char c, const char* next, int& skip) {
    skip = 0;
    switch (c) {
        case 'h':
            return SIZE_H;
        case 'l':
            if (next[0] == 'l') {
                skip = 1;
                return SIZE_LL;
            }
            return SIZE_L;
        case 'I':
            if (next[0] == '3' && next[1] == '2') {
                skip = 2;
                return SIZE_I32;
            }
            if (next[0] == '6' && next[1] == '4') {
                skip = 2;
                return SIZE_I64;
            }
            // 'I' alone is a prefix only before a conversion letter. This keeps "IVEC2" and
            // "IRECT" whole for the keyword search, since 'V' and 'R' are not listed. The NUL test
            // is needed because strchr also finds the terminator.
            if (next[0] != '\0' && std::strchr("EGXcdefgiopsux", next[0]) != nullptr) return SIZE_I;
            return SIZE_NONE;
        default:
            return SIZE_NONE;
    }
}

int VSprintf(char* buffer, int size, const char* format, va_list arguments, bool extended) {
    sprintf_info info;
    info.state = NORMAL;
    // Working on a copy leaves the caller's list where it was; the copy is released by va_end at
    // the end.
    va_copy(info.arguments, arguments);
    info.buffer = buffer;
    // A null buffer or a size below 1 counts as no room: nothing is parsed or written, and the
    // result is 0.
    info.size = buffer != nullptr && size > 0 ? size : 0;
    info.format = format != nullptr ? format : "";
    info.extended = extended;
    info.conversion = 0;
    info.radix = 10;
    info.letterOffset = 87;
    info.flags = 0;
    info.starGiven = false;
    info.starWidth = -1;
    info.width = 0;
    info.precision = -1;
    info.textLength = 0;
    info.prefixLength = 0;
    info.text = nullptr;
    info.output = buffer;
    info.space = info.size > 0 ? info.size - 1 : 0;
    info.count = 0;
    info.conversionStart = info.format;
    info.conversionPosition = nullptr;
    info.sizeCode = SIZE_NONE;
    info.skip = 0;

    // Parsing ends once the buffer is full, and format text after that point is not counted. With
    // a size of 4, the plain format "abcdef" stores "abc" and returns 3, while "%s" with the same
    // text stores "abc" and returns 6, because a conversion counts its full length.
    while (info.space > 0) {
        // Applied before the next character is read, so the rest of "ll" or "I64" is never taken
        // for a conversion.
        if (info.skip != 0) {
            info.format += info.skip;
            info.skip = 0;
        }
        char c = *info.format;
        if (c == '\0') break;
        switch (info.state) {
            case NORMAL:
                if (c == '%' && info.format[1] == '%') {
                    ++info.format;  // "%%" writes one '%'
                    Put(info, '%');
                    AddCount(info, 1);
                } else if (c == '%') {
                    // Start of a conversion.
                    info.flags = 0;
                    info.radix = 10;
                    info.letterOffset = 87;
                    info.width = 0;
                    info.starGiven = false;
                    info.starWidth = -1;
                    info.precision = -1;
                    info.prefixLength = 0;
                    info.sizeCode = SIZE_NONE;
                    info.conversionStart = info.format;
                    info.state = FLAG;
                } else {
                    Put(info, c);
                    AddCount(info, 1);
                }
                break;
            case FLAG:
                switch (c) {
                    case '-': info.flags |= FLAG_MINUS; break;
                    case '+': info.flags |= FLAG_PLUS; break;
                    case ' ': info.flags |= FLAG_BLANK; break;
                    case '#': info.flags |= FLAG_ALTERNATE; break;
                    // Only a zero before the width digits arrives here: "%010d" sets the flag,
                    // then reads a width of 10.
                    case '0': info.flags |= FLAG_ZERO; break;
                    case '.':
                        info.state = DOT;
                        // A dot without digits therefore means precision 0, not the default.
                        info.precision = 0;
                        break;
                    case '*':
                        info.state = WIDTH;
                        // Taken at once because the width argument precedes the value in the list.
                        info.width = va_arg(info.arguments, int);
                        info.starGiven = true;
                        info.starWidth = info.width;
                        // Either sign is bounded: the layout subtracts from it.
                        info.width = std::clamp(info.width, -kFieldLimit, kFieldLimit);
                        break;
                    default:
                        if (c >= '1' && c <= '9') {
                            info.state = WIDTH;
                            info.width = c - '0';
                        } else {
                            info.state = SizeOrType(info, c);
                        }
                        break;
                }
                break;
            case WIDTH:
                if (c == '.') {
                    info.state = DOT;
                    info.precision = 0;
                } else if (IsDigit(c)) {
                    // Tested before multiplying, so the width can pass the limit once, to at most
                    // 167772159, which still fits an int.
                    if (info.width < kFieldLimit) info.width = info.width * 10 + (c - '0');
                } else {
                    info.state = SizeOrType(info, c);
                }
                break;
            case DOT:
                if (IsDigit(c)) {
                    info.state = PRECISION;
                    info.precision = c - '0';
                } else {
                    info.state = TYPE;
                }
                break;
            case PRECISION:
                if (IsDigit(c)) {
                    if (info.precision < kFieldLimit) info.precision = info.precision * 10 + (c - '0');
                } else {
                    info.state = SizeOrType(info, c);
                }
                break;
            case SIZE:
                info.state = TYPE;
                break;
            default:
                break;
        }
        if (info.state == TYPE) {
            info.conversion = *info.format;
            info.conversionPosition = info.format;
            RenderConversion(info);
            info.state = NORMAL;
        }
        ++info.format;
    }
    // output never moves past the reserved last place, so this stays inside the buffer; info.size
    // is 0 when the buffer is null.
    if (info.size >= 1) *info.output = '\0';
    va_end(info.arguments);
    return info.count;
}

int xvsnprintf(char* buffer, int size, const char* format, va_list arguments) {
    return VSprintf(buffer, size, format, arguments, true);
}

int xsnprintf(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = VSprintf(buffer, size, format, args, true);
    va_end(args);
    return n;
}

// Keywords are off here: for "%VEC2" the 'V' prints nothing and "EC2" is copied as plain text.
int snprintf(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = VSprintf(buffer, size, format, args, false);
    va_end(args);
    return n;
}
