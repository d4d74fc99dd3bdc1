/*
 * Defines the constant titles and banner texts, one namespace per region with a suffix per
 * language. The European banner titles are separate, shorter texts, so a change to a game title
 * does not reach the banner. Another file's static initialiser must not count on these objects
 * being constructed yet.
 */
#include "game/services/RegionTitles.h"

namespace RegionEU {
const String GAME_TITLE_EN("Kelvarine - Brantel");
const String GAME_TITLE_FR("Sorquine - Brantel Fitness");
const String GAME_TITLE_ES("Pelundra - Brantel");
const String GAME_TITLE_DE("Dervilan - Brantel");
const String GAME_TITLE_IT("Tavellio - Brantel");
const BannerText GAME_REZE_EN{"Kelvarine", ""};
const BannerText GAME_REZE_FR{"Sorquine", ""};
const BannerText GAME_REZE_ES{"Pelundo", ""};
const BannerText GAME_REZE_DE{"Dervilan", ""};
const BannerText GAME_REZE_IT{"Tavelli", ""};
}  // namespace RegionEU

namespace RegionUS {
const String GAME_TITLE_EN("Quorvath");
const String GAME_TITLE_FR("Quorvath");
const String GAME_TITLE_ES("Quorvath");
const BannerText GAME_REZE_EN{"Quorvath", ""};
const BannerText GAME_REZE_FR{"Quorvath", ""};
const BannerText GAME_REZE_ES{"Quorvath", ""};
}  // namespace RegionUS

namespace RegionJP {
const String GAME_TITLE_JP("Quorvath");
const BannerText GAME_REZE_JP{"Quorvath", ""};
}  // namespace RegionJP
