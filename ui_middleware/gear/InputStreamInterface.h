#pragma once
// Buffered input stream over windows of data that a subclass supplies.
// InternalReload() sets cursor and remaining to the next window; remaining 0
// after a reload means the data has ended. Every read returns the number of
// bytes transferred (fewer than asked at the end of the data, the rest of the
// destination untouched). 2- and 4-byte values are read big-endian.
#include <cstdint>

namespace VeskGear {

class InputStreamInterface {
public:
    InputStreamInterface() = default;
    virtual ~InputStreamInterface() = default;
    InputStreamInterface(const InputStreamInterface&) = delete;
    InputStreamInterface& operator=(const InputStreamInterface&) = delete;

    unsigned long Read(std::uint8_t& value);
    unsigned long Read(std::uint16_t& value);
    unsigned long Read(std::uint32_t& value);  // the console's 4-byte long
    unsigned long Read(void* buffer, unsigned long size);
    unsigned long Skip(unsigned long size);

protected:
    // Part of the interface for subclasses; the reads never call it.
    virtual void InternalFlush() = 0;
    virtual void InternalReload() = 0;

    const std::uint8_t* m_cursor = nullptr;  // next unread byte of the window
    std::uint32_t m_remaining = 0;           // unread bytes in the window

private:
    // Copies up to size bytes to out (null: drops them); the common scheme of
    // every read.
    unsigned long Transfer(std::uint8_t* out, unsigned long size);
    template <typename T>
    unsigned long ReadBigEndian(T& value);
};

}  // namespace VeskGear
