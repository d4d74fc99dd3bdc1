#include "base/core/Checksum.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace {

constexpr unsigned kAdlerModulus = 65521;
// Bytes summed between reductions; small enough that s2 cannot overflow 32 bits.
constexpr int kAdlerBlock = 5550;

// Slicing-by-16 tables: t[0] is the classic byte table, t[k][i] the CRC of
// byte i followed by k zero bytes.
constexpr int kSlices = 16;
struct CrcTables {
    std::array<std::array<uint32_t, 256>, kSlices> t{};
    constexpr CrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            for (int k = 1; k < kSlices; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
    }
};

constexpr CrcTables kCrc;

// The eight-byte step below reads words in host order.
static_assert(std::endian::native == std::endian::little);

inline __m128i Load(const unsigned char* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x * k folded forward by the constant pair k, plus data.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i data) {
    __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), data);
}

// CRC by carry-less multiplication (folding 4 x 128 bits at a time, then a
// Barrett reduction). Takes and returns the complemented running state;
// n must be a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t CrcFold(const unsigned char* p, size_t n,
                                                          uint32_t c) {
    // x^(4*128+32) mod P, x^(4*128-32) mod P, x^(128+32), x^(128-32), x^64,
    // then P and mu for the reduction (all bit-reflected).
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
        p += 64;
        n -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (n >= 16) {
        x1 = Fold(x1, k3k4, Load(p));
        p += 16;
        n -= 16;
    }
    // 128 -> 64 bits.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00);
    x1 = _mm_xor_si128(x1, t);
    // Barrett reduction to 32 bits.
    t = _mm_and_si128(x1, mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x10);
    t = _mm_and_si128(t, mask32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

// Sum of the four 32-bit lanes, without wrapping.
__attribute__((target("ssse3"))) inline uint64_t HorizontalSum(__m128i v) {
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}

// Adler-32 over 32-byte blocks: s1 gains the byte sum, s2 gains 32 * s1 per
// block plus the bytes weighted 32..1. At most 173 blocks between
// reductions keep every 32-bit lane from overflowing. Consumes whole blocks
// only and returns how many bytes it used.
__attribute__((target("ssse3"))) size_t AdlerBlocks(const unsigned char* p, size_t n, uint32_t& s1,
                                                   uint32_t& s2) {
    constexpr size_t kBlock = 32;
    constexpr size_t kMaxBlocks = 173;
    size_t blocks = n / kBlock;
    const size_t used = blocks * kBlock;
    const __m128i tap1 = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i tap2 = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    while (blocks > 0) {
        size_t count = blocks < kMaxBlocks ? blocks : kMaxBlocks;
        blocks -= count;
        __m128i prefix = _mm_cvtsi32_si128(int(s1 * count));
        __m128i sum1 = _mm_setzero_si128();
        __m128i sum2 = _mm_cvtsi32_si128(int(s2));
        for (size_t i = 0; i < count; ++i) {
            __m128i a = Load(p);
            __m128i b = Load(p + 16);
            prefix = _mm_add_epi32(prefix, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(a, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(a, tap1), ones));
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(b, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(b, tap2), ones));
            p += kBlock;
        }
        sum2 = _mm_add_epi32(sum2, _mm_slli_epi32(prefix, 5));
        s1 = uint32_t((s1 + HorizontalSum(sum1)) % kAdlerModulus);
        s2 = uint32_t(HorizontalSum(sum2) % kAdlerModulus);
    }
    return used;
}

std::atomic<bool> portableOnly{false};

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && !portableOnly.load(std::memory_order_relaxed);
}

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has && !portableOnly.load(std::memory_order_relaxed);
}

}  // namespace

unsigned int MathUtil::Adler32(const void* data, int length, unsigned int seed) {
    if (data == nullptr) return 1;
    if (length <= 0) return seed;
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t s1 = seed & 0xFFFF;
    uint32_t s2 = seed >> 16;
    // A seed that is not a reduced checksum still gives a defined result.
    s1 %= kAdlerModulus;
    s2 %= kAdlerModulus;
    if (length >= 64 && HasSsse3()) {
        size_t used = AdlerBlocks(p, size_t(length), s1, s2);
        p += used;
        length -= int(used);
    }
    while (length > 0) {
        int block = length < kAdlerBlock ? length : kAdlerBlock;
        length -= block;
        while (block >= 8) {
            s1 += p[0]; s2 += s1;
            s1 += p[1]; s2 += s1;
            s1 += p[2]; s2 += s1;
            s1 += p[3]; s2 += s1;
            s1 += p[4]; s2 += s1;
            s1 += p[5]; s2 += s1;
            s1 += p[6]; s2 += s1;
            s1 += p[7]; s2 += s1;
            p += 8;
            block -= 8;
        }
        while (block-- > 0) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= kAdlerModulus;
        s2 %= kAdlerModulus;
    }
    return (s2 << 16) | s1;
}

unsigned int MathUtil::Crc32(const void* data, int length, unsigned int seed) {
    if (data == nullptr) return 0;
    if (length <= 0) return seed;
    const auto* p = static_cast<const unsigned char*>(data);
    size_t n = size_t(length);
    uint32_t c = ~seed;
    const auto& t = kCrc.t;
    if (n >= 64 && HasCarrylessMultiply()) {
        size_t bulk = n & ~size_t(15);
        c = CrcFold(p, bulk, c);
        p += bulk;
        n -= bulk;
    }
    while (n >= 16) {
        uint32_t w[4];
        std::memcpy(w, p, 16);  // the host is little-endian
        w[0] ^= c;
        c = t[15][w[0] & 0xFF] ^ t[14][(w[0] >> 8) & 0xFF] ^ t[13][(w[0] >> 16) & 0xFF] ^
            t[12][w[0] >> 24] ^ t[11][w[1] & 0xFF] ^ t[10][(w[1] >> 8) & 0xFF] ^
            t[9][(w[1] >> 16) & 0xFF] ^ t[8][w[1] >> 24] ^ t[7][w[2] & 0xFF] ^
            t[6][(w[2] >> 8) & 0xFF] ^ t[5][(w[2] >> 16) & 0xFF] ^ t[4][w[2] >> 24] ^
            t[3][w[3] & 0xFF] ^ t[2][(w[3] >> 8) & 0xFF] ^ t[1][(w[3] >> 16) & 0xFF] ^
            t[0][w[3] >> 24];
        p += 16;
        n -= 16;
    }
    while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool MathUtil::SetPortableChecksums(bool portable) {
    return portableOnly.exchange(portable, std::memory_order_relaxed);
}

bool MathUtil::Crc32UsesCarrylessMultiply() { return HasCarrylessMultiply(); }

bool MathUtil::Adler32UsesSsse3() { return HasSsse3(); }
