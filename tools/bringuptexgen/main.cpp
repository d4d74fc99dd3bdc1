// bringuptexgen OUT: writes the bring-up scene's floor and cube picture as an
// engine texture file (.q5, RGBA8, with levels). Run by the build, which puts
// it on the build's disc; tests/tools/DumpFramesTest looks for its colours.
#include <cstdio>

#include "base/image/Image.h"
#include "engine/textures/TextureQ5Writer.h"

namespace {

constexpr int kSide = 32;
constexpr int kSquare = 8;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bringuptexgen OUT\n");
        return 1;
    }
    // Squares of coral and teal: colours that neither the scene's vertex
    // colours nor the missing texture's magenta give.
    Image image(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool coral = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            image.SetPixelRGBA(x, y, coral ? ColorRGBA(230, 90, 40, 255) : ColorRGBA(30, 160, 150, 255));
        }
    }
    const std::vector<u8> bytes = TextureQ5Writer::Write(image, TEXTURE_FORMAT_RGBA8, true, 0);
    if (bytes.empty()) {
        std::fprintf(stderr, "bringuptexgen: the picture cannot be encoded\n");
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "bringuptexgen: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "bringuptexgen: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
