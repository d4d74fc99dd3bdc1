#include "platform/swf/PlatformBitBuffer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/swf/SICallouts.h"

PlatformBitBuffer::PlatformBitBuffer(PlatformPlayer* player, void* pixels, int32_t, int32_t width, int32_t height,
                                     int32_t rowPitch, int32_t lockingRefused)
    : width_(width),
      height_(height),
      rowPitch_(rowPitch),
      player_(player),
      pixels_(static_cast<uint32_t*>(pixels)),
      lockingRefused_(lockingRefused),
      lockCount_(pixels != nullptr ? 1 : 0),
      ownMemory_(pixels != nullptr) {
    bounds_.xMin = 0;
    bounds_.xMax = width;
    bounds_.yMin = 0;
    bounds_.yMax = height;
}

bool PlatformBitBuffer::LockBits() {
    if (lockingRefused_ != 0) {
        return false;
    }
    if (++lockCount_ == 1 && !ownMemory_) {
        // The host has no frame buffer to lend: the pointer stays null.
        PC_SI_GetLockedFrameBuffer(player_);
    }
    return pixels_ != nullptr;
}

void PlatformBitBuffer::UnlockBits() {
    if (lockCount_ > 0 && --lockCount_ == 0 && !ownMemory_) {
        PC_SI_UnlockFrameBuffer(player_);
        pixels_ = nullptr;
    }
}

void PlatformBitBuffer::Put(int32_t x, int32_t y, uint32_t value) {
    auto* row = reinterpret_cast<uint8_t*>(pixels_) + std::ptrdiff_t(y) * rowPitch_;
    reinterpret_cast<uint32_t*>(row)[x] = value;
}

void PlatformBitBuffer::FillRect(const swf::Rect& rect, const uint8_t colour[4]) {
    const int32_t x0 = std::max(rect.xMin, bounds_.xMin), x1 = std::min(rect.xMax, bounds_.xMax);
    const int32_t y0 = std::max(rect.yMin, bounds_.yMin), y1 = std::min(rect.yMax, bounds_.yMax);
    if (pixels_ == nullptr || x0 >= x1 || y0 >= y1) {
        return;
    }
    const uint32_t value = Pack(colour);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            Put(x, y, value);
        }
    }
}

void PlatformBitBuffer::DrawHLine(int32_t x1, int32_t x2, int32_t y, const uint8_t colour[4]) {
    // A span wholly left or right of the buffer paints nothing (clamping
    // it would paint the edge pixel).
    if (pixels_ == nullptr || y < 0 || y >= height_ || x2 < x1 || x2 < 0 || x1 >= width_) {
        return;
    }
    x1 = std::clamp(x1, 0, width_ - 1);
    x2 = std::clamp(x2, 0, width_ - 1);
    const uint32_t value = Pack(colour);
    for (int32_t x = x1; x <= x2; ++x) {
        Put(x, y, value);
    }
}

void PlatformBitBuffer::DrawVLine(int32_t y1, int32_t y2, int32_t x, const uint8_t colour[4]) {
    // A span wholly above or below the buffer paints nothing.
    if (pixels_ == nullptr || x < 0 || x >= width_ || y2 < y1 || y2 < 0 || y1 >= height_) {
        return;
    }
    y1 = std::clamp(y1, 0, height_ - 1);
    y2 = std::clamp(y2, 0, height_ - 1);
    const uint32_t value = Pack(colour);
    for (int32_t y = y1; y <= y2; ++y) {
        Put(x, y, value);
    }
}

void PlatformBitBuffer::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t colour[4]) {
    if (pixels_ == nullptr) {
        return;
    }
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t n = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const uint32_t value = Pack(colour);
    // Column x1 + i (i from 1 to n) lies on row y1 + i * dy / n, truncated
    // toward zero; i * dy needs up to 65 bits.
    const auto rowAt = [&](int64_t i) { return y1 + int64_t(__int128(i) * dy / n); };
    // Only rows and columns inside the buffer are walked, however far the
    // ends lie outside it.
    const int64_t lowRow = int64_t(rowFloor_) + 1, highRow = int64_t(height_) - 1;
    const auto plotRows = [&](int64_t x, int64_t from, int64_t to) {
        for (int64_t r = std::max(from, lowRow), last = std::min(to, highRow); r <= last; ++r) {
            Put(int32_t(x), int32_t(r), value);
        }
    };
    if (x1 > columnFloor_ && x1 < width_) {
        plotRows(x1, y1, y1);
    }
    const int64_t first = std::max<int64_t>(1, int64_t(columnFloor_) + 1 - x1);
    const int64_t last = std::min<int64_t>(n, int64_t(width_) - 1 - x1);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t previous = rowAt(i - 1), row = rowAt(i);
        // The rows after the previous column's up to this column's own.
        if (row == previous) {
            plotRows(x1 + i, row, row);
        } else if (row > previous) {
            plotRows(x1 + i, previous + 1, row);
        } else {
            plotRows(x1 + i, row, previous - 1);
        }
    }
}
