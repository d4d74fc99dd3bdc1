/*
 * Fills a caller-supplied memory block with the header, texts, pictures and icon speeds of a save
 * banner. InitBanner must come first because it clears the whole block, pictures included; the
 * texture setters then copy raw texels to offsets computed from the picture and icon sizes. The
 * block must hold 160 + 24576 + 8 * 4608 = 61600 bytes, even when fewer icons are used.
 */
#include "game/services/SaveBannerUtil.h"

#include <cstdio>
#include <cstring>

#include "platform/nand/NAND.h"

namespace {

unsigned BitsPerTexel(TextureFormat format) {
    switch (format) {
    case TEXTURE_FORMAT_I4: case TEXTURE_FORMAT_C4: case TEXTURE_FORMAT_CMPR: return 4;
    case TEXTURE_FORMAT_I8: case TEXTURE_FORMAT_IA4: case TEXTURE_FORMAT_C8: return 8;
    case TEXTURE_FORMAT_RGBA8: case TEXTURE_FORMAT_Z24X8: return 32;
    default: return 16;
    }
}

// The zero fill supplies the terminator, as the loop never writes the last element. The u8 cast
// keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
void ToCharacters(const String& text, u16 (&out)[NAND_BANNER_TITLE_CHARS + 1]) {
    std::memset(out, 0, sizeof out);
    const char* bytes = text.c_str();
    for (unsigned i = 0; i < NAND_BANNER_TITLE_CHARS && bytes[i] != '\0'; ++i) out[i] = u8(bytes[i]);
}

// The console copies blindly; we refuse anything but a picture of the size.
void CopyLevel0(void* to, unsigned size, const TextureBase<TextureImpl>* texture, const char* what) {
    TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
    // Size in bytes: a 192 x 64 picture at 16 bits per texel gives 192 * 64 * 16 / 8 = 24576, a 48
    // x 48 icon 4608.
    const unsigned level0 = impl != nullptr ? impl->GetWidth() * impl->GetHeight() * BitsPerTexel(impl->GetFormat()) / 8 : 0;
    if (impl == nullptr || level0 != size) {
        std::fprintf(stderr, "save banner: %s has %u bytes at level 0, not %u; left empty\n", what, level0, size);
        return;
    }
    impl->Lock(IRect(), TEXTURE_LOCK_READ, 0);
    std::memcpy(to, impl->GetLockedData(), size);
    impl->Unlock(0);
}

}  // namespace

void SaveBannerUtil::InitBanner(void* banner, const String& title, const String& subtitle) {
    std::memset(banner, 0, GetBannerSize());
    u16 titleChars[NAND_BANNER_TITLE_CHARS + 1];
    u16 subtitleChars[NAND_BANNER_TITLE_CHARS + 1];
    ToCharacters(title, titleChars);
    ToCharacters(subtitle, subtitleChars);
    NANDInitBanner(banner, 0, titleChars, subtitleChars);
    SetIconSpeed(banner, 0, BANNER_ICON_SPEED_NORMAL);
}

void SaveBannerUtil::SetBannerTexture(void* banner, const TextureBase<TextureImpl>* texture) {
    CopyLevel0(GetBannerTexturePtr(banner), GetBannerTextureSize(), texture, "the banner picture");
}

void SaveBannerUtil::SetIconTexture(void* banner, unsigned index, const TextureBase<TextureImpl>* texture) {
    if (index >= kMaxIcons) return;
    CopyLevel0(GetIconTexturePtr(banner, index), GetIconTextureSize(), texture, "the icon");
}

void SaveBannerUtil::SetIconSpeed(void* banner, unsigned index, BannerIconSpeed speed) {
    if (index >= kMaxIcons) return;
    const unsigned value = speed == BANNER_ICON_SPEED_SLOW ? 3 : speed == BANNER_ICON_SPEED_FAST ? 1 : 2;
    u8* word = static_cast<u8*>(banner) + kSpeedOffset;  // big-endian 16 bits
    unsigned bits = unsigned(word[0]) << 8 | word[1];
    // Clears the icon's two bits, then sets the new value and leaves the other icons alone: icon 1
    // at fast turns 0x0002 into 0x0006.
    bits = (bits & ~(3u << (2 * index))) | value << (2 * index);
    word[0] = u8(bits >> 8);
    word[1] = u8(bits);
}

void* SaveBannerUtil::GetBannerTexturePtr(void* banner) { return static_cast<u8*>(banner) + kPictureOffset; }

// The index must be below kMaxIcons; SetIconTexture checks it before calling. Icon 1 starts at 160
// + 24576 + 4608 = 29344.
void* SaveBannerUtil::GetIconTexturePtr(void* banner, unsigned index) {
    return static_cast<u8*>(banner) + kPictureOffset + GetBannerTextureSize() + index * GetIconTextureSize();
}
