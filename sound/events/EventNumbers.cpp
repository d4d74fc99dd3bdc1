/*
 * Parses integers and decimal numbers from text without needing to know where they end, and
 * reports the characters taken. Both parsers stop at the first character that does not fit, so the
 * text must end in one, such as its NUL. Without digits the result is 0.
 */
#include "sound/events/EventNumbers.h"

namespace {

// Entry i is 10^(i - 39).
const double mult[78] = {
    1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32,
    1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24,
    1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16,
    1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
    1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
    1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16,
    1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24,
    1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32,
    1e33, 1e34, 1e35, 1e36, 1e37, 1e38
};
const double fl[10] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0};
constexpr double FloatMax = 3.402820018375656e38;
constexpr int MultBias = 39;
constexpr int MultTop = 38;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Adds digit d with weight 10^power; powers below the table add nothing.
double Weighted(char d, int power) {
    // There is no check upward: callers rule out powers above 38 first.
    if (power < -MultBias) return 0.0;
    return mult[power + MultBias] * fl[d - '0'];
}

}  // namespace

s32 atoi_with_len(const char* p, s32 hex, s32* consumed) {
    const char* q = p;
    bool negative = false;
    // A lone sign is still counted as consumed.
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    u32 value = 0;
    for (;; ++q) {
        u32 digit;
        if (*q >= '0' && *q <= '9') {
            digit = u32(*q - '0');
        } else if (hex && *q >= 'a' && *q <= 'f') {
            digit = u32(*q - 'a' + 10);
        } else if (hex && *q >= 'A' && *q <= 'F') {
            digit = u32(*q - 'A' + 10);
        } else {
            break;
        }
        value = value * (hex ? 16u : 10u) + digit;
    }
    if (consumed) *consumed = s32(q - p);
    // Negated while unsigned, so "-2147483648" comes out right without signed overflow.
    return s32(negative ? 0u - value : value);
}

// Sums each digit times its power of ten. "12.5e1" has k = 2 and exponent 1, giving 100 + 20 + 5 =
// 125.
float atof_with_len(const char* p, s32* consumed) {
    const char* q = p;
    bool negative = false;
    if (*q == '-' || *q == '+') negative = *q++ == '-';
    while (*q == '0') ++q;
    const char* integer = q;
    while (IsDigit(*q)) ++q;
    const int k = int(q - integer);
    const char* fraction = q;
    int fractionDigits = 0;
    if (*q == '.') {
        fraction = ++q;
        while (IsDigit(*q)) ++q;
        fractionDigits = int(q - fraction);
    }
    int exponent = 0;
    if (*q == 'e' || *q == 'E') {
        ++q;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') negativeExponent = *q++ == '-';
        while (IsDigit(*q)) {
            // Saturates far outside the table so huge exponents cannot overflow.
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            ++q;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (consumed) *consumed = s32(q - p);

    double sum = 0.0;
    if (k > 0) {
        // Leading zeros were skipped, so the first digit is nonzero and its power alone decides
        // whether the number is too large.
        if (k - 1 + exponent > MultTop) {
            sum = FloatMax;
        } else {
            int last = k;  // trailing zeros are not evaluated
            while (last > 0 && integer[last - 1] == '0') --last;
            for (int j = 1; j <= last; ++j) sum += Weighted(integer[j - 1], k - j + exponent);
        }
    }
    // Zeros after the point lower the first significant power: "0.001e40" has z = 2 and power 37,
    // so it is summed and not capped.
    int z = 0;
    while (z < fractionDigits && fraction[z] == '0') ++z;
    if (z < fractionDigits) {
        if (exponent - z - 1 > MultTop) {
            sum = FloatMax;
        } else {
            int last = fractionDigits;
            while (last > z && fraction[last - 1] == '0') --last;
            for (int i = z + 1; i <= last; ++i) sum += Weighted(fraction[i - 1], exponent - i);
        }
    }
    return float(negative ? -sum : sum);
}
