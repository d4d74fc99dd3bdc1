#include "ui_middleware/gear/StrFormat.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace VeskGear {

namespace Str::Private {

namespace {

constexpr int kTableSize = 65;
constexpr int kMaxPrecision = 38;  // the last finite power

}  // namespace

const double g_powerMap[kTableSize] = {
    double(1e0f),  double(1e1f),  double(1e2f),  double(1e3f),  double(1e4f),  double(1e5f),  double(1e6f),
    double(1e7f),  double(1e8f),  double(1e9f),  double(1e10f), double(1e11f), double(1e12f), double(1e13f),
    double(1e14f), double(1e15f), double(1e16f), double(1e17f), double(1e18f), double(1e19f), double(1e20f),
    double(1e21f), double(1e22f), double(1e23f), double(1e24f), double(1e25f), double(1e26f), double(1e27f),
    double(1e28f), double(1e29f), double(1e30f), double(1e31f), double(1e32f), double(1e33f), double(1e34f),
    double(1e35f), double(1e36f), double(1e37f), double(1e38f),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
};

// Nearest single-precision values; the last ones underflow to denormals, then 0.
#define F(x) double(static_cast<float>(x))
const double g_fractMap[kTableSize] = {F(1e-1), F(1e-2), F(1e-3), F(1e-4), F(1e-5), F(1e-6), F(1e-7), F(1e-8), F(1e-9), F(1e-10), F(1e-11), F(1e-12), F(1e-13), F(1e-14), F(1e-15), F(1e-16), F(1e-17), F(1e-18), F(1e-19), F(1e-20), F(1e-21), F(1e-22), F(1e-23), F(1e-24), F(1e-25), F(1e-26), F(1e-27), F(1e-28), F(1e-29), F(1e-30), F(1e-31), F(1e-32), F(1e-33), F(1e-34), F(1e-35), F(1e-36), F(1e-37), F(1e-38), F(1e-39), F(1e-40), F(1e-41), F(1e-42), F(1e-43), F(1e-44), F(1e-45), F(1e-46), F(1e-47), F(1e-48), F(1e-49), F(1e-50), F(1e-51), F(1e-52), F(1e-53), F(1e-54), F(1e-55), F(1e-56), F(1e-57), F(1e-58), F(1e-59), F(1e-60), F(1e-61), F(1e-62), F(1e-63), F(1e-64), F(1e-65)};
#undef F

// a-z, 0xE0-0xEF, 0xF1-0xF6 and 0xF8-0xFD move 0x20 down; the rest map to themselves.
const unsigned char g_upperCaseMap[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xF0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xF7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xFE, 0xFF,
};

template <typename T, typename C>
int FtoA(T value, C* buffer, int size, int precision) {
    int n = size;
    int at = 0;
    auto finish = [&] {
        if (size > 0) buffer[at] = 0;
        return at;
    };
    double v = double(value);
    if (std::isnan(v) || std::isinf(v)) {
        if (n >= 4) {
            const char* text = std::isnan(v) ? "nan" : "inf";
            for (int i = 0; i < 3; ++i) buffer[at++] = C(text[i]);
        }
        return finish();
    }
    if (precision < 0) precision = 0;
    if (precision > kMaxPrecision) precision = kMaxPrecision;
    bool negative = v < 0;
    if (negative) v = -v;
    v += g_fractMap[precision];
    int k = 0;
    while (k < kTableSize && v >= g_powerMap[k]) ++k;
    n -= k == 0 ? 3 : 2;
    if (negative && n > 0) {
        buffer[at++] = C('-');
        --n;
    }
    if (n <= 0 || k + precision > n) return finish();
    auto digitOf = [](double x, double power) {
        double d = std::floor(x / power);
        return d < 0 ? 0 : d > 9 ? 9 : int(d);
    };
    double integer = 0;
    double rest = v;
    if (k == 0) buffer[at++] = C('0');
    for (int place = k - 1; place >= 0; --place) {
        int digit = digitOf(rest, g_powerMap[place]);
        rest -= digit * g_powerMap[place];
        integer += digit * g_powerMap[place];
        buffer[at++] = C('0' + digit);
    }
    if (precision > 0) {
        buffer[at++] = C('.');
        double fraction = (v - integer) * g_powerMap[precision];
        for (int place = precision - 1; place >= 0; --place) {
            int digit = digitOf(fraction, g_powerMap[place]);
            fraction -= digit * g_powerMap[place];
            buffer[at++] = C('0' + digit);
        }
        for (int dropped = 0; dropped < precision - 1 && buffer[at - 1] == C('0'); ++dropped) --at;
    }
    return finish();
}

template int FtoA<double, char>(double, char*, int, int);
template int FtoA<double, char16_t>(double, char16_t*, int, int);

}  // namespace Str::Private

namespace {

using Str::Private::FtoA;

constexpr int kTextBuffer = 256;
// Widths and precisions beyond this are clamped: no count overflows and no
// field pads for ever.
constexpr long kFieldLimit = 1L << 24;
constexpr int kSubFormatBuffer = 128;

// Arguments from a va_list.
class VaArgs {
public:
    explicit VaArgs(va_list args) { va_copy(m_args, args); }
    ~VaArgs() { va_end(m_args); }
    VaArgs(const VaArgs&) = delete;
    VaArgs& operator=(const VaArgs&) = delete;
    int Int() { return va_arg(m_args, int); }
    long Long() { return va_arg(m_args, long); }
    long long LongLong() { return va_arg(m_args, long long); }
    unsigned UInt() { return va_arg(m_args, unsigned); }
    unsigned long ULong() { return va_arg(m_args, unsigned long); }
    unsigned long long ULongLong() { return va_arg(m_args, unsigned long long); }
    double Double() { return va_arg(m_args, double); }
    const void* Pointer() { return va_arg(m_args, const void*); }

private:
    va_list m_args;
};

// The components of a vector or matrix, for the nested format; any other
// argument reads as zero.
class ComponentArgs {
public:
    ComponentArgs(const double* values, int count) : m_values(values), m_count(count) {}
    int Int() { return 0; }
    long Long() { return 0; }
    long long LongLong() { return 0; }
    unsigned UInt() { return 0; }
    unsigned long ULong() { return 0; }
    unsigned long long ULongLong() { return 0; }
    double Double() { return m_next < m_count ? m_values[m_next++] : 0.0; }
    const void* Pointer() { return nullptr; }

private:
    const double* m_values;
    int m_count;
    int m_next = 0;
};

template <typename C>
class Output {
public:
    Output(C* buffer, unsigned long size) : m_buffer(buffer), m_size(size) {}
    void Put(C c) {
        if (m_count < m_size) m_buffer[m_count] = c;
        ++m_count;
    }
    void Repeat(C c, long n) {
        for (; n > 0 && m_count < m_size; --n) Put(c);
        if (n > 0) m_count += static_cast<unsigned long>(n);  // past the buffer only counted
    }
    void Text(const C* text, long n) {
        for (long i = 0; i < n; ++i) Put(text[i]);
    }
    // The length of the whole result, at most INT_MAX.
    int Finish() {
        if (m_size != 0) m_buffer[m_count < m_size - 1 ? m_count : m_size - 1] = 0;
        return m_count < static_cast<unsigned long>(std::numeric_limits<int>::max()) ? int(m_count)
                                                                         : std::numeric_limits<int>::max();
    }

private:
    C* m_buffer;
    unsigned long m_size;
    unsigned long m_count = 0;
};

struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    long width = 0;
    long precision = -1;  // none
};

// Step 12: pad, prefix and zero fill, text, trailing blanks.
template <typename C>
void Field(Output<C>& out, const Spec& spec, const C* prefix, long prefixLength, long zeroFill, const C* text,
           long textLength, bool zeroPad) {
    long used = prefixLength + zeroFill + textLength;
    if (!spec.left) out.Repeat(zeroPad ? C('0') : C(' '), spec.width - used);
    out.Text(prefix, prefixLength);
    out.Repeat(C('0'), zeroFill);
    out.Text(text, textLength);
    if (spec.left) out.Repeat(C(' '), spec.width - used);
}

template <typename C>
void GenStrT(C* buffer, unsigned long width, unsigned long precision, unsigned char count, bool fixed) {
    int at = 0;
    auto put = [&](char c) {
        if (at < kSubFormatBuffer - 1) buffer[at++] = C(c);
    };
    auto number = [&](unsigned value) {
        char digits[4];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) put(digits[--n]);
    };
    for (unsigned i = 0; i < count; ++i) {
        put('%');
        number(unsigned(width & 0xFF));
        put('.');
        number(unsigned(precision & 0xFF));
        put(fixed ? 'f' : 'g');
        if (i + 1 < count) put(' ');
    }
    buffer[at] = 0;
}

template <typename C, typename Args>
int Format(C* buffer, unsigned long size, const C* format, Args& args);

// Integer conversions: d u o x X.
template <typename C, typename Args>
void Integer(Output<C>& out, Spec spec, C conversion, int length, Args& args) {
    unsigned long long magnitude = 0;
    bool negative = false;
    if (conversion == C('d')) {
        long long value = length == 2 ? args.LongLong() : length == 1 ? args.Long() : args.Int();
        negative = value < 0;
        magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    } else {
        magnitude = length == 2 ? args.ULongLong() : length == 1 ? args.ULong() : args.UInt();
    }
    unsigned base = conversion == C('x') || conversion == C('X') ? 16 : conversion == C('o') ? 8 : 10;
    static const char kDigits[] = "0123456789abcdef";
    C digits[64];
    int count = 0;
    if (!(magnitude == 0 && spec.precision == 0)) {
        C reversed[64];
        unsigned long long v = magnitude;
        do {
            char c = kDigits[v % base];
            if (conversion == C('X')) c = char(Str::Private::g_upperCaseMap[static_cast<unsigned char>(c)]);
            reversed[count++] = C(c);
            v /= base;
        } while (v != 0 && count < 64);
        for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    }
    long precision = spec.precision < 0 ? 1 : spec.precision;
    if (conversion == C('o') && spec.alternate && (count == 0 || digits[0] != C('0'))) precision = count + 1;
    C prefix[2];
    long prefixLength = 0;
    if (conversion == C('d')) {
        if (negative) {
            prefix[prefixLength++] = C('-');
        } else if (spec.plus) {
            prefix[prefixLength++] = C('+');
        } else if (spec.space) {
            prefix[prefixLength++] = C(' ');
        }
    } else if (base == 16 && spec.alternate && magnitude != 0) {
        prefix[prefixLength++] = C('0');
        prefix[prefixLength++] = conversion;
    }
    long zeroFill = precision > count ? precision - count : 0;
    if (spec.zero && !spec.left && prefixLength + zeroFill + count < spec.width) {
        zeroFill = spec.width - prefixLength - count;
    }
    Field(out, spec, prefix, prefixLength, zeroFill, digits, count, false);
}

// Reads the components of a vector or matrix in print order.
template <typename Args>
const double* Components(Args& args, bool isDouble, int rows, int columns, double* values) {
    const void* data = args.Pointer();
    int count = rows * columns;
    for (int r = 0, i = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++i) {
            int index = c * rows + r;  // stored column after column
            if (data == nullptr) {
                values[i] = 0;
            } else if (isDouble) {
                values[i] = static_cast<const double*>(data)[index];
            } else {
                values[i] = static_cast<const float*>(data)[index];
            }
        }
    }
    (void)count;
    return values;
}

template <typename C, typename Args>
int Format(C* buffer, unsigned long size, const C* format, Args& args) {
    Output<C> out(buffer, size);
    const C* p = format;
    if (p == nullptr) return out.Finish();
    while (*p != 0) {
        if (*p != C('%')) {
            out.Put(*p++);
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p) {
            if (*p == C('-')) {
                spec.left = true;
            } else if (*p == C('0')) {
                spec.zero = true;
            } else if (*p == C('+')) {
                spec.plus = true;
            } else if (*p == C(' ')) {
                spec.space = true;
            } else if (*p == C('#')) {
                spec.alternate = true;
            } else if (*p != C('\'')) {
                break;
            }
        }
        if (*p == C('*')) {
            long width = args.Int();
            if (width < 0) {
                spec.left = true;
                width = -width;
            }
            spec.width = width < kFieldLimit ? width : kFieldLimit;
            ++p;
        } else {
            for (; *p >= C('0') && *p <= C('9'); ++p) {
                if (spec.width < kFieldLimit) spec.width = spec.width * 10 + long(*p - C('0'));
            }
            if (spec.width > kFieldLimit) spec.width = kFieldLimit;
        }
        if (*p == C('.')) {
            ++p;
            if (*p == C('*')) {
                int precision = args.Int();
                spec.precision = precision < 0 ? -1 : precision < kFieldLimit ? precision : kFieldLimit;
                ++p;
            } else {
                spec.precision = 0;
                for (; *p >= C('0') && *p <= C('9'); ++p) {
                    if (spec.precision < kFieldLimit) spec.precision = spec.precision * 10 + long(*p - C('0'));
                }
                if (spec.precision > kFieldLimit) spec.precision = kFieldLimit;
            }
        }
        int length = 0;  // 0 int, 1 long, 2 long long
        if (*p == C('h')) {
            ++p;
        } else if (*p == C('l')) {
            ++p;
            length = 1;
            if (*p == C('l')) {
                ++p;
                length = 2;
            }
        }
        if (*p == 0) break;  // the format ended inside a conversion
        C conversion = *p++;
        if (conversion == C('i')) conversion = C('d');
        if (conversion == C('D') || conversion == C('U') || conversion == C('O')) {
            conversion = conversion == C('D') ? C('d') : conversion == C('U') ? C('u') : C('o');
            if (length == 0) length = 1;
        }
        switch (conversion) {
        case C('%'): {
            const C percent = C('%');
            Field(out, spec, static_cast<const C*>(nullptr), 0, 0, &percent, 1, false);
            break;
        }
        case C('c'): {
            const C c = C(args.Int());
            Field(out, spec, static_cast<const C*>(nullptr), 0, 0, &c, 1, false);
            break;
        }
        case C('s'): {
            const C* text = static_cast<const C*>(args.Pointer());
            long n = 0;
            if (text != nullptr) {
                while ((spec.precision < 0 || n < spec.precision) && text[n] != 0) ++n;
            }
            Field(out, spec, static_cast<const C*>(nullptr), 0, 0, text, n, false);
            break;
        }
        case C('d'):
        case C('u'):
        case C('o'):
        case C('x'):
        case C('X'):
            Integer(out, spec, conversion, length, args);
            break;
        case C('p'): {
            auto value = reinterpret_cast<std::uintptr_t>(args.Pointer());
            C digits[2 * sizeof(std::uintptr_t)];
            int count = 0;
            for (int shift = int(sizeof(value) * 8) - 4; shift >= 0; shift -= 4) {
                unsigned nibble = unsigned(value >> shift) & 0xF;
                if (count == 0 && nibble == 0 && shift >= 32) continue;  // at least 8 digits
                digits[count++] = C("0123456789ABCDEF"[nibble]);
            }
            Field(out, spec, static_cast<const C*>(nullptr), 0, 0, digits, count, spec.zero);
            break;
        }
        case C('f'):
        case C('F'):
        case C('g'):
        case C('G'): {
            double value = args.Double();
            C text[kTextBuffer];
            int n = 0;
            if (value > 0 && (spec.plus || spec.space)) text[n++] = C('+');
            long precision = spec.precision >= 0 ? spec.precision
                             : (conversion == C('f') || conversion == C('F')) ? 6
                                                                              : 8;
            n += FtoA(value, text + n, kTextBuffer - n, int(precision > 64 ? 64 : precision));
            Field(out, spec, static_cast<const C*>(nullptr), 0, 0, text, n, spec.zero);
            break;
        }
        case C('v'):
        case C('m'): {
            int rows = 1;
            int columns = 0;
            bool valid = true;
            if (conversion == C('v')) {
                if (*p == 0) break;
                C d = *p++;
                columns = int(d - C('0'));
                valid = d >= C('2') && d <= C('4');
            } else {
                if (*p == 0) break;
                C r = *p++;
                if (r < C('2') || r > C('4')) {
                    valid = false;
                } else {
                    if (*p == 0) break;
                    C c = *p++;
                    rows = int(r - C('0'));
                    columns = int(c - C('0'));
                    valid = (rows == 2 && columns == 2) || (rows == 3 && columns == 3) ||
                            (rows == 3 && columns == 4) || (rows == 4 && columns == 4);
                }
            }
            if (!valid) break;
            if (*p == 0) break;
            C type = *p++;
            if (type != C('f') && type != C('d')) break;
            bool isDouble = type == C('d');
            double values[16];
            int count = rows * columns;
            Components(args, isDouble, rows, columns, values);
            long precision = spec.precision >= 0 ? spec.precision : isDouble ? 8 : 6;
            C subFormat[kSubFormatBuffer];
            Private::GenStr(subFormat, static_cast<unsigned long>(spec.width), static_cast<unsigned long>(precision),
                            static_cast<unsigned char>(count), !isDouble);
            C text[kTextBuffer];
            ComponentArgs components(values, count);
            int n = Format(text, kTextBuffer, subFormat, components);
            if (n > kTextBuffer - 1) n = kTextBuffer - 1;
            Field(out, spec, static_cast<const C*>(nullptr), 0, 0, text, n, spec.zero);
            break;
        }
        default:
            out.Put(conversion);
            break;
        }
    }
    return out.Finish();
}

}  // namespace

namespace Private {

void GenStr(char* buffer, unsigned long width, unsigned long precision, unsigned char count, bool fixed) {
    GenStrT(buffer, width, precision, count, fixed);
}

void GenStr(char16_t* buffer, unsigned long width, unsigned long precision, unsigned char count, bool fixed) {
    GenStrT(buffer, width, precision, count, fixed);
}

}  // namespace Private

int StrFormat::vsnprintf(char* buffer, unsigned long size, const char* format, va_list args) {
    VaArgs source(args);
    return Format(buffer, size, format, source);
}

int StrFormat::vsnprintf(char16_t* buffer, unsigned long size, const char16_t* format, va_list args) {
    VaArgs source(args);
    return Format(buffer, size, format, source);
}

int StrFormat::snprintf(char* buffer, unsigned long size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int StrFormat::snprintf(char16_t* buffer, unsigned long size, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

}  // namespace VeskGear
