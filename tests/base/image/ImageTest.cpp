// Images: pixel layouts, the mip filter, reader/writer round trips and
// malformed files.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/String.h"
#include "base/files/MemoryFile.h"
#include "base/image/BmpReader.h"
#include "base/image/Image.h"
#include "base/image/ImageReader.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageUtil.h"
#include "base/image/ImageWriter.h"
#include "base/image/ImageWriterManager.h"
#include "base/image/TgaReader.h"
#include "tests/base/files/FilesTestSupport.h"
#include "tests/base/image/ImageTestSupport.h"

namespace {

using files_test::Bytes;
using image_test::Bmp;
using image_test::Decode;

// Encodes with the registered writer for ext into memory.
Bytes Encode(Image* image, const char* ext) {
    // The lookup failure is recorded as a test failure and an empty vector is returned, so callers
    // that only compare or decode bytes carry on without a null writer.
    ImageWriter* writer = ImageWriterManager::Instance()->FindWriter(ext);
    EXPECT_NE(nullptr, writer) << ext;
    if (writer == nullptr) return {};
    // Room for twice the size of 32-bit pixels plus 64 KB for headers, tables and palettes: a 13 x
    // 7 image gets 728 + 65,536 bytes. The size_t cast comes first so that the product is not
    // computed in int.
    std::vector<unsigned char> buffer(size_t(image->width) * image->height * 8 + 65536);
    MemoryFile file(buffer.data(), u32(buffer.size()), false);
    EXPECT_TRUE(writer->Write(image, &file)) << ext;
    // The file position after writing decides the length, so a writer has to leave it at the end
    // of its output.
    return Bytes(buffer.begin(), buffer.begin() + file.Tell());
}

// Makes a picture whose neighbouring pixels differ, so swapped channels, rows or columns show up
// in a comparison. At 8 bits pixel (2, 1) holds index 2 * 7 + 13 = 27; at 32 bits it is (18, 5, 3,
// 253). At depths other than 32 alpha stays 255.
std::unique_ptr<Image> Gradient(int w, int h, int bits) {
    std::unique_ptr<Image> image(new Image(w, h, bits));
    // SetPixel can OR into what is already there, so the pixels start at zero. It also gives any
    // unused bytes of a row a fixed value.
    std::memset(image->pixels, 0, size_t(image->pitch) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                image->SetPixel(x, y, unsigned((x * 7 + y * 13) & 0xFF));
            } else {
                image->SetPixelRGBA(x, y, ColorRGBA(u8(x * 9), u8(y * 5), u8(x + y), u8(bits == 32 ? 255 - x : 255)));
            }
        }
    }
    // Each channel runs differently, and the blue one wraps: entry 27 is (27, 228, 81) and entry
    // 86 has blue 258 - 256 = 2. A writer or reader that swaps palette channels therefore changes
    // colours.
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) image->palette[i] = ColorRGBA(u8(i), u8(255 - i), u8(i * 3), 255);
    }
    return image;
}

// Compares colours and not raw bytes, so images of different depths can be equal, such as a 16-bit
// source and its 32-bit copy. The size check comes first because the loops index both images with
// a's bounds.
bool SamePixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.GetPixelRGBA(x, y) != b.GetPixelRGBA(x, y)) return false;
        }
    }
    return true;
}

// Pins down the raw bytes behind SetPixel and SetPixelRGBA at each depth, since readers, writers
// and filters that touch pixels directly depend on them.
TEST(ImageTest, PixelLayoutsByDepth) {
    Image one(10, 1, 1);
    // 10 pixels of one bit round up to 2 bytes.
    EXPECT_EQ(2, one.pitch);
    std::memset(one.pixels, 0, 2);
    one.SetPixel(0, 0, 1);
    one.SetPixel(9, 0, 1);
    // The leftmost pixel sits in the highest bit: x = 0 is bit 7 of byte 0, and x = 9 is bit 6 of
    // byte 1.
    EXPECT_EQ(0x80, one.pixels[0]);
    EXPECT_EQ(0x40, one.pixels[1]);
    EXPECT_EQ(ColorRGBA(0, 0, 0, 255), one.GetPixelRGBA(9, 0));
    // On an indexed image the colour goes into the palette, here entry 1, which pixel 9 uses.
    // Pixel 0 has the same index and so changes colour with it.
    one.SetPixelRGBA(9, 0, ColorRGBA::RED);
    EXPECT_EQ(ColorRGBA::RED, one.palette[1]);

    Image four(3, 1, 4);
    EXPECT_EQ(2, four.pitch);
    std::memset(four.pixels, 0, 2);
    // The left pixel of a pair takes the high four bits, giving 0xA5 for 0xA and 0x5. Writing 0x2
    // over 0x5 then reads 0x5 | 0x2 = 0x7, so a nibble must be zero before it is set.
    four.SetPixel(0, 0, 0xA);
    four.SetPixel(1, 0, 0x5);
    EXPECT_EQ(0xA5, four.pixels[0]);
    four.SetPixel(1, 0, 0x2);  // ORed in, not replaced
    EXPECT_EQ(0x7u, four.GetPixel(1, 0));

    Image sixteen(1, 1, 16);
    // Five bits each for red, green and blue, then one for alpha. 255, 8 and 16 lose their low
    // three bits and become 31, 1 and 2, so the bits are 11111 00001 00010 1, or 0xF845. Reading
    // back multiplies by 8, hence red 248.
    sixteen.SetPixelRGBA(0, 0, ColorRGBA(255, 8, 16, 255));
    EXPECT_EQ(ColorRGBA(248, 8, 16, 255), sixteen.GetPixelRGBA(0, 0));
    EXPECT_EQ(0xF8, sixteen.pixels[0]);  // high byte first
    EXPECT_EQ(0x45, sixteen.pixels[1]);
    // Alpha 254 already clears the single alpha bit; it is not rounded up to opaque.
    sixteen.SetPixelRGBA(0, 0, ColorRGBA(0, 0, 0, 254));
    EXPECT_EQ(0u, sixteen.GetPixelRGBA(0, 0).value & 0xFF);

    Image rgb(1, 1, 24);
    // Raw pixel values carry red in the lowest byte, while ColorRGBA::value has red in the highest
    // and alpha in the lowest. Mixing the two up reverses the channels.
    rgb.SetPixel(0, 0, 0x030201);
    EXPECT_EQ(ColorRGBA(1, 2, 3, 255), rgb.GetPixelRGBA(0, 0));
    Image rgba(1, 1, 32);
    rgba.SetPixelRGBA(0, 0, ColorRGBA(1, 2, 3, 4));
    EXPECT_EQ(0x04030201u, rgba.GetPixel(0, 0));

    // An unsupported depth does not throw: it leaves an image with no pixels and a pitch of 0,
    // which callers can test for.
    Image bad(4, 4, 12);
    EXPECT_EQ(0, bad.pitch);
    EXPECT_EQ(nullptr, bad.pixels);
}

// Checks the halving filter on exact values, on the choice of source pixels and on odd sizes.
TEST(ImageTest, BoxFilterAveragesFourPixels) {
    Image src(2, 2, 32);
    // The mean is cut, not rounded: (1 + 2 + 3 + 4) / 4 = 2 in every channel.
    const u8 values[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) std::memset(src.pixels + 4 * i, values[i], 4);
    Image dst(1, 1, 32);
    ImageUtil::CreateBoxFilteredMipMap(&src, &dst);
    EXPECT_EQ(0x02020202u, dst.GetPixel(0, 0));

    std::unique_ptr<Image> rgb = Gradient(4, 4, 24);
    Image half(2, 2, 24);
    ImageUtil::CreateBoxFilteredMipMap(rgb.get(), &half);
    // Target pixel (1, 1) covers source columns and rows 2 and 3. Their reds are 18, 27, 27 and
    // 18, so the result is 90 / 4 = 22.
    const u32 a = rgb->GetPixelRGBA(2, 2).value, b = rgb->GetPixelRGBA(3, 2).value;
    const u32 c = rgb->GetPixelRGBA(3, 3).value, d = rgb->GetPixelRGBA(2, 3).value;
    const u32 red = (((a >> 24) + (b >> 24) + (c >> 24) + (d >> 24)) / 4);
    EXPECT_EQ(red, half.GetPixelRGBA(1, 1).value >> 24);

    // Odd sizes: the last row and column repeat instead of reading past the image.
    Image odd(3, 3, 32);
    std::memset(odd.pixels, 9, size_t(odd.pitch) * 3);
    // A 3-pixel side is halved upwards to 2, so target (1, 1) would want source column and row 3,
    // which do not exist. With every byte at 9, any value other than 9 must have come from
    // elsewhere.
    Image mip(2, 2, 32);
    ImageUtil::CreateBoxFilteredMipMap(&odd, &mip);
    EXPECT_EQ(0x09090909u, mip.GetPixel(1, 1));
}

// Encodes, decodes and compares colours for each lossless format and depth. The odd size 13 x 7
// makes a wrong pitch or row order visible.
TEST(ImageTest, EveryWriterRoundTripsThroughItsReader) {
    struct Case {
        const char* ext;
        int bits;
        // Depth expected after reading. It differs from the written one only for the 16-bit PNG,
        // which comes back with 32 bits.
        int readBits;
    } cases[] = {{"tga", 8, 8}, {"tga", 24, 24}, {"tga", 32, 32}, {"png", 8, 8},
                 {"png", 24, 24}, {"png", 32, 32}, {"png", 16, 32}};
    for (const Case& c : cases) {
        std::unique_ptr<Image> image = Gradient(13, 7, c.bits);
        Bytes bytes = Encode(image.get(), c.ext);
        std::unique_ptr<Image> back(Decode(bytes, c.ext));
        // Stops the test here on a refused file, because the next lines dereference the result.
        ASSERT_NE(nullptr, back) << c.ext << c.bits;
        EXPECT_EQ(c.readBits, back->bitsPerPixel) << c.ext << c.bits;
        EXPECT_TRUE(SamePixels(*image, *back)) << c.ext << c.bits;
    }
    // The 8-bit file is an 18-byte header, 256 palette entries of 3 bytes and one index byte per
    // pixel: 18 + 768 + 91 = 877 bytes, with no row padding and nothing after the pixels.
    EXPECT_EQ(18u + 768u + 13u * 7u, Encode(Gradient(13, 7, 8).get(), "tga").size());
    // The null file shows that the depth has to be rejected before the file is used.
    EXPECT_FALSE(ImageWriterManager::Instance()->FindWriter("tga")->Write(Gradient(4, 4, 16).get(), nullptr));
}

// JPEG is lossy, so this compares one pixel of a flat picture within a tolerance and checks the
// size exactly. It also covers the writer's two parameters.
TEST(ImageTest, JpegRoundTripKeepsSizeAndApproximateColours) {
    std::unique_ptr<Image> image(new Image(32, 16, 24));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) image->SetPixelRGBA(x, y, ColorRGBA(200, 100, 50, 255));
    }
    ImageWriter* writer = ImageWriterManager::Instance()->FindWriter("jpg");
    // Parameters stay on the registered writer, which Encode looks up again by extension. Each is
    // removed straight after use, or later encodes, in other tests too, would inherit it.
    writer->SetParameter("comment", String("made by the test"));
    Bytes bytes = Encode(image.get(), "jpg");
    writer->RemoveParameter("comment");
    const std::string text(bytes.begin(), bytes.end());
    // 16 characters and the terminating zero make 17. The explicit length keeps the zero in the
    // search string, so the comment must be stored with its terminator.
    EXPECT_NE(std::string::npos, text.find(std::string("made by the test\0", 17)));
    std::unique_ptr<Image> back(Decode(bytes, "jpg"));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(24, back->bitsPerPixel);
    EXPECT_EQ(32, back->width);
    EXPECT_EQ(16, back->height);
    const u32 c = back->GetPixelRGBA(5, 5).value;
    EXPECT_NEAR(200, int(c >> 24), 4);
    EXPECT_NEAR(100, int((c >> 16) & 0xFF), 4);
    EXPECT_NEAR(50, int((c >> 8) & 0xFF), 4);

    // The same picture is encoded at quality 10 and then at the default. The parameter has to be
    // gone before the second call, or both sizes would be equal.
    writer->SetParameter("quality", 10);
    Bytes small = Encode(Gradient(64, 64, 32).get(), "jpg");
    writer->RemoveParameter("quality");
    Bytes big = Encode(Gradient(64, 64, 32).get(), "jpg");
    EXPECT_LT(small.size(), big.size());
}

TEST(ImageTest, BmpRowsComeBottomFirstWithPadding) {
    // 3 x 2, 24 bits: 9 bytes and 3 padding bytes a row.
    Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    std::unique_ptr<Image> image(Decode(Bmp(3, 2, 24, {}, rows), "bmp"));
    ASSERT_NE(nullptr, image);
    // Colours are stored blue, green, red, so the bytes 10, 11, 12 at the start of the second file
    // row read as (12, 11, 10).
    EXPECT_EQ(ColorRGBA(12, 11, 10, 255), image->GetPixelRGBA(0, 0));  // top row from the last file row
    EXPECT_EQ(ColorRGBA(9, 8, 7, 255), image->GetPixelRGBA(2, 1));

    // 1 bit, width 10: 2 bytes and 2 padding bytes a row.
    Bytes table = {0, 0, 0, 0, 255, 255, 255, 0};
    // The first file row is the bottom one, y = 1. Its bytes 0x80 and 0x40 set pixels 0 and 9,
    // which pick the white second table entry; the row of zeros above picks black.
    std::unique_ptr<Image> mono(Decode(Bmp(10, 2, 1, table, {0x80, 0x40, 0, 0, 0x00, 0x00, 0, 0}), "bmp"));
    ASSERT_NE(nullptr, mono);
    EXPECT_EQ(ColorRGBA::WHITE, mono->GetPixelRGBA(0, 1));
    EXPECT_EQ(ColorRGBA::WHITE, mono->GetPixelRGBA(9, 1));
    EXPECT_EQ(ColorRGBA::BLACK, mono->GetPixelRGBA(0, 0));

    // Negative height: top row first.
    std::unique_ptr<Image> top(Decode(Bmp(3, -2, 24, {}, rows), "bmp"));
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(ColorRGBA(3, 2, 1, 255), top->GetPixelRGBA(0, 0));
}

// Builds small TGA files by hand to cover row order, 16-bit colour and run-length packets.
TEST(ImageTest, TgaOrientationRunLengthAndSixteenBits) {
    // Only the low bytes of width and height are filled in, so sides must stay below 256. Type 2
    // is plain true colour and type 10 its run-length form.
    auto header = [](u8 type, int w, int h, u8 bits, u8 descriptor) {
        Bytes b(18, 0);
        b[2] = type;
        b[12] = u8(w);
        b[14] = u8(h);
        b[16] = bits;
        b[17] = descriptor;
        return b;
    };
    Bytes bottomUp = header(2, 1, 2, 24, 0x00);
    for (u8 v : {1, 2, 3, 4, 5, 6}) bottomUp.push_back(v);
    std::unique_ptr<Image> flipped(Decode(bottomUp, "tga"));
    ASSERT_NE(nullptr, flipped);
    EXPECT_EQ(ColorRGBA(6, 5, 4, 255), flipped->GetPixelRGBA(0, 0));
    Bytes topDown = bottomUp;
    // Bit 5 of the descriptor says that the first row in the file is the top one. The same six
    // bytes now give (3, 2, 1) at the top instead of (6, 5, 4).
    topDown[17] = 0x20;
    std::unique_ptr<Image> straight(Decode(topDown, "tga"));
    EXPECT_EQ(ColorRGBA(3, 2, 1, 255), straight->GetPixelRGBA(0, 0));

    Bytes white = header(2, 1, 1, 16, 0x20);
    // Low byte first this is 0x7FFF: all three 5-bit channels are 31, which reads as 31 * 8 = 248.
    // The top bit is clear, yet the pixel is expected to be opaque.
    white.push_back(0xFF);
    white.push_back(0x7F);
    std::unique_ptr<Image> w16(Decode(white, "tga"));
    ASSERT_NE(nullptr, w16);
    EXPECT_EQ(ColorRGBA(248, 248, 248, 255), w16->GetPixelRGBA(0, 0));

    Bytes rle = header(10, 4, 1, 24, 0x20);
    // 0x82 repeats the next pixel 0x02 + 1 = 3 times; 0x00 is a raw packet of one pixel. Together
    // they fill the row of 4, with x = 2 the last of the run and x = 3 the raw pixel.
    for (u8 v : {0x82, 1, 2, 3, 0x00, 9, 9, 9}) rle.push_back(v);
    std::unique_ptr<Image> run(Decode(rle, "tga"));
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(ColorRGBA(3, 2, 1, 255), run->GetPixelRGBA(2, 0));
    EXPECT_EQ(ColorRGBA(9, 9, 9, 255), run->GetPixelRGBA(3, 0));
}

// Each case starts from a valid file and breaks one thing, so a refusal can be traced to that
// thing. A reader has to answer with null, not with a partly filled image.
TEST(ImageTest, MalformedImagesAreRefused) {
    std::unique_ptr<Image> sample = Gradient(16, 16, 24);
    const Bytes png = Encode(sample.get(), "png");
    const Bytes jpg = Encode(sample.get(), "jpg");
    const Bytes tga = Encode(sample.get(), "tga");
    const Bytes bmp = Bmp(2, 2, 24, {}, Bytes(16, 7));
    // The length is clamped to the source, so a file shorter than n is returned whole.
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(std::min(n, b.size()))); };
    // Takes the bytes by value, so the samples stay intact and calls can be nested to change two
    // bytes, as for the zero width at offsets 12 and 13.
    auto with = [](Bytes b, size_t at, u8 v) { b[at] = v; return b; };
    // Some offsets are worth knowing: PNG byte 20 is the top byte of the height, TGA byte 2 the
    // type and byte 16 the depth. BMP byte 47 is the second byte of the colours-used field, so
    // 0x10 there asks for 4,096 entries where 8 bits can address 256. In the large TGA cases 0x00,
    // 0x10 is 4,096, and the packet 0xFF yields just 128 of 16,777,216 pixels.
    struct Case {
        const char* what;
        const char* ext;
        Bytes bytes;
    } cases[] = {
        {"empty png", "png", {}},
        {"png signature only", "png", cut(png, 8)},
        {"truncated png", "png", cut(png, png.size() / 2)},
        {"png with damaged header", "png", with(png, 20, 0xFF)},
        {"empty jpeg", "jpg", {}},
        {"truncated jpeg", "jpg", cut(jpg, jpg.size() / 2)},
        {"jpeg header only", "jpg", cut(jpg, 20)},
        {"not a jpeg", "jpg", Bytes(100, 0x11)},
        {"truncated tga", "tga", cut(tga, 100)},
        {"tga header only", "tga", cut(tga, 18)},
        {"tga zero width", "tga", with(with(tga, 12, 0), 13, 0)},
        {"tga type 3", "tga", with(tga, 2, 3)},
        {"tga 8 bits true colour", "tga", with(tga, 16, 8)},
        {"tga run-length cut short", "tga", with(cut(tga, 30), 2, 10)},
        {"truncated bmp", "bmp", cut(bmp, 60)},
        {"bmp compressed", "bmp", Bmp(2, 2, 24, {}, Bytes(16, 7), 1)},
        {"bmp 16 bits", "bmp", Bmp(2, 2, 16, {}, Bytes(16, 7))},
        {"bmp zero width", "bmp", Bmp(0, 2, 24, {}, Bytes(16, 7))},
        {"bmp huge", "bmp", Bmp(100000, 100000, 32, {}, Bytes(16, 7))},
        {"bmp colour table too long", "bmp", with(Bmp(2, 2, 8, {}, Bytes(16, 7)), 47, 0x10)},
        {"bmp wrong magic", "bmp", with(bmp, 0, 'X')},
        // Headers that ask for more pixels than the file's bytes can hold.
        {"tga 4096 x 4096 x 32 in 18 bytes", "tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 32, 0x20}},
        {"tga run-length 4096 x 4096 x 32 in one packet", "tga",
         {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 32, 0x20, 0xFF, 1, 2, 3, 4}},
        {"tga colour-mapped 4096 x 4096 without indices", "tga",
         {0, 1, 1, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 8, 0x20}},
        {"bmp 4096 x 4096 x 32 without rows", "bmp", Bmp(4096, 4096, 32, {}, {})},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Image> image(Decode(c.bytes, c.ext));
        EXPECT_EQ(nullptr, image) << c.what;
    }
}

// Pictures sized by a file: pixels the heap cannot hold give no image.
TEST(ImageTest, TryCreateGivesNullWhenThePixelsCannotBeHeld) {
    // 16384 * 16384 * 4 is 2^30, which still fits in 32 bits, so the refusal does not depend on
    // the size wrapping around.
    EXPECT_EQ(nullptr, Image::TryCreate(16384, 16384, 32));  // 1 GB
    std::unique_ptr<Image> small(Image::TryCreate(3, 2, 8));
    ASSERT_NE(nullptr, small);
    // Three 8-bit pixels take 3 bytes, so rows are not padded to 4.
    EXPECT_EQ(3, small->pitch);
    ASSERT_NE(nullptr, small->palette);
    EXPECT_EQ(ColorRGBA(0, 0, 0, 255), small->palette[255]);
    // The last pixel: offset 1 * 3 + 2 = 5 of 6 bytes.
    small->SetPixel(2, 1, 7);
    EXPECT_EQ(7u, small->GetPixel(2, 1));
}

// A depth the writer has no form for, and files that take fewer bytes than
// written: every writer reports failure.
TEST(ImageTest, WritersReportUnsupportedDepthsAndShortWrites) {
    // The JPEG goes out in buffers of 1,024 bytes and a last, partial one.
    const u32 jpegSize = u32(Encode(Gradient(64, 48, 24).get(), "jpg").size());
    ASSERT_GT(jpegSize, 1024u);
    ASSERT_GE(jpegSize % 1024, 2u);
    // Room for all full buffers and one byte more. For a size of 2,500 that is 2,049: two buffers
    // fit, but the remaining 452 bytes do not. The check above for a remainder of at least 2
    // guarantees that one byte is never enough.
    const u32 allButThePartialBuffer = jpegSize / 1024 * 1024 + 1;
    struct Case {
        const char* ext;
        int bits;
        u32 room;
    } cases[] = {
        {"tga", 16, 4096},  // unsupported depth: nothing is written
        {"tga", 24, 30},    // the first row does not fit
        {"png", 24, 40},    // the header chunk does not fit
        {"jpg", 24, 100},   // the first full buffer does not fit
        {"jpg", 24, allButThePartialBuffer},  // the last, partial buffer does not fit
    };
    for (const Case& c : cases) {
        std::unique_ptr<Image> image = Gradient(64, 48, c.bits);
        std::vector<unsigned char> buffer(c.room);
        MemoryFile file(buffer.data(), c.room, false);
        EXPECT_FALSE(ImageWriterManager::Instance()->FindWriter(c.ext)->Write(image.get(), &file))
            << c.ext << " " << c.bits << " " << c.room;
        // Only the unsupported depth promises an untouched file; a short write may leave some
        // bytes behind.
        if (c.bits == 16) {
            EXPECT_EQ(0u, file.Tell());
        }
    }
}

// Damages valid files 80 times per source and decodes them. Refusing and accepting are both fine,
// but an accepted image must have a positive size. Decode hands the reader a heap copy of exactly
// the file's length, so a memory checker can notice a read past its end.
TEST(ImageTest, RandomlyDamagedImagesNeverReadOutOfBounds) {
    std::unique_ptr<Image> sample = Gradient(24, 20, 32);
    struct Source {
        const char* ext;
        Bytes bytes;
    } sources[] = {{"png", Encode(sample.get(), "png")},
                   {"jpg", Encode(sample.get(), "jpg")},
                   {"tga", Encode(sample.get(), "tga")},
                   {"tga", Encode(Gradient(24, 20, 8).get(), "tga")},
                   {"bmp", Bmp(5, 3, 8, Bytes(1024, 3), Bytes(24, 1))}};
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated. The
    // product wraps at 32 bits by design, and the shift drops the low bits, which repeat soonest
    // in such a generator.
    u32 x = 99;
    auto next = [&] {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    for (const Source& source : sources) {
        for (int round = 0; round < 80; ++round) {
            Bytes bad = source.bytes;
            for (int f = 0; f < 3; ++f) {
                // About half of the changes land in the first 64 bytes, where headers are; the
                // rest may fall anywhere.
                const size_t limit = (next() % 2) ? bad.size() : std::min<size_t>(bad.size(), 64);
                // The mask is 1 to 255, never 0, so each step really changes its byte.
                bad[next() % limit] ^= u8(1 + next() % 255);
            }
            // About one file in three is also cut, to between 0 and size - 1 bytes.
            if (next() % 3 == 0) bad.resize(next() % bad.size());
            std::unique_ptr<Image> image(Decode(bad, source.ext));
            if (image) {
                EXPECT_GT(image->width, 0);
                EXPECT_GT(image->height, 0);
            }
        }
    }
}

class ImageFileTest : public files_test::DiscFixture {};

// The upper-case extension must still find the PNG reader. An extension without a reader and a
// missing file both give null.
TEST_F(ImageFileTest, ReadImageChoosesTheReaderByExtension) {
    WriteFile("pics/a.PNG", Encode(Gradient(5, 5, 32).get(), "png"));
    WriteFile("pics/a.gif", {1, 2, 3});
    std::unique_ptr<Image> image(ImageReaderManager::Instance()->ReadImage("/pics/a.PNG"));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(32, image->bitsPerPixel);
    EXPECT_EQ(nullptr, ImageReaderManager::Instance()->ReadImage("/pics/a.gif"));
    EXPECT_EQ(nullptr, ImageReaderManager::Instance()->ReadImage("/pics/missing.png"));
}

}  // namespace
