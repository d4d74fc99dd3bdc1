// halctool hash / dat / block / image run as a person would, in a folder of
// files the test writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/DataArchiveWriter.h"
#include "base/files/MemoryFile.h"
#include "base/files/PathUtil.h"
#include "base/image/Image.h"
#include "base/image/ImageReader.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageWriter.h"
#include "base/image/ImageWriterManager.h"
#include "tests/tools/ToolTestSupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

using Result = tooltest::run_result;

Bytes ReadBytes(const fs::path& path) {
    std::string s = tooltest::Slurp(path);
    return Bytes(s.begin(), s.end());
}

class FilesTool : public testing::Test {
protected:
    void SetUp() override {
        dir = tooltest::WorkFolder("halctool-files");
        // Cleared before the test as well as after it, so that files left by an interrupted run
        // cannot be packed or read by mistake.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs halctool with the test folder as the current directory.
    Result Run(const std::string& arguments) { return tooltest::RunHalctool(arguments, dir); }

    // Creates the folders in the name first, and replaces a file that is already there, which lets
    // a loop reuse one name for each of its cases.
    void Write(const std::string& name, const Bytes& bytes) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path dir;
};

// Bytes that hardly compress, the same for the same seed on each run. They come from bits 16 to 23
// of a linear congruential generator, whose low bits repeat after short periods. With seed 1 the
// state becomes 1103527590 and the first byte 198.
Bytes Noise(size_t n, unsigned seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<unsigned char>(seed >> 16);
    }
    return v;
}

// The opposite of Noise: a 27-character line repeated, which compresses well. The index stops at
// 26, the newline, so the literal's terminating zero is not copied.
Bytes Text(size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>("lorem ipsum dolor sit amet\n"[i % 27]);
    return v;
}

TEST_F(FilesTool, HashPrintsThePathHash) {
    EXPECT_EQ("0x0C38B180\n", Run("hash abc").Out);
    EXPECT_EQ("0x0C38B180\n", Run("hash ABC").Out);
    // The quotes pass an empty path as a real argument. Leaving the argument out, as below, is a
    // usage error instead.
    EXPECT_EQ("0x00000000\n", Run("hash ''").Out);
    EXPECT_EQ(2, Run("hash").Status);
}

TEST_F(FilesTool, ArchivesReturnEveryFileByteForByte) {
    // The cases differ in what may go wrong: data that shrinks, data that does not, no data at
    // all, nested folders in mixed case, and a name with a space.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"content/a.txt", Text(5000)},          {"content/Sub/Dir/noise.bin", Noise(200000, 3)},
        {"content/empty.txt", {}},              {"content/Sub/big.txt", Text(400000)},
        {"content/Sub/x y.txt", {'s', 'p'}},
    };
    for (const auto& [name, data] : files) Write(name, data);
    // Both passes write a.dat, so the second also checks that create replaces an existing archive.
    for (const char* option : {" --compress", ""}) {
        ASSERT_EQ(0, Run(std::string("dat create content a.dat") + option).Status);
        for (const auto& [name, data] : files) {
            // Members are named relative to the folder given to create: "content/Sub/x y.txt" on
            // the disc is "Sub/x y.txt" in the archive.
            const std::string member = name.substr(std::strlen("content/"));
            Result r = Run("dat cat a.dat '" + member + "'");
            EXPECT_EQ(0, r.Status) << member << r.Err;
            // Compared inside EXPECT_TRUE so that a failure names the member and does not print up
            // to 400000 bytes.
            EXPECT_TRUE(Bytes(r.Out.begin(), r.Out.end()) == data) << member << option;
        }
        Result missing = Run("dat cat a.dat nothing.txt");
        EXPECT_EQ(1, missing.Status);
        EXPECT_NE(std::string::npos, missing.Err.find("nothing.txt"));
        // A loose file of the same name on the disc is not a member.
        EXPECT_EQ(1, Run("dat cat a.dat content/a.txt").Status);
    }
}

TEST_F(FilesTool, CatFindsAMemberByEveryPathTheArchiveAccepts) {
    const Bytes data = Noise(3000, 7);
    Write("content/Sub/Dir/noise.bin", data);
    Write("content/top.txt", Text(10));
    Write("Sub/Dir/loose.bin", Text(5));  // a disc file beside the archive
    for (const char* option : {"", " --compress"}) {
        ASSERT_EQ(0, Run(std::string("dat create content a.dat") + option).Status);
        // No file exists on the disc at this path, since the original lies under content/. A match
        // can only come from the archive.
        const std::string absolute = dir.string() + "/Sub/Dir/noise.bin";
        // Case, either separator, runs of separators, leading separators,
        // the "[PP]" shortcut and the absolute host path.
        for (const std::string& path :
             {std::string("Sub/Dir/noise.bin"), std::string("SUB/dir/NOISE.BIN"), std::string("Sub\\Dir\\noise.bin"),
              std::string("Sub//Dir///noise.bin"), std::string("/Sub/Dir/noise.bin"), std::string("//Sub/Dir/noise.bin"),
              std::string("\\Sub\\Dir/noise.bin"), std::string("\\\\sub//dir\\noise.bin"),
              std::string("[PP]/Sub/Dir/noise.bin"), absolute}) {
            Result r = Run("dat cat a.dat '" + path + "'");
            EXPECT_EQ(0, r.Status) << path << option << r.Err;
            EXPECT_TRUE(Bytes(r.Out.begin(), r.Out.end()) == data) << path << option;
        }
        // Relies on the uncompressed pass, whose option is the empty string, being one of the two:
        // that pass runs the refusals below.
        if (option[0] != 0) continue;  // the refusals do not depend on compression
        // Only by those: other directories, parts of names, directories,
        // and loose disc files are not members.
        for (const std::string& path : {std::string("Dir/noise.bin"), std::string("Sub/noise.bin"),
                                        std::string("Sub/Dir/noise"), std::string("Sub/Dir"), std::string("Sub/"),
                                        std::string("Sub/Dir/loose.bin"), std::string("content/top.txt"),
                                        std::string("Sub/Dir/noise.bin/"), std::string("")}) {
            // The last path is empty but still counts as an argument, so it fails as an unknown
            // member with status 1, not as a usage error with 2.
            Result r = Run("dat cat a.dat '" + path + "'");
            EXPECT_EQ(1, r.Status) << path << option;
            EXPECT_TRUE(r.Out.empty()) << path << option;
        }
    }
}

TEST_F(FilesTool, ListPrintsEntriesInTableOrder) {
    Write("c/one.txt", Text(100));
    Write("c/d/two.bin", Noise(50, 1));
    ASSERT_EQ(0, Run("dat create c plain.dat").Status);
    Result r = Run("dat list plain.dat");
    ASSERT_EQ(0, r.Status) << r.Err;
    std::istringstream lines(r.Out);
    std::string line;
    std::vector<std::string> seen;
    unsigned previous = 0;
    while (std::getline(lines, line)) {
        unsigned hash = 0, stored = 0, unpacked = 0, flags = 0;
        char path[256] = {};
        // Hash, stored size, unpacked size, flags and path. The path is read up to the first
        // blank, so the names in this test must not contain spaces, and 255 characters leave room
        // for the terminator.
        ASSERT_EQ(5, std::sscanf(line.c_str(), "%8x %u %u %u %255s", &hash, &stored, &unpacked, &flags, path)) << line;
        char expected[300];
        // sscanf forgives extra blanks and trailing text. Printing the fields again and comparing
        // the lines pins the exact format, including the eight hash digits.
        std::snprintf(expected, sizeof expected, "%08x %u %u %u %s", hash, stored, unpacked, flags, path);
        EXPECT_EQ(expected, line);
        EXPECT_EQ(PathUtil::CalcPathHash(path), hash);
        // The table is sorted by rising hash, and equal neighbours are accepted.
        EXPECT_GE(hash, previous);
        previous = hash;
        // Without --compress a member is stored as it is: both sizes agree and no flag is set.
        EXPECT_EQ(stored, unpacked);
        EXPECT_EQ(0u, flags);
        seen.push_back(path);
    }
    // Table order follows the hashes, not the names, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{"d/two.bin", "one.txt"}), seen);

    ASSERT_EQ(0, Run("dat create c packed.dat --compress").Status);
    Result packed = Run("dat list packed.dat");
    // Unpacked size 100 and flags 1 for a compressed member. The stored size before them is left
    // out because it depends on the compressor, and the leading blank keeps a number such as 5100
    // from matching.
    EXPECT_NE(std::string::npos, packed.Out.find(" 100 1 one.txt\n"));
}

TEST_F(FilesTool, CorruptArchivesExitOneWithAMessage) {
    Write("c/one.txt", Text(3000));
    ASSERT_EQ(0, Run("dat create c good.dat --compress").Status);
    const Bytes good = ReadBytes(dir / "good.dat");
    std::vector<Bytes> bad;
    // Two cut files: one keeps just the first 50 bytes, the other loses its last 100.
    bad.push_back(Bytes(good.begin(), good.begin() + 50));
    bad.push_back(Bytes(good.begin(), good.end() - 100));
    for (size_t at : {0, 70, 78, 82, 86, 100, 110, 120}) {
        Bytes b = good;
        // XOR with 0xFF inverts all eight bits, so the byte differs from the good one whatever it
        // held. The 0x33 further down changes its bytes just as surely.
        b[at] ^= 0xFF;
        bad.push_back(b);
    }
    Bytes damaged = good;
    for (size_t i = good.size() - 200; i < good.size() - 100; ++i) damaged[i] ^= 0x33;
    bad.push_back(damaged);
    for (size_t i = 0; i < bad.size(); ++i) {
        Write("bad.dat", bad[i]);
        Result list = Run("dat list bad.dat");
        Result cat = Run("dat cat bad.dat one.txt");
        // Either status is accepted, because the damage may lie where a command does not look.
        // What counts is that it ends normally, and that cat then either reports an error or
        // returns the exact original, never altered data.
        EXPECT_TRUE(list.Status == 0 || list.Status == 1) << i;
        EXPECT_TRUE(cat.Status == 0 || cat.Status == 1) << i;
        if (cat.Status == 1) {
            EXPECT_NE(std::string::npos, cat.Err.find("halctool: ")) << i;
        } else {
            EXPECT_EQ(Text(3000), Bytes(cat.Out.begin(), cat.Out.end())) << i;
        }
    }
    EXPECT_EQ(1, Run("dat list missing.dat").Status);
}

TEST_F(FilesTool, PackedBlocksRoundTrip) {
    Write("in.bin", Text(10000));
    ASSERT_EQ(0, Run("block pack DecompressorZLib in.bin packed.bin").Status);
    // Unpack is given no algorithm name: it has to find it in the packed file, where the test
    // changes it below.
    ASSERT_EQ(0, Run("block unpack packed.bin out.bin").Status);
    EXPECT_EQ(Text(10000), ReadBytes(dir / "out.bin"));
    EXPECT_EQ(1, Run("block pack DecompressorNope in.bin x.bin").Status);
    Bytes packed = ReadBytes(dir / "packed.bin");
    packed[7] = 2;  // an algorithm this program does not have
    Write("bz2.bin", packed);
    EXPECT_EQ(1, Run("block unpack bz2.bin out2.bin").Status);
    Write("junk.bin", Noise(100, 9));
    EXPECT_EQ(1, Run("block unpack junk.bin out3.bin").Status);
    EXPECT_EQ(1, Run("block unpack missing.bin out4.bin").Status);
}

// A small picture in which a swapped row, column or channel shows. The factors keep values within
// a byte: x * 15 reaches 240 and y * 28 reaches 224. Only the 32-bit picture has an alpha other
// than 255, to see that it survives.
std::unique_ptr<Image> Picture(int bits) {
    std::unique_ptr<Image> image(new Image(17, 9, bits));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 17; ++x) {
            if (bits == 8) {
                // Rows are pitch bytes apart, which may be more than the width. The value is a
                // palette index: pixel (2, 3) holds 33, whose colour below is (33, 16, 222).
                image->pixels[y * image->pitch + x] = static_cast<u8>(x * 15 + y);
            } else {
                image->SetPixelRGBA(x, y, ColorRGBA(u8(x * 15), u8(y * 28), u8(100), u8(bits == 32 ? 200 : 255)));
            }
        }
    }
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) image->palette[i] = ColorRGBA(u8(i), u8(i / 2), u8(255 - i), 255);
    }
    return image;
}

// Encodes in memory with the program's own writer. The 1 MiB buffer is ample for 17 x 9 pixels,
// and the file position after writing gives the encoded length. The extension must be one that has
// a writer, as the lookup's result is used directly.
Bytes EncodeImage(Image* image, const char* ext) {
    std::vector<unsigned char> buffer(1 << 20);
    MemoryFile file(buffer.data(), u32(buffer.size()), false);
    EXPECT_TRUE(ImageWriterManager::Instance()->FindWriter(ext)->Write(image, &file));
    return Bytes(buffer.begin(), buffer.begin() + file.Tell());
}

// The caller owns the decoded image and must check it for null before use. The bytes stay alive
// until Read has returned.
std::unique_ptr<Image> DecodeImage(const fs::path& path, const char* ext) {
    Bytes bytes = ReadBytes(path);
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    return std::unique_ptr<Image>(ImageReaderManager::Instance()->FindReader(ext)->Read(&file));
}

// Compares the colours read back, not the storage, so a different depth or palette order alone is
// no difference. The sizes are compared first, which keeps the coordinates valid for both images.
bool SamePixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.GetPixelRGBA(x, y) != b.GetPixelRGBA(x, y)) return false;
        }
    }
    return true;
}

TEST_F(FilesTool, ImageConvertRoundTrips) {
    // Each depth goes through both formats and back, so a loss in either one's reader or writer
    // shows against the original.
    for (int bits : {8, 24, 32}) {
        std::unique_ptr<Image> original = Picture(bits);
        Write("in.png", EncodeImage(original.get(), "png"));
        ASSERT_EQ(0, Run("image convert in.png mid.tga").Status) << bits;
        ASSERT_EQ(0, Run("image convert mid.tga out.png").Status) << bits;
        std::unique_ptr<Image> back = DecodeImage(dir / "out.png", "png");
        ASSERT_TRUE(back) << bits;
        EXPECT_TRUE(SamePixels(*original, *back)) << bits;
    }
    // JPEG is lossy: size and depth survive.
    Write("in.png", EncodeImage(Picture(24).get(), "png"));
    ASSERT_EQ(0, Run("image convert in.png out.jpg").Status);
    ASSERT_EQ(0, Run("image convert out.jpg again.png").Status);
    std::unique_ptr<Image> jpeg = DecodeImage(dir / "again.png", "png");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(17, jpeg->width);
    EXPECT_EQ(24, jpeg->bitsPerPixel);

    // BMP is read only.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    bmp.resize(54, 0);
    // BMP stores blue, green, red, so these bytes are the colour (10, 20, 30). The fourth pads the
    // row to a multiple of four bytes.
    for (unsigned char v : {30, 20, 10, 0}) bmp.push_back(v);
    Write("in.bmp", bmp);
    ASSERT_EQ(0, Run("image convert in.bmp from-bmp.tga").Status);
    std::unique_ptr<Image> fromBmp = DecodeImage(dir / "from-bmp.tga", "tga");
    ASSERT_TRUE(fromBmp);
    EXPECT_EQ(ColorRGBA(10, 20, 30, 255), fromBmp->GetPixelRGBA(0, 0));
    EXPECT_EQ(1, Run("image convert in.png out.bmp").Status);
    EXPECT_EQ(1, Run("image convert missing.png out.tga").Status);
    // The first byte is that of a PNG signature and the second already is not, so the reader has
    // to refuse the content although the extension is right.
    Write("broken.png", Bytes(40, 0x89));
    Result broken = Run("image convert broken.png out.tga");
    EXPECT_EQ(1, broken.Status);
    EXPECT_NE(std::string::npos, broken.Err.find("broken.png"));
}

// Other decoders read a 24-bit file with a colour table of 300 entries: so
// does ours (the table is skipped), and a table that runs past the file is
// still refused.
TEST_F(FilesTool, ImageConvertReadsABmpWithALongColourTable) {
    // The pixel offset is 0x04E6 = 1254, which is 54 header bytes plus 300 table entries of 4
    // bytes.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0xE6, 0x04, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    bmp.resize(54, 0);
    bmp[46] = 0x2C;  // colours used 300 (0x012C)
    bmp[47] = 0x01;
    for (int i = 0; i < 300; ++i) {
        // The filler differs from the pixel: a reader that took the pixel from inside the table
        // would give (204, 221, 238) and not (10, 20, 30).
        for (unsigned char v : {0xEE, 0xDD, 0xCC, 0x00}) bmp.push_back(v);
    }
    for (unsigned char v : {30, 20, 10, 0}) bmp.push_back(v);
    Write("long-table.bmp", bmp);
    ASSERT_EQ(0, Run("image convert long-table.bmp out.tga").Status);
    std::unique_ptr<Image> converted = DecodeImage(dir / "out.tga", "tga");
    ASSERT_TRUE(converted);
    EXPECT_EQ(24, converted->bitsPerPixel);
    EXPECT_EQ(ColorRGBA(10, 20, 30, 255), converted->GetPixelRGBA(0, 0));

    // Leaves 1250 bytes: the last table entry and the pixel are gone, while the header still
    // promises 300 colours and pixels at 1254.
    bmp.resize(54 + 299 * 4);
    Write("cut-table.bmp", bmp);
    EXPECT_EQ(1, Run("image convert cut-table.bmp cut.tga").Status);
}

}  // namespace
