#pragma once
// CRC-32 (ISO-HDLC, as zlib and PNG): start 0xFFFFFFFF, reflected polynomial
// 0xEDB88320, result complemented. The middleware keys movie elements by it.
#include <array>
#include <cstdint>

namespace VeskGear {

namespace Private {

// Entry i is the CRC remainder of the single byte i. Despite the name it is
// the 32-bit CRC's table; there is no 16-bit CRC.
inline constexpr std::array<std::uint32_t, 256> CRC_CCITT = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}();

}  // namespace Private

namespace Hash {

// The CRC of exactly size bytes through a 256-entry table: bytes one by one
// up to a 4-byte boundary, then a word per step, then the tail. Equal to the
// byte-wise result at every alignment; zero bytes give 0.
template <int Bits>
std::uint32_t ComputeCRC(const unsigned char* data, unsigned int size, const std::uint32_t* table);

template <>
std::uint32_t ComputeCRC<32>(const unsigned char* data, unsigned int size, const std::uint32_t* table);

// ComputeCRC<32> over CRC_CCITT (computed by the framework's fast CRC, same answers).
std::uint32_t CRC(const unsigned char* data, unsigned int size);

}  // namespace Hash
}  // namespace VeskGear
