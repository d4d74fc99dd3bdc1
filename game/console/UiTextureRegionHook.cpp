// The UI's textures remap font pictures by the program's region, which the
// game keeps: the UI library lies below the game and asks through this hook.
#include "game/services/Global.h"
#include "ui/CVeskTexture.h"

namespace {

bool UiTextureJapaneseRegion() { return Global::GAME_REGION == 2; }

const bool uiTextureRegionInstalled = [] {
    CVesk::CVeskTexture::japaneseRegion = &UiTextureJapaneseRegion;
    return true;
}();

}  // namespace
