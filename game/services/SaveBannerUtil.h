#pragma once
// Fills a save banner in the flash stand-in's layout: header and the two
// text lines (NANDInitBanner), the icon speed word at 8 (2 bits per icon:
// 1 fast, 2 normal, 3 slow), the 192 x 64 picture at 160 and up to eight
// 48 x 48 icons after it, 16-bit texels in the graphics processor's layout.
#include "base/core/String.h"
#include "engine/textures/TextureBase.h"

class SaveBannerUtil {
public:
    enum BannerIconSpeed { BANNER_ICON_SPEED_SLOW = 0, BANNER_ICON_SPEED_NORMAL = 1, BANNER_ICON_SPEED_FAST = 2 };

    // Clears the full banner; each text becomes up to 32 16-bit characters
    // (one per byte, the rest cut); icon 0 at normal speed.
    static void InitBanner(void* banner, const String& title, const String& subtitle);
    // Copy level 0 of the texture. A missing texture, or one whose level 0
    // is not exactly the picture's size, leaves the picture as it was (zero
    // after InitBanner) and is logged.
    static void SetBannerTexture(void* banner, const TextureBase<TextureImpl>* texture);
    static void SetIconTexture(void* banner, unsigned index, const TextureBase<TextureImpl>* texture);
    // Any other speed value counts as normal; an icon index above 7 is ignored.
    static void SetIconSpeed(void* banner, unsigned index, BannerIconSpeed speed);

    static void* GetBannerTexturePtr(void* banner);
    static void* GetIconTexturePtr(void* banner, unsigned index);
    static unsigned GetBannerTextureSize() { return 24576; }
    static unsigned GetIconTextureSize() { return 4608; }
    static unsigned GetBannerSize() { return GetBannerSize(kMaxIcons); }
    static unsigned GetBannerSize(unsigned iconCount) { return kPictureOffset + 24576 + 4608 * iconCount; }

    static constexpr unsigned kMaxIcons = 8;
    static constexpr unsigned kSpeedOffset = 8;
    static constexpr unsigned kPictureOffset = 160;
};
