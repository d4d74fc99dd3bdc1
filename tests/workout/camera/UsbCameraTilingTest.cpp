// The camera frame's tiling: known answers worked from the tile layout, the
// three tilers (in place, fast, the engine's IA8 tiling) agreeing on moving
// frames, and the mask's tiled bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/textures/TextureUtil.h"
#include "platform/usbcam/CAM.h"
#include "workout/camera/UsbCameraTiling.h"

namespace {

// Checks the reordering of a 320x240 frame of two-byte pixels from plain rows into 4x4-pixel tiles
// of 32 bytes. A linear frame is filled in a vector, then tiled into a separate 32-byte aligned
// buffer or in place in a copy, and the resulting bytes are compared. The aligned buffer must be
// released with the same alignment it was allocated with, which its destructor does.
struct TilingAligned {
    explicit TilingAligned(std::size_t n)
        : bytes(static_cast<unsigned char*>(::operator new[](n, std::align_val_t(32)))) {}
    ~TilingAligned() { ::operator delete[](bytes, std::align_val_t(32)); }
    unsigned char* bytes;
};

TEST(UsbCameraTilingTest, KnownAnswersOfTheTileLayout) {
    std::vector<unsigned char> source(kUsbCameraFrameBytes);
    for (unsigned i = 0; i < kUsbCameraFrameBytes; ++i) source[i] = static_cast<unsigned char>(i % 251);
    TilingAligned fast(kUsbCameraFrameBytes);
    FastSwizzle(source.data(), fast.bytes);
    std::vector<unsigned char> inPlace = source;
    InPlaceSwizzle(inPlace.data());
    // destination offset -> source offset it must hold
    struct Row {
        unsigned destination, source;
    };
    // A picture row is 640 bytes and a tile row 8, so destination 8 is the second row of the first
    // tile (source 640) and 32 starts the next tile (source 8). Destination 2559 ends the first
    // band of four rows, 4 x 640 bytes, and 2560 begins the second.
    const Row rows[] = {{0, 0}, {8, 640}, {24, 1920}, {32, 8}, {40, 648}, {2559, 2559}, {2560, 2560}, {153599, 153599}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.source % 251, fast.bytes[r.destination]) << "fast, destination " << r.destination;
        EXPECT_EQ(r.source % 251, inPlace[r.destination]) << "in place, destination " << r.destination;
    }
}

TEST(UsbCameraTilingTest, TheThreeTilersAgreeOnMovingFrames) {
    std::vector<unsigned char> frame(kUsbCameraFrameBytes);
    TilingAligned fast(kUsbCameraFrameBytes);
    for (unsigned k : {0u, 1u, 7u, 159u, 160u, 161u}) {
        CAMHostColourBars(k, frame.data());
        // Make rows differ too, so a band or row mix-up shows.
        for (unsigned y = 0; y < 240; ++y) frame[y * 640 + (y % 320) * 2] ^= static_cast<unsigned char>(y);
        // The in-place tilers below start from copies of `frame`, so the comparison with this copy
        // also shows that they get the untiled picture.
        const std::vector<unsigned char> linear = frame;
        FastSwizzle(frame.data(), fast.bytes);
        EXPECT_EQ(linear, frame) << "FastSwizzle changed its source, frame " << k;
        std::vector<unsigned char> inPlace = frame;
        InPlaceSwizzle(inPlace.data());
        std::vector<unsigned char> engine = frame;
        TextureUtil::SwizzleTexture(engine.data(), TEXTURE_FORMAT_IA8, 320, 240);
        EXPECT_EQ(0, std::memcmp(fast.bytes, engine.data(), kUsbCameraFrameBytes)) << "frame " << k;
        EXPECT_EQ(inPlace, engine) << "frame " << k;
    }
}

TEST(UsbCameraTilingTest, TheMaskPatternTilesToItself) {
    std::vector<unsigned char> mask(kUsbCameraFrameBytes);
    static const unsigned char kPattern[4] = {0x00, 0xFF, 0xFF, 0x00};
    // Tiling moves whole 8-byte tile rows, two repeats of the pattern, so i % 4 is the same before
    // and after.
    for (unsigned i = 0; i < kUsbCameraFrameBytes; ++i) mask[i] = kPattern[i % 4];
    InPlaceSwizzle(mask.data());
    for (unsigned i = 0; i < kUsbCameraFrameBytes; ++i) {
        ASSERT_EQ(kPattern[i % 4], mask[i]) << "byte " << i;
    }
}

}  // namespace
