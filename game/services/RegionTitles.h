#pragma once
// The game's display titles per region and language, and the save banner's
// two lines (title, subtitle) per region and language.
#include "base/core/String.h"

struct BannerText {
    String title;
    String subtitle;
};

namespace RegionEU {
extern const String GAME_TITLE_EN;
extern const String GAME_TITLE_FR;
extern const String GAME_TITLE_ES;
extern const String GAME_TITLE_DE;
extern const String GAME_TITLE_IT;
extern const BannerText GAME_REZE_EN;
extern const BannerText GAME_REZE_FR;
extern const BannerText GAME_REZE_ES;
extern const BannerText GAME_REZE_DE;
extern const BannerText GAME_REZE_IT;
}  // namespace RegionEU

namespace RegionUS {
extern const String GAME_TITLE_EN;
extern const String GAME_TITLE_FR;
extern const String GAME_TITLE_ES;
extern const BannerText GAME_REZE_EN;
extern const BannerText GAME_REZE_FR;
extern const BannerText GAME_REZE_ES;
}  // namespace RegionUS

namespace RegionJP {
extern const String GAME_TITLE_JP;
extern const BannerText GAME_REZE_JP;
}  // namespace RegionJP
