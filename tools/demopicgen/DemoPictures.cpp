#include "tools/demopicgen/DemoPictures.h"

#include <cctype>
#include <cmath>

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

// Digits 0-9 as 3 x 5 bitmaps, one row of three bits per entry (top first).
constexpr u8 kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void FillDisc(Image& image, float cx, float cy, float radius, ColorRGBA colour) {
    for (int y = int(cy - radius); y <= int(cy + radius) + 1; ++y) {
        for (int x = int(cx - radius); x <= int(cx + radius) + 1; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) image.SetPixelRGBA(x, y, colour);
        }
    }
}

// The number's digits, 6-pixel blocks, centred on (cx, cy).
void DrawNumber(Image& image, int number, int cx, int cy, ColorRGBA colour) {
    constexpr int block = 6;
    const int digits = number >= 10 ? 2 : 1;
    const int width = digits * 3 * block + (digits - 1) * block;
    int left = cx - width / 2;
    const int top = cy - 5 * block / 2;
    for (int d = 0; d < digits; ++d) {
        const int digit = digits == 2 && d == 0 ? number / 10 : number % 10;
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if ((kDigits[digit][row] >> (2 - col) & 1) == 0) continue;
                for (int y = 0; y < block; ++y) {
                    for (int x = 0; x < block; ++x) {
                        image.SetPixelRGBA(left + col * block + x, top + row * block + y, colour);
                    }
                }
            }
        }
        left += 4 * block;
    }
}

std::unique_ptr<Image> LoadingSheet() {
    constexpr int frames = 11;
    auto image = std::make_unique<Image>(4 * kLoadingCell, 3 * kLoadingCell, 32);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) image->SetPixelRGBA(x, y, ColorRGBA(0, 0, 0, 0));
    }
    for (int n = 0; n < frames; ++n) {
        const float cx = float((n % 4) * kLoadingCell) + kLoadingCell * 0.5f;
        const float cy = float((n / 4) * kLoadingCell) + kLoadingCell * 0.5f;
        for (int dot = 0; dot < frames; ++dot) {
            const float angle = 6.2831853f * float(dot) / float(frames);
            FillDisc(*image, cx + 48.0f * std::sin(angle), cy - 48.0f * std::cos(angle), 7.0f,
                     Opaque(dot == n ? kLoadingLit : kLoadingDim));
        }
        DrawNumber(*image, n, int(cx), int(cy), Opaque(kLoadingLit));
    }
    return image;
}

// The arrow: a head (the triangle (0,0), (0,26), (13,13)) and a tail (a bar
// of half-width 2.5 from (7,15) to (15,29)); texels of the shape next to one
// outside it form the edge.
bool InCursor(int x, int y) {
    if (x < 0 || y < 0 || x >= kCursorSide || y >= kCursorSide) return false;
    if (y >= x && x + y <= 26) return true;
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float ax = 7.0f, ay = 15.0f, dx = 8.0f, dy = 14.0f;
    float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return ex * ex + ey * ey <= 2.5f * 2.5f;
}

std::unique_ptr<Image> Cursor() {
    auto image = std::make_unique<Image>(kCursorSide, kCursorSide, 32);
    for (int y = 0; y < kCursorSide; ++y) {
        for (int x = 0; x < kCursorSide; ++x) {
            ColorRGBA c(0, 0, 0, 0);
            if (InCursor(x, y)) {
                const bool edge = !InCursor(x - 1, y) || !InCursor(x + 1, y) || !InCursor(x, y - 1) ||
                                  !InCursor(x, y + 1);
                c = Opaque(edge ? kCursorEdge : kCursorFace);
            }
            image->SetPixelRGBA(x, y, c);
        }
    }
    return image;
}

// A save banner (192 x 64) or icon (48 x 48) for one region and language:
// its own colour from the row's name, diagonal stripes, a frame.
std::unique_ptr<Image> SavePicture(const std::string& row, int width, int height) {
    unsigned hash = 2166136261u;
    for (char c : row) hash = (hash ^ u8(c)) * 16777619u;
    const Rgb base{int(60 + hash % 160), int(60 + (hash >> 8) % 160), int(60 + (hash >> 16) % 160)};
    auto image = std::make_unique<Image>(width, height, 32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const bool stripe = ((x + y) / 8) % 2 == 0;
            image->SetPixelRGBA(x, y, Opaque(frame ? kLoadingLit : stripe ? base : Darker(base)));
        }
    }
    return image;
}

bool IsSaveRow(const std::string& row) {
    for (const char* known : kSaveRows) {
        if (row == known) return true;
    }
    return false;
}

// A level surface: its colour with a faint darker grid; the cut-outs keep
// only a rounded shape (alpha 0 outside it).
std::unique_ptr<Image> LevelSurfacePicture(const LevelSurface& surface) {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    const std::string name = surface.name;
    const bool cutOut = name == "cloud" || name == "leaves" || name == "grass";
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool grid = x % 16 == 0 || y % 16 == 0;
            ColorRGBA c = Opaque(grid ? Darker(surface.colour) : surface.colour);
            if (name == "flag" && y >= kSide / 2) c = Opaque(kLoadingLit);
            if (cutOut) {
                const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
                const bool inside = name == "grass" ? (x / 8) % 2 == 0 && y > (x % 8) * 4 : dx * dx + dy * dy < 900.0f;
                c = inside ? Opaque(surface.colour) : ColorRGBA(0, 0, 0, 0);
            }
            image->SetPixelRGBA(x, y, c);
        }
    }
    return image;
}

// Ripples as normals in the usual encoding (x, y, z from 0 to 255, z up).
std::unique_ptr<Image> LevelNormal() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float nx = 0.3f * std::sin(float(x) * 0.3927f), ny = 0.3f * std::cos(float(y) * 0.3927f);
            const float nz = std::sqrt(std::fmax(0.0f, 1.0f - nx * nx - ny * ny));
            image->SetPixelRGBA(x, y, ColorRGBA(u8(127.5f + 127.5f * nx), u8(127.5f + 127.5f * ny),
                                                u8(127.5f + 127.5f * nz), 255));
        }
    }
    return image;
}

// Bright bands that drift with the frame number.
std::unique_ptr<Image> LevelCaustic(int frame) {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float v = std::sin(float(x + 2 * frame) * 0.4f) + std::sin(float(y + frame) * 0.3f + float(x) * 0.1f);
            const u8 c = u8(v > 1.2f ? 255 : 40);
            image->SetPixelRGBA(x, y, ColorRGBA(c, c, c, 255));
        }
    }
    return image;
}

}  // namespace

// The demo trainer's maps: a plain colour with a darker seam band, so a
// picture of the trainer shows where each mesh is.
std::unique_ptr<Image> TrainerMap(Rgb colour) {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    const ColorRGBA seam = Opaque(Darker(colour)), face = Opaque(colour);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) image->SetPixelRGBA(x, y, y < 6 || y >= kSide - 6 ? seam : face);
    }
    return image;
}

// A light ramp: 64 x 4, brightness rising from left (facing away) to right.
std::unique_ptr<Image> LightRamp() {
    auto image = std::make_unique<Image>(64, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 64; ++x) {
            const u8 v = u8(x * 4 + 3);
            image->SetPixelRGBA(x, y, ColorRGBA(v, v, v, 255));
        }
    }
    return image;
}

// A rim light ramp: 64 x 4, lit only where the surface turns edge-on to the
// light (the middle of the ramp), (1 - |2x/63 - 1|)^3, dark at both ends:
// faces towards or away from the light get no rim term.
std::unique_ptr<Image> RimLightRamp() {
    auto image = std::make_unique<Image>(64, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float edge = 1.0f - std::fabs(2.0f * float(x) / 63.0f - 1.0f);
            const u8 v = u8(std::lround(255.0f * edge * edge * edge));
            image->SetPixelRGBA(x, y, ColorRGBA(v, v, v, 255));
        }
    }
    return image;
}

// The level's default light and environment maps.
std::unique_ptr<Image> LevelLightMap() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    const u8 g = u8(kLevelLightMapGrey);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) image->SetPixelRGBA(x, y, ColorRGBA(g, g, g, 255));
    }
    return image;
}

std::unique_ptr<Image> LevelCubeMap() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) image->SetPixelRGBA(x, y, ColorRGBA(u8(x * 4), 128, u8(y * 4), 255));
    }
    return image;
}

std::unique_ptr<Image> StartupPicture(Rgb colour) {
    auto image = std::make_unique<Image>(kStartupWidth, kStartupHeight, 32);
    for (int y = 0; y < kStartupHeight; ++y) {
        for (int x = 0; x < kStartupWidth; ++x) {
            const bool frame = x < 4 || y < 4 || x >= kStartupWidth - 4 || y >= kStartupHeight - 4;
            const bool band = y >= kStartupHeight * 3 / 8 && y < kStartupHeight * 5 / 8 && x >= kStartupWidth / 8 &&
                              x < kStartupWidth * 7 / 8;
            image->SetPixelRGBA(x, y, Opaque(frame || band ? kLoadingLit : colour));
        }
    }
    return image;
}

// The particle dot: alpha falls from 255 at the centre to 0 at the rim.
std::unique_ptr<Image> ParticleDot() {
    auto image = std::make_unique<Image>(kParticleDotSide, kParticleDotSide, 32);
    const float half = 0.5f * float(kParticleDotSide);
    for (int y = 0; y < kParticleDotSide; ++y) {
        for (int x = 0; x < kParticleDotSide; ++x) {
            const float dx = float(x) + 0.5f - half, dy = float(y) + 0.5f - half;
            const float d = std::sqrt(dx * dx + dy * dy) / half;
            const float alpha = d >= 1.0f ? 0.0f : 1.0f - d * d;
            image->SetPixelRGBA(x, y, ColorRGBA(255, 255, 255, u8(alpha * 255.0f)));
        }
    }
    return image;
}

// A UI mock-up: a header band over a pale page holding three buttons.
std::unique_ptr<Image> MenuMockup() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool header = y < 12;
            const bool button = x >= 16 && x < 48 && y >= 20 && (y - 20) % 14 < 10;
            image->SetPixelRGBA(x, y, Opaque(header ? kMockupHeader : button ? kMockupButton : kMockupPage));
        }
    }
    return image;
}

// The workout overlay's camera picture as the disc holds it: the size of the
// camera's picture (320 x 240) and wholly transparent, so that the overlay
// shows nothing where the live picture goes while no camera picture runs.
std::unique_ptr<Image> CameraImage() {
    auto image = std::make_unique<Image>(320, 240, 32);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) image->SetPixelRGBA(x, y, ColorRGBA(0, 0, 0, 0));
    }
    return image;
}

// Flat quadrants, so that a stretched and filtered copy keeps their colours
// away from the seams.
std::unique_ptr<Image> PanelBackground() {
    auto image = std::make_unique<Image>(kSide, kSide, 32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            image->SetPixelRGBA(x, y, Opaque(kPanelBackground[(y < kSide / 2 ? 0 : 2) + (x < kSide / 2 ? 0 : 1)]));
        }
    }
    return image;
}

std::unique_ptr<Image> Make(const std::string& kind) {
    for (const StrapLanguage& language : kStrapLanguages) {
        if (kind == std::string("strap-") + language.name) return StartupPicture(language.colour);
    }
    if (kind == "splash-ondravel") return StartupPicture(kSplashOndravel);
    if (kind == "splash-vortane") return StartupPicture(kSplashVortane);
    const std::string banner = "save-banner-", icon = "save-icon-";
    if (kind.rfind(banner, 0) == 0 && IsSaveRow(kind.substr(banner.size()))) {
        return SavePicture(kind.substr(banner.size()), 192, 64);
    }
    if (kind.rfind(icon, 0) == 0 && IsSaveRow(kind.substr(icon.size()))) {
        return SavePicture(kind.substr(icon.size()), 48, 48);
    }
    if (kind == "checker") return Checker();
    if (kind == "crate-archive") return Crate(kCrateArchive);
    if (kind == "crate-loose") return Crate(kCrateLoose);
    if (kind == "arm") return Arm();
    if (kind == "loading-sheet") return LoadingSheet();
    if (kind == "cursor") return Cursor();
    if (kind == "trainer-body") return TrainerMap(kTrainerBody);
    if (kind == "trainer-head") return TrainerMap(kTrainerHead);
    if (kind == "trainer-shoe") return TrainerMap(kTrainerShoe);
    if (kind == "trainer-specular") return TrainerMap(kTrainerSpecular);
    if (kind == "light-ramp" || kind == "level-fresnel") return LightRamp();
    if (kind == "rim-light-ramp") return RimLightRamp();
    if (kind == "level-normal") return LevelNormal();
    if (kind == "level-litem") return LevelLightMap();
    if (kind == "level-cubemap") return LevelCubeMap();
    if (kind == "particle-dot") return ParticleDot();
    if (kind == "menu-mockup") return MenuMockup();
    if (kind == "panel-bg") return PanelBackground();
    if (kind == "camera-image") return CameraImage();
    const std::string caustic = "level-caustic-";
    if (kind.rfind(caustic, 0) == 0 && kind.size() == caustic.size() + 2 &&
        std::isdigit(u8(kind[caustic.size()])) && std::isdigit(u8(kind[caustic.size() + 1]))) {
        return LevelCaustic(std::stoi(kind.substr(caustic.size())));
    }
    for (const LevelSurface& surface : kLevelSurfaces) {
        if (kind == std::string("level-") + surface.name) return LevelSurfacePicture(surface);
    }
    return nullptr;
}

}  // namespace demopictures
