/*
 * Serves sized reads from the current window and calls the subclass's InternalReload as soon as a
 * window is used up. The public reads and skips all go through Transfer, which shares m_cursor and
 * m_remaining with that reload.
 */
#include "ui_middleware/gear/InputStreamInterface.h"

#include <cstring>

namespace VeskGear {

unsigned long InputStreamInterface::Transfer(std::uint8_t* out, unsigned long size) {
    if (size <= m_remaining) {
        if (out != nullptr) std::memcpy(out, m_cursor, size);
        m_cursor += size;
        m_remaining -= std::uint32_t(size);
        if (m_remaining == 0) InternalReload();
        return size;
    }
    // Covers the first read, before a window has been loaded; at the end of the data it just asks
    // once more.
    if (m_remaining == 0) InternalReload();
    unsigned long done = 0;
    while (done < size && m_remaining != 0) {
        unsigned long wanted = size - done;
        // A request is cut at the window's end: 10 bytes with 3 left copies 3, reloads, then goes
        // on with 7.
        std::uint32_t step = wanted < m_remaining ? std::uint32_t(wanted) : m_remaining;
        if (out != nullptr) {
            std::memcpy(out, m_cursor, step);
            out += step;
        }
        m_cursor += step;
        m_remaining -= step;
        done += step;
        if (m_remaining == 0) InternalReload();
    }
    return done;
}

template <typename T>
unsigned long InputStreamInterface::ReadBigEndian(T& value) {
    // The bytes land in the value's console (big-endian) image, so a short
    // read keeps the low-order bytes it did not reach, as on the console.
    std::uint8_t bytes[sizeof(T)];
    // For example, 0x1234 with only the byte 0xAB available becomes 0xAB34.
    for (unsigned i = 0; i < sizeof(T); ++i) bytes[i] = std::uint8_t(value >> (8 * (sizeof(T) - 1 - i)));
    unsigned long got = Transfer(bytes, sizeof(T));
    T result = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) result = T(result << 8 | bytes[i]);
    value = result;
    return got;
}

unsigned long InputStreamInterface::Read(std::uint8_t& value) {
    return Transfer(&value, 1);
}

unsigned long InputStreamInterface::Read(std::uint16_t& value) {
    return ReadBigEndian(value);
}

unsigned long InputStreamInterface::Read(std::uint32_t& value) {
    return ReadBigEndian(value);
}

unsigned long InputStreamInterface::Read(void* buffer, unsigned long size) {
    // Without this return, a zero-byte read on an empty window would trigger a reload.
    if (size == 0) return 0;
    return Transfer(static_cast<std::uint8_t*>(buffer), size);
}

unsigned long InputStreamInterface::Skip(unsigned long size) {
    if (size == 0) return 0;
    return Transfer(nullptr, size);
}

}  // namespace VeskGear
