// Image readers against pixels worked out by hand. Every file is written
// byte by byte here (PNG chunks and their stored zlib stream, TGA colour
// maps, BMP colour tables) or, for the one greyscale JPEG, made here with
// libjpeg from flat 8 x 8 blocks, whose decoding is exact.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "base/core/Checksum.h"
#include "base/image/Image.h"
#include "tests/base/image/ImageTestSupport.h"

namespace {

using image_test::Append;
using image_test::Bmp;
using image_test::Bytes;
using image_test::Decode;

void PutBig32(Bytes& b, u32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(u8(v >> shift));
}

// --- PNG ---------------------------------------------------------------------

// One chunk: length, type, data, CRC-32 of type and data.
void Chunk(Bytes& png, const char type[5], const Bytes& data) {
    PutBig32(png, u32(data.size()));
    Bytes typed(type, type + 4);
    Append(typed, data);
    Append(png, typed);
    PutBig32(png, MathUtil::Crc32(typed.data(), int(typed.size()), 0));
}

// A PNG whose IDAT is one zlib stream of a single stored deflate block over
// the filtered rows (each row: filter byte, then its bytes).
Bytes Png(u32 width, u32 height, u8 bitDepth, u8 colourType, const Bytes& filteredRows) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBig32(ihdr, width);
    PutBig32(ihdr, height);
    for (u8 v : {bitDepth, colourType, u8(0), u8(0), u8(0)}) ihdr.push_back(v);
    Chunk(png, "IHDR", ihdr);
    Bytes z = {0x78, 0x01};  // deflate, 32 KB window, no dictionary, (0x7801 % 31 == 0)
    const u16 n = u16(filteredRows.size());
    for (u8 v : {u8(0x01), u8(n), u8(n >> 8), u8(~n), u8(u16(~n) >> 8)}) z.push_back(v);  // final stored block
    Append(z, filteredRows);
    PutBig32(z, MathUtil::Adler32(filteredRows.data(), int(filteredRows.size()), 1));
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

ColorRGBA Grey(u8 g, u8 a = 255) { return ColorRGBA(g, g, g, a); }

TEST(ImageKnownAnswer, PngGreyscaleEightBitsWithFilters) {
    // 3 x 2: row 0 unfiltered 00 80 FF; row 1 "Sub" (type 1): 10 10 10 adds
    // each byte to the one on its left: 10 20 30.
    const Bytes rows = {0, 0x00, 0x80, 0xFF, 1, 0x10, 0x10, 0x10};
    std::unique_ptr<Image> image(Decode(Png(3, 2, 8, 0, rows), "png"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(8, image->bitsPerPixel);
    EXPECT_EQ(3, image->width);
    EXPECT_EQ(2, image->height);
    const u8 expected[2][3] = {{0x00, 0x80, 0xFF}, {0x10, 0x20, 0x30}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(expected[y][x], image->GetPixel(x, y)) << x << "," << y;
            EXPECT_EQ(Grey(expected[y][x]), image->GetPixelRGBA(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageKnownAnswer, PngGreyscaleBelowAndAboveEightBits) {
    // 4 bits, 3 x 1: nibbles 0, F, 5 (bytes 0F 50) scale to 8 bits by x 17.
    std::unique_ptr<Image> four(Decode(Png(3, 1, 4, 0, {0, 0x0F, 0x50}), "png"));
    ASSERT_NE(nullptr, four);
    EXPECT_EQ(Grey(0x00), four->GetPixelRGBA(0, 0));
    EXPECT_EQ(Grey(0xFF), four->GetPixelRGBA(1, 0));
    EXPECT_EQ(Grey(0x55), four->GetPixelRGBA(2, 0));
    // 1 bit, 3 x 1: bits 1 0 1 (byte A0) are white, black, white.
    std::unique_ptr<Image> one(Decode(Png(3, 1, 1, 0, {0, 0xA0}), "png"));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(Grey(0xFF), one->GetPixelRGBA(0, 0));
    EXPECT_EQ(Grey(0x00), one->GetPixelRGBA(1, 0));
    EXPECT_EQ(Grey(0xFF), one->GetPixelRGBA(2, 0));
    // 16 bits, 2 x 1: FF00 and 7F80 keep their high bytes.
    std::unique_ptr<Image> sixteen(Decode(Png(2, 1, 16, 0, {0, 0xFF, 0x00, 0x7F, 0x80}), "png"));
    ASSERT_NE(nullptr, sixteen);
    EXPECT_EQ(Grey(0xFF), sixteen->GetPixelRGBA(0, 0));
    EXPECT_EQ(Grey(0x7F), sixteen->GetPixelRGBA(1, 0));
}

TEST(ImageKnownAnswer, PngGreyscaleWithAlpha) {
    // 2 x 2, (grey, alpha) pairs: (40,80) (FF,00) / (00,FF) (C8,64).
    const Bytes rows = {0, 0x40, 0x80, 0xFF, 0x00, 0, 0x00, 0xFF, 0xC8, 0x64};
    std::unique_ptr<Image> image(Decode(Png(2, 2, 8, 4, rows), "png"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(32, image->bitsPerPixel);
    EXPECT_EQ(Grey(0x40, 0x80), image->GetPixelRGBA(0, 0));
    EXPECT_EQ(Grey(0xFF, 0x00), image->GetPixelRGBA(1, 0));
    EXPECT_EQ(Grey(0x00, 0xFF), image->GetPixelRGBA(0, 1));
    EXPECT_EQ(Grey(0xC8, 0x64), image->GetPixelRGBA(1, 1));
    // Raw bytes: red, green, blue, alpha.
    EXPECT_EQ(0x80404040u, image->GetPixel(0, 0));
    // 16 bits a channel: (1234, ABCD) keeps the high bytes (12, AB).
    std::unique_ptr<Image> wide(Decode(Png(1, 1, 16, 4, {0, 0x12, 0x34, 0xAB, 0xCD}), "png"));
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(Grey(0x12, 0xAB), wide->GetPixelRGBA(0, 0));
}

// A 73-byte PNG whose header asks for 4096 x 4096 RGBA: 4096 rows of 1 + 16384
// bytes, while its 73 bytes inflate to 73 * 1032 + 64 = 75,400 at most. It is
// refused before any pixel memory is taken; a 1 x 1 picture of the same form reads.
TEST(ImageKnownAnswer, PngAskingForMoreRowsThanItsBytesCanGiveIsRefused) {
    const Bytes huge = Png(4096, 4096, 8, 6, {0, 1, 2, 3, 4});
    EXPECT_EQ(73u, huge.size());
    EXPECT_EQ(nullptr, std::unique_ptr<Image>(Decode(huge, "png")));
    std::unique_ptr<Image> one(Decode(Png(1, 1, 8, 6, {0, 1, 2, 3, 4}), "png"));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(ColorRGBA(1, 2, 3, 4), one->GetPixelRGBA(0, 0));
}

TEST(ImageKnownAnswer, HandMadePngWithABadChecksumIsRefused) {
    Bytes png = Png(3, 2, 8, 0, {0, 0x00, 0x80, 0xFF, 1, 0x10, 0x10, 0x10});
    png[29] ^= 1;  // inside the IHDR chunk's CRC (8 signature + 8 + 13 data bytes)
    EXPECT_EQ(nullptr, std::unique_ptr<Image>(Decode(png, "png")));
}

// --- TGA ---------------------------------------------------------------------

Bytes TgaMapped(u8 type, int width, int height, u8 entryBits, const Bytes& map, u16 mapLength, u8 descriptor,
                const Bytes& data) {
    Bytes b(18, 0);
    b[1] = 1;  // a colour map is present
    b[2] = type;
    b[5] = u8(mapLength);
    b[6] = u8(mapLength >> 8);
    b[7] = entryBits;
    b[12] = u8(width);
    b[14] = u8(height);
    b[16] = 8;
    b[17] = descriptor;
    Append(b, map);
    Append(b, data);
    return b;
}

TEST(ImageKnownAnswer, TgaColourMapOfSixteenBitEntries) {
    // Entries are little-endian words: bit 15 attribute, then 5 bits each of
    // red, green, blue, every channel shifted left by 3.
    //   0: 7C00 red 31            -> (248, 0, 0)
    //   1: 03E0 green 31          -> (0, 248, 0)
    //   2: 8443 attribute, 1 2 3  -> (8, 16, 24)
    const Bytes map = {0x00, 0x7C, 0xE0, 0x03, 0x43, 0x84};
    std::unique_ptr<Image> image(Decode(TgaMapped(1, 4, 1, 16, map, 3, 0x20, {2, 0, 1, 200}), "tga"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(8, image->bitsPerPixel);
    EXPECT_EQ(ColorRGBA(8, 16, 24, 255), image->GetPixelRGBA(0, 0));
    EXPECT_EQ(ColorRGBA(248, 0, 0, 255), image->GetPixelRGBA(1, 0));
    EXPECT_EQ(ColorRGBA(0, 248, 0, 255), image->GetPixelRGBA(2, 0));
    EXPECT_EQ(ColorRGBA(0, 0, 0, 255), image->GetPixelRGBA(3, 0)) << "beyond the map: opaque black";
    EXPECT_EQ(200u, image->GetPixel(3, 0));

    // The same map run-length coded (type 9): 0x81 1 = two pixels of entry 1,
    // 0x00 2 = one raw pixel of entry 2; 15-bit entries read alike.
    std::unique_ptr<Image> run(Decode(TgaMapped(9, 3, 1, 15, map, 3, 0x20, {0x81, 1, 0x00, 2}), "tga"));
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(ColorRGBA(0, 248, 0, 255), run->GetPixelRGBA(0, 0));
    EXPECT_EQ(ColorRGBA(0, 248, 0, 255), run->GetPixelRGBA(1, 0));
    EXPECT_EQ(ColorRGBA(8, 16, 24, 255), run->GetPixelRGBA(2, 0));
}

TEST(ImageKnownAnswer, TgaColourMapOfThirtyTwoBitEntries) {
    // Entries are blue, green, red, alpha.
    const Bytes map = {10, 20, 30, 40, 0xFF, 0x00, 0x80, 0xFF};
    // 2 x 2 stored bottom row first (descriptor 0): the file's first row
    // (0, 1) becomes the image's bottom row.
    std::unique_ptr<Image> image(Decode(TgaMapped(1, 2, 2, 32, map, 2, 0x00, {0, 1, 1, 1}), "tga"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(ColorRGBA(128, 0, 255, 255), image->GetPixelRGBA(0, 0));
    EXPECT_EQ(ColorRGBA(128, 0, 255, 255), image->GetPixelRGBA(1, 0));
    EXPECT_EQ(ColorRGBA(30, 20, 10, 40), image->GetPixelRGBA(0, 1));
    EXPECT_EQ(ColorRGBA(128, 0, 255, 255), image->GetPixelRGBA(1, 1));
    // The 24-bit map reads blue, green, red with an opaque alpha.
    std::unique_ptr<Image> rgb(Decode(TgaMapped(1, 1, 1, 24, {1, 2, 3}, 1, 0x20, {0}), "tga"));
    ASSERT_NE(nullptr, rgb);
    EXPECT_EQ(ColorRGBA(3, 2, 1, 255), rgb->GetPixelRGBA(0, 0));
}

// --- BMP ---------------------------------------------------------------------

TEST(ImageKnownAnswer, BmpFourBitPalette) {
    // Full 16-entry table (colours used 0) of blue, green, red, reserved:
    // 1 = blue, 2 = green, A = (3, 2, 1), F = (30, 20, 10); the rest black.
    Bytes table(16 * 4, 0);
    const u8 one[4] = {255, 0, 0, 0}, two[4] = {0, 255, 0, 0}, ten[4] = {1, 2, 3, 0}, fifteen[4] = {10, 20, 30, 0};
    std::memcpy(&table[1 * 4], one, 4);
    std::memcpy(&table[2 * 4], two, 4);
    std::memcpy(&table[10 * 4], ten, 4);
    std::memcpy(&table[15 * 4], fifteen, 4);
    // 3 x 2: 2 bytes a row, even pixels in the high nibble, padded to 4;
    // bottom row first: (1, 2, A), then the top row (F, 0, 1).
    const Bytes rows = {0x12, 0xA0, 0, 0, 0xF0, 0x10, 0, 0};
    std::unique_ptr<Image> image(Decode(Bmp(3, 2, 4, table, rows), "bmp"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(4, image->bitsPerPixel);
    const u32 index[2][3] = {{0xF, 0x0, 0x1}, {0x1, 0x2, 0xA}};
    const ColorRGBA colour[2][3] = {{ColorRGBA(30, 20, 10, 255), ColorRGBA(0, 0, 0, 255), ColorRGBA(0, 0, 255, 255)},
                                    {ColorRGBA(0, 0, 255, 255), ColorRGBA(0, 255, 0, 255), ColorRGBA(3, 2, 1, 255)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(index[y][x], image->GetPixel(x, y)) << x << "," << y;
            EXPECT_EQ(colour[y][x], image->GetPixelRGBA(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageKnownAnswer, BmpEightBitPaletteWithColoursUsed) {
    // Three entries (colours used 3): red, dark green, (50, 100, 200).
    const Bytes table = {0, 0, 255, 0, 0, 128, 0, 0, 200, 100, 50, 0};
    // 5 x 2: 5 bytes and 3 padding bytes a row, bottom row first.
    const Bytes rows = {0, 1, 2, 2, 1, 9, 9, 9, 2, 2, 0, 1, 7, 9, 9, 9};
    std::unique_ptr<Image> image(Decode(Bmp(5, 2, 8, table, rows, 0, 3), "bmp"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(8, image->bitsPerPixel);
    const ColorRGBA red(255, 0, 0, 255), green(0, 128, 0, 255), blueish(50, 100, 200, 255), black(0, 0, 0, 255);
    const ColorRGBA top[5] = {blueish, blueish, red, green, black};  // index 7 lies beyond the table
    const ColorRGBA bottom[5] = {red, green, blueish, blueish, green};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(top[x], image->GetPixelRGBA(x, 0)) << x;
        EXPECT_EQ(bottom[x], image->GetPixelRGBA(x, 1)) << x;
    }
    EXPECT_EQ(7u, image->GetPixel(4, 0));
}

TEST(ImageKnownAnswer, BmpColourTableLongerThanThePaletteIsReadAndDropped) {
    // 300 entries (colours used 300); entry i is (blue i, green 1, red 2, 0)
    // with i wrapping at 256, so entries 256 .. 299 differ from 0 .. 43 only
    // by position.
    Bytes table;
    for (u32 i = 0; i < 300; ++i) Append(table, {u8(i), 1, 2, 0});
    // A 24-bit 2 x 1 image: the table is skipped, the pixels follow it
    // (blue, green, red each, 2 padding bytes): (9, 8, 7) and (255, 0, 128).
    const Bytes rgb = {7, 8, 9, 128, 0, 255, 0, 0};
    std::unique_ptr<Image> truecolour(Decode(Bmp(2, 1, 24, table, rgb, 0, 300), "bmp"));
    ASSERT_NE(nullptr, truecolour);
    EXPECT_EQ(ColorRGBA(9, 8, 7, 255), truecolour->GetPixelRGBA(0, 0));
    EXPECT_EQ(ColorRGBA(255, 0, 128, 255), truecolour->GetPixelRGBA(1, 0));

    // An 8-bit image keeps the first 256 entries; index 255 is entry 255.
    const Bytes indices = {0, 255, 43, 0};
    std::unique_ptr<Image> mapped(Decode(Bmp(3, 1, 8, table, indices, 0, 300), "bmp"));
    ASSERT_NE(nullptr, mapped);
    EXPECT_EQ(ColorRGBA(2, 1, 0, 255), mapped->GetPixelRGBA(0, 0));
    EXPECT_EQ(ColorRGBA(2, 1, 255, 255), mapped->GetPixelRGBA(1, 0));
    EXPECT_EQ(ColorRGBA(2, 1, 43, 255), mapped->GetPixelRGBA(2, 0));

    // The same table cut short of its 300 entries is refused.
    Bytes shortTable(table.begin(), table.begin() + 299 * 4);
    EXPECT_EQ(nullptr, std::unique_ptr<Image>(Decode(Bmp(2, 1, 24, shortTable, {}, 0, 300), "bmp")));
}

TEST(ImageKnownAnswer, BmpThirtyTwoBitRowsTurnBlueGreenRedAlphaIntoRedGreenBlueAlpha) {
    // 2 x 2, 32 bits: each pixel stored as blue, green, red, alpha; rows of
    // 8 bytes need no padding; bottom row first.
    const Bytes rows = {
        1,   2, 3,   4,   10, 20,  30,  40,   // bottom: (r3 g2 b1 a4), (r30 g20 b10 a40)
        255, 0, 0, 128,   0,  128, 255, 255,  // top: blue at alpha 128, (r255 g128 b0 a255)
    };
    std::unique_ptr<Image> image(Decode(Bmp(2, 2, 32, {}, rows), "bmp"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(32, image->bitsPerPixel);
    EXPECT_EQ(ColorRGBA(0, 0, 255, 128), image->GetPixelRGBA(0, 0));
    EXPECT_EQ(ColorRGBA(255, 128, 0, 255), image->GetPixelRGBA(1, 0));
    EXPECT_EQ(ColorRGBA(3, 2, 1, 4), image->GetPixelRGBA(0, 1));
    EXPECT_EQ(ColorRGBA(30, 20, 10, 40), image->GetPixelRGBA(1, 1));
    // The stored bytes of the top row are red, green, blue, alpha.
    const Bytes top = {0, 0, 255, 128, 255, 128, 0, 255};
    EXPECT_EQ(top, Bytes(image->pixels, image->pixels + 8));
}

// --- JPEG --------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// How the library codes a test picture.
enum class Coding { Baseline, OptimisedBaseline, OptimisedProgressive, Arithmetic };

// A one-component (greyscale) JPEG at quality 100 from rows of bytes, written
// with libjpeg into memory (baseline with the standard tables unless asked).
Bytes GreyJpeg(int width, int height, const Bytes& pixels, Coding coding = Coding::Baseline) {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->back, 1);
    };
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    info.optimize_coding = coding == Coding::OptimisedBaseline || coding == Coding::OptimisedProgressive;
    if (coding == Coding::OptimisedProgressive) jpeg_simple_progression(&info);
    info.arith_code = coding == Coding::Arithmetic;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(y) * size_t(width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

TEST(ImageKnownAnswer, GreyscaleJpegSpreadsEachGreyToRedGreenAndBlue) {
    // 16 x 8: two flat 8 x 8 blocks, 40 on the left and 200 on the right.
    // A flat block has only its DC term, which quality 100 (quantiser 1)
    // keeps exactly, so every decoded pixel is its block's grey.
    Bytes pixels(16 * 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) pixels[size_t(y) * 16 + size_t(x)] = x < 8 ? 40 : 200;
    }
    const Bytes jpeg = GreyJpeg(16, 8, pixels);
    ASSERT_FALSE(jpeg.empty());
    // The file really has one component: SOF0 (FF C0) names 1 component.
    size_t sof = 0;
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    }
    ASSERT_NE(0u, sof);
    EXPECT_EQ(1, jpeg[sof + 9]);

    std::unique_ptr<Image> image(Decode(jpeg, "jpg"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(24, image->bitsPerPixel);
    EXPECT_EQ(16, image->width);
    EXPECT_EQ(8, image->height);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(Grey(x < 8 ? 40 : 200), image->GetPixelRGBA(x, y)) << x << "," << y;
        }
    }
}

// What a JPEG makes stays within 1,024 pixels a byte of its file: what
// Huffman coding can describe at best (one bit a block), with room to spare
// for the flattest pictures a real encoder writes. A scan that ends before
// the picture does is refused as a file that ends early is.
TEST(ImageKnownAnswer, JpegPicturesStayWithinWhatTheirBytesDescribe) {
    constexpr int kSide = 1024;
    const Bytes flat(size_t(kSide) * kSide, 90);
    // A 16 x 16 picture's scan cut after 20 bytes and closed by EOI (FF D9).
    Bytes pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u8(i * 37);
    const Bytes small = GreyJpeg(16, 16, pixels);
    size_t sos = 0;
    for (size_t i = 0; i + 1 < small.size(); ++i) {
        if (small[i] == 0xFF && small[i + 1] == 0xDA) sos = i;
    }
    ASSERT_NE(0u, sos);
    const size_t scan = sos + 2 + (size_t(small[sos + 2]) << 8 | small[sos + 3]);
    Bytes cut(small.begin(), small.begin() + long(scan) + 20);
    Append(cut, {0xFF, 0xD9});
    // The same cut file claiming 1,024 x 1,024 in its frame header (FF C0).
    Bytes cutLarge = cut;
    for (size_t i = 0; i + 8 < cutLarge.size(); ++i) {
        if (cutLarge[i] == 0xFF && cutLarge[i + 1] == 0xC0) {
            for (size_t at : {i + 5, i + 7}) {
                cutLarge[at] = u8(kSide >> 8);
                cutLarge[at + 1] = u8(kSide);
            }
        }
    }
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"flat, standard tables", GreyJpeg(kSide, kSide, flat), true},
        {"flat, optimised tables", GreyJpeg(kSide, kSide, flat, Coding::OptimisedBaseline), true},
        {"flat, progressive", GreyJpeg(kSide, kSide, flat, Coding::OptimisedProgressive), true},
        {"flat, arithmetic-coded: more pixels than 1,024 a byte", GreyJpeg(kSide, kSide, flat, Coding::Arithmetic),
         false},
        {"a scan that ends early", cut, false},
        {"a scan that ends early in a large frame", cutLarge, false},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.bytes.size(), 100u) << c.what;
        std::unique_ptr<Image> image(Decode(c.bytes, "jpg"));
        EXPECT_EQ(c.read, image != nullptr) << c.what << ", " << c.bytes.size() << " bytes";
        if (image != nullptr) {
            EXPECT_EQ(Grey(90), image->GetPixelRGBA(kSide - 1, kSide - 1)) << c.what;
        }
    }
    // The greyscale picture with optimised tables is the flattest a Huffman
    // coder writes: within a quarter of the bound.
    const size_t optimised = GreyJpeg(kSide, kSide, flat, Coding::OptimisedBaseline).size();
    EXPECT_LE(size_t(kSide) * kSide / optimised, 256u) << optimised;
    // The whole small picture reads.
    std::unique_ptr<Image> whole(Decode(small, "jpg"));
    ASSERT_NE(nullptr, whole);
}

}  // namespace
