#include "ui_middleware/gear/Hash.h"

#include <climits>
#include <cstring>

#include "base/core/Checksum.h"

namespace VeskGear::Hash {

template <>
std::uint32_t ComputeCRC<32>(const unsigned char* data, unsigned int size, const std::uint32_t* table) {
    if (data == nullptr || size == 0) return 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    while (size > 0 && (reinterpret_cast<std::uintptr_t>(data) & 3) != 0) {
        crc = (crc >> 8) ^ table[(crc ^ *data++) & 0xFF];
        --size;
    }
    while (size >= 4) {
        // The word is taken as little-endian so that its bytes still enter
        // in memory order.
        std::uint32_t word = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                             std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
        crc ^= word;
        crc = (crc >> 8) ^ table[crc & 0xFF];
        crc = (crc >> 8) ^ table[crc & 0xFF];
        crc = (crc >> 8) ^ table[crc & 0xFF];
        crc = (crc >> 8) ^ table[crc & 0xFF];
        data += 4;
        size -= 4;
    }
    while (size-- > 0) crc = (crc >> 8) ^ table[(crc ^ *data++) & 0xFF];
    return ~crc;
}

std::uint32_t CRC(const unsigned char* data, unsigned int size) {
    if (data == nullptr || size == 0) return 0;
    // The framework's CRC takes an int length: longer ranges go in pieces.
    std::uint32_t crc = 0;
    while (size > 0) {
        unsigned int piece = size > unsigned(INT_MAX) ? unsigned(INT_MAX) : size;
        crc = MathUtil::Crc32(data, int(piece), crc);
        data += piece;
        size -= piece;
    }
    return crc;
}

}  // namespace VeskGear::Hash
