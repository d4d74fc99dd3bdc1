/*
 * Checks how the stream base class reads and skips over data that comes in separate windows. The
 * test subclass points the base's cursor and remaining count at its next window on each reload,
 * and at nothing once they run out, which the base takes as the end. The tests pin down short
 * reads, big-endian values split between windows, zero-sized requests and the moment a reload
 * happens.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui_middleware/gear/InputStreamInterface.h"

namespace {

// Serves the given windows one after the other; counts reloads.
class WindowedStream : public VeskGear::InputStreamInterface {
public:
    explicit WindowedStream(std::vector<std::vector<std::uint8_t>> windows, bool firstLoaded = false)
        : m_windows(std::move(windows)) {
        // Loading here goes round InternalReload, so the first window is in place while reloads is
        // still 0. Otherwise the first read that wants data has to reload.
        if (firstLoaded) Next();
    }
    int reloads = 0;
    std::uint32_t Remaining() const { return m_remaining; }

protected:
    void InternalFlush() override {}
    void InternalReload() override {
        ++reloads;
        Next();
    }

private:
    void Next() {
        if (m_next < m_windows.size()) {
            m_cursor = m_windows[m_next].data();
            m_remaining = std::uint32_t(m_windows[m_next].size());
            ++m_next;
        } else {
            m_cursor = nullptr;
            m_remaining = 0;
        }
    }
    std::vector<std::vector<std::uint8_t>> m_windows;
    std::size_t m_next = 0;
};

TEST(InputStreamInterface, ShortDataThenEnd) {
    WindowedStream stream({{0x12, 0x34, 0x56}});
    std::uint16_t value = 0;
    EXPECT_EQ(stream.Read(value), 2u);
    EXPECT_EQ(value, 0x1234);
    value = 0xAAAA;
    EXPECT_EQ(stream.Read(value), 1u);
    // The last byte is the value's first (high) byte; the rest stays.
    EXPECT_EQ(value, 0x56AA);
    EXPECT_EQ(stream.Read(value), 0u);
    EXPECT_EQ(value, 0x56AA);
}

TEST(InputStreamInterface, ZeroSizedRequestsDoNotReload) {
    WindowedStream stream({{1, 2}});
    std::uint8_t buffer[4];
    EXPECT_EQ(stream.Skip(0), 0u);
    EXPECT_EQ(stream.Read(buffer, 0), 0u);
    EXPECT_EQ(stream.reloads, 0);
}

TEST(InputStreamInterface, ExactWindowReloadsOnceRightAfterTheRead) {
    WindowedStream stream({{0xDE, 0xAD, 0xBE, 0xEF}, {0x01}}, true);
    std::uint32_t value = 0;
    EXPECT_EQ(stream.Read(value), 4u);
    EXPECT_EQ(value, 0xDEADBEEFu);
    // The four bytes use up the window exactly, and the reload comes at the end of that read, not
    // at the start of the next, so the second window's single byte is already there.
    EXPECT_EQ(stream.reloads, 1);
    EXPECT_EQ(stream.Remaining(), 1u);
}

TEST(InputStreamInterface, BigEndianValuesSplitAtEveryBoundary) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    // A cut of 0 or 7 leaves one window empty; a cut of 2 parts b after its byte 0x02, and cuts of
    // 4 to 6 fall inside c.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<std::vector<std::uint8_t>> windows;
        windows.emplace_back(bytes.begin(), bytes.begin() + long(cut));
        windows.emplace_back(bytes.begin() + long(cut), bytes.end());
        WindowedStream stream(windows, true);
        std::uint8_t a = 0;
        std::uint16_t b = 0;
        std::uint32_t c = 0;
        EXPECT_EQ(stream.Read(a), 1u);
        EXPECT_EQ(stream.Read(b), 2u);
        EXPECT_EQ(stream.Read(c), 4u);
        EXPECT_EQ(a, 0x01);
        EXPECT_EQ(b, 0x0203);
        EXPECT_EQ(c, 0x04050607u);
        EXPECT_EQ(stream.Read(a), 0u);
    }
}

TEST(InputStreamInterface, BlockReadsAndSkipsAcrossWindows) {
    WindowedStream stream({{1, 2, 3}, {}, {4, 5}, {6, 7, 8, 9}});
    std::uint8_t buffer[6] = {};
    // The empty window ends the data, as the subclass contract says.
    EXPECT_EQ(stream.Read(buffer, 6), 3u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0);

    WindowedStream other({{1, 2, 3}, {4, 5}, {6, 7, 8, 9}});
    // Takes 1, 2, 3 from the first window and 4 from the second, so five bytes are left for the
    // next read.
    EXPECT_EQ(other.Skip(4), 4u);
    std::uint8_t rest[10] = {};
    EXPECT_EQ(other.Read(rest, 10), 5u);
    EXPECT_EQ(rest[0], 5);
    EXPECT_EQ(rest[4], 9);
    EXPECT_EQ(rest[5], 0);
    EXPECT_EQ(other.Skip(1), 0u);
}

}  // namespace
