#include "tools/demopicgen/DemoPictures.h"

#include "base/image/Image.h"
#include "base/math/ColorRGBA.h"

namespace demopictures {

namespace {

constexpr int kSide = 64;

ColorRGBA Opaque(Rgb c) { return ColorRGBA(u8(c.r), u8(c.g), u8(c.b), 255); }
Rgb Darker(Rgb c) { return Rgb{c.r * 3 / 5, c.g * 3 / 5, c.b * 3 / 5}; }

std::unique_ptr<Image> Checker() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            image->SetPixelRGBA(x, y, ((x / 8) + (y / 8)) % 2 == 0 ? Opaque(kCheckerA) : Opaque(kCheckerB));
        }
    }
    return image;
}

// A frame of darker wood around a flat board face: most of the face keeps
// the board colour itself, which the frame probes look for.
std::unique_ptr<Image> Crate(Rgb board) {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    const ColorRGBA frame = Opaque(Darker(board)), face = Opaque(board);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool edge = x < 4 || y < 4 || x >= kSide - 4 || y >= kSide - 4;
            image->SetPixelRGBA(x, y, edge ? frame : face);
        }
    }
    return image;
}

std::unique_ptr<Image> Arm() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) image->SetPixelRGBA(x, y, (x / 4) % 4 == 0 ? Opaque(kArmBand) : Opaque(kArmSkin));
    }
    return image;
}

}  // namespace

std::unique_ptr<Image> Make(const std::string& kind) {
    if (kind == "checker") return Checker();
    if (kind == "crate-archive") return Crate(kCrateArchive);
    if (kind == "crate-loose") return Crate(kCrateLoose);
    if (kind == "arm") return Arm();
    return nullptr;
}

}  // namespace demopictures
