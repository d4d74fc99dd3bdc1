#pragma once
// The demo disc's pictures, drawn by code so that nothing on the disc comes
// from elsewhere. The colours are shared with the tests that probe frames.
#include <memory>
#include <string>

class Image;

namespace demopictures {

struct Rgb {
    int r, g, b;
};

// Floor checker (8-pixel squares).
constexpr Rgb kCheckerA{230, 90, 40};   // coral
constexpr Rgb kCheckerB{30, 160, 150};  // teal
// The crate's boards: the archive's copy is amber, the loose disc copy blue,
// so a frame tells which one was read.
constexpr Rgb kCrateArchive{210, 160, 40};
constexpr Rgb kCrateLoose{40, 80, 220};
// The arm's skin and its bands.
constexpr Rgb kArmSkin{200, 120, 200};
constexpr Rgb kArmBand{90, 40, 110};

// The demo trainer's maps (body.png, head.png, shoe.png).
constexpr Rgb kTrainerBody{40, 170, 90};
constexpr Rgb kTrainerHead{235, 190, 150};
constexpr Rgb kTrainerShoe{230, 230, 240};
// The trainer's specular map: dark, so highlights stay faint.
constexpr Rgb kTrainerSpecular{24, 24, 24};

// The loading indicator's sheet: 4 x 3 cells of kLoadingCell pixels; cell n
// (n = 0..10, column n mod 4, row n div 4) shows a ring of 11 dots with dot n
// lit and the number n in its middle; cell 11 is empty. Transparent elsewhere.
constexpr int kLoadingCell = 128;
constexpr Rgb kLoadingLit{255, 255, 255};
constexpr Rgb kLoadingDim{110, 110, 110};

// The pointer cursor: kCursorSide square, an arrow with its tip at the top-left
// texel (where the remote points), a white face in a dark edge; transparent
// around it.
constexpr int kCursorSide = 32;
constexpr Rgb kCursorFace{255, 255, 255};
constexpr Rgb kCursorEdge{20, 20, 30};

// The save banner's rows of region and language ("EU_EN" and so on).
constexpr const char* kSaveRows[] = {"JP_JP", "EU_EN", "US_EN", "EU_DE", "EU_FR", "US_FR", "EU_ES", "US_ES", "EU_IT"};

// The demo level's surfaces ("level-NAME"): a colour each, cut-outs
// (clouds, leaves, grass, flag) transparent outside their shape.
struct LevelSurface {
    const char* name;
    Rgb colour;
};
constexpr LevelSurface kLevelSurfaces[] = {
    {"ground", {96, 150, 70}}, {"sky", {120, 170, 235}}, {"cloud", {250, 250, 250}}, {"glass", {170, 210, 230}},
    {"pool", {210, 210, 200}}, {"water", {40, 110, 190}}, {"leaves", {50, 120, 50}},  {"grass", {120, 190, 60}},
    {"flag", {220, 60, 50}},   {"wall", {200, 180, 150}}, {"hedge", {70, 140, 60}},   {"bird", {60, 55, 70}},
};
// The workout's particle dot: kParticleDotSide square, white, opaque in the
// middle and fading to transparent at the rim.
constexpr int kParticleDotSide = 32;

// The level's default light map (default_litem.tga): grey 128 everywhere.
constexpr int kLevelLightMapGrey = 128;

// The strap reminder's page pictures (kStartupWidth x kStartupHeight) of the
// six European languages, and the two splash pictures of the logo screen:
// a flat colour each, a white band across the middle, a white frame.
constexpr int kStartupWidth = 256;
constexpr int kStartupHeight = 192;
struct StrapLanguage {
    const char* name;
    Rgb colour;
};
constexpr StrapLanguage kStrapLanguages[] = {
    {"English", {40, 60, 150}}, {"German", {150, 40, 40}},  {"French", {40, 120, 150}},
    {"Spanish", {170, 120, 30}}, {"Italian", {40, 130, 60}}, {"Dutch", {200, 100, 20}},
};
constexpr Rgb kSplashOndravel{120, 30, 140};
constexpr Rgb kSplashVortane{20, 110, 110};
// The UI mock-up picture ("menu-mockup").
constexpr Rgb kMockupHeader{30, 60, 150};
constexpr Rgb kMockupPage{230, 230, 220};
constexpr Rgb kMockupButton{240, 150, 30};
// The main menu's background ("panel-bg"): four flat quadrants, top left,
// top right, bottom left, bottom right.
constexpr Rgb kPanelBackground[4] = {{40, 70, 130}, {60, 120, 80}, {110, 60, 100}, {130, 100, 40}};

// "checker", "crate-archive", "crate-loose", "arm", "loading-sheet", "cursor",
// "trainer-body", "trainer-head", "trainer-shoe", "trainer-specular",
// "light-ramp" (64 x 4), "rim-light-ramp" (64 x 4, lit edge-on only),
// "save-banner-ROW" (192 x 64) or "save-icon-ROW" (48 x 48), "level-NAME"
// for a level surface, "level-normal" (a rippled normal map), "level-fresnel"
// (64 x 4 ramp), "level-caustic-N" (frame N of the caustics), "level-litem"
// (the default light map), "level-cubemap" (the default environment picture:
// red rising to the right, blue downwards), "strap-LANGUAGE" (a name of
// kStrapLanguages), "splash-ondravel", "splash-vortane", "menu-mockup" (a
// header band, three buttons on a pale page), "panel-bg" (64 x 64, the
// quadrants of kPanelBackground); null for another name.
std::unique_ptr<Image> Make(const std::string& kind);

}  // namespace demopictures
