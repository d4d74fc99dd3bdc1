// demopicgen KIND OUT.png|OUT.tga: writes one of the demo disc's pictures
// (see DemoPictures.h) in the format of the output's extension. Run by the
// build, one output per rule.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "base/image/TgaWriter.h"
#include "tools/demopicgen/DemoPictures.h"

// Exit code 2 means a wrong argument count or an unknown picture, 1 a failed encode or write. The
// picture is encoded in memory before the output is opened, so a failed encode leaves an existing
// output untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demopicgen KIND OUT.png|OUT.tga\n");
        return 2;
    }
    std::unique_ptr<Image> image = demopictures::Make(argv[1]);
    if (!image) {
        std::fprintf(stderr, "demopicgen: unknown picture '%s'\n", argv[1]);
        return 2;
    }
    // Room for 8 bytes a pixel plus 4096 for the format's own data: a 16 x 16 picture gets 2048 +
    // 4096 = 6144 bytes.
    std::vector<unsigned char> buffer(size_t(image->width) * size_t(image->height) * 8 + 4096);
    MemoryFile memory(buffer.data(), u32(buffer.size()), false);
    const std::string out = argv[2];
    // The match is case-sensitive, and every other ending, ".TGA" included, gives a PNG.
    const bool tga = out.size() >= 4 && out.compare(out.size() - 4, 4, ".tga") == 0;
    PngWriter png;
    TgaWriter targa;
    ImageWriter& writer = tga ? static_cast<ImageWriter&>(targa) : static_cast<ImageWriter&>(png);
    if (!writer.Write(image.get(), &memory)) {
        std::fprintf(stderr, "demopicgen: cannot encode '%s'\n", argv[1]);
        return 1;
    }
    const size_t size = memory.Tell();
    FILE* f = std::fopen(argv[2], "wb");
    const bool ok = f != nullptr && std::fwrite(buffer.data(), 1, size, f) == size;
    // fclose can report a write error that fwrite did not see, so both results count.
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "demopicgen: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
