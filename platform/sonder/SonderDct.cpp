#include "platform/sonder/SonderDct.h"

#include <cmath>
#include <complex>

namespace {

constexpr s32 MaxN = 2048;

// Layout: MaxN pairs {cos, sin} of pi*j/(2*MaxN) (the pre-twiddle), then
// MaxN/2 pairs {cos, sin} of 2*pi*k/MaxN (the FFT roots).
struct dct_table {
    float Data[2 * MaxN + MaxN];
    dct_table() {
        const double pi = std::acos(-1.0);
        for (s32 j = 0; j < MaxN; ++j) {
            Data[2 * j] = float(std::cos(pi * j / (2.0 * MaxN)));
            Data[2 * j + 1] = float(std::sin(pi * j / (2.0 * MaxN)));
        }
        float* roots = Data + 2 * MaxN;
        for (s32 k = 0; k < MaxN / 2; ++k) {
            roots[2 * k] = float(std::cos(2.0 * pi * k / MaxN));
            roots[2 * k + 1] = float(std::sin(2.0 * pi * k / MaxN));
        }
    }
};

}  // namespace

const float* sdr_dct_table_2048() {
    static const dct_table table;
    return table.Data;
}

s32 sdr_ddctf(s32 n, float* c, s32 tableSize, const float* table) {
    if (c == nullptr || table == nullptr || tableSize != MaxN || n < 2 || n > MaxN || (n & (n - 1))) return 0;
    // x[k] = Re sum_j c[j] e^{i pi j (2k+1) / 2n}. With W[j] = c[j] e^{i pi j / 2n}
    // and v = inverse DFT of W (unnormalised), v[m] = sum_j c[j] cos(pi j (4m+1) / 2n),
    // which gives x[2m] = v[m] and x[2m+1] = v[n-1-m].
    float re[MaxN], im[MaxN];
    const s32 twiddleStep = MaxN / n;
    // Bit-reversed placement while applying the pre-twiddle.
    s32 bits = 0;
    while ((1 << bits) < n) ++bits;
    for (s32 j = 0; j < n; ++j) {
        s32 r = 0;
        for (s32 b = 0; b < bits; ++b) r |= ((j >> b) & 1) << (bits - 1 - b);
        const float* t = table + 2 * (j * twiddleStep);
        re[r] = c[j] * t[0];
        im[r] = c[j] * t[1];
    }
    const float* roots = table + 2 * MaxN;
    for (s32 size = 2; size <= n; size <<= 1) {
        const s32 half = size >> 1;
        const s32 step = MaxN / size;
        for (s32 start = 0; start < n; start += size) {
            for (s32 k = 0; k < half; ++k) {
                const float wr = roots[2 * (k * step)];
                const float wi = roots[2 * (k * step) + 1];  // + sign: inverse transform
                const s32 a = start + k;
                const s32 b = a + half;
                const float tr = re[b] * wr - im[b] * wi;
                const float ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    for (s32 m = 0; m < n / 2; ++m) {
        c[2 * m] = re[m];
        c[2 * m + 1] = re[n - 1 - m];
    }
    return 1;
}
