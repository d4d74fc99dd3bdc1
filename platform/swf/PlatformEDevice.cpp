#include "platform/swf/PlatformEDevice.h"

#include <cstdlib>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"

PlatformECharFormat::PlatformECharFormat(PlatformPlayer* player)
    : fontName(swf::Allocator<char>(player->Context())),
      secondFontName(swf::Allocator<char>(player->Context())),
      player_(player) {}

PlatformECharFormat::PlatformECharFormat(const PlatformECharFormat& other)
    : fontName(other.fontName),
      secondFontName(other.secondFontName),
      height(other.height),
      bold(other.bold),
      italic(other.italic),
      player_(other.player_),
      record_(other.record_) {
    if (record_ != nullptr) {
        ++record_->refs;
    }
}

PlatformECharFormat& PlatformECharFormat::operator=(const PlatformECharFormat& other) {
    if (this != &other) {
        if (other.record_ != nullptr) {
            ++other.record_->refs;
        }
        Drop();
        fontName = other.fontName;
        secondFontName = other.secondFontName;
        height = other.height;
        bold = other.bold;
        italic = other.italic;
        player_ = other.player_;
        record_ = other.record_;
    }
    return *this;
}

PlatformECharFormat::~PlatformECharFormat() { Drop(); }

void PlatformECharFormat::Drop() {
    if (record_ != nullptr && --record_->refs == 0) {
        if (record_->font != nullptr) {
            PC_SI_DestroyFont(record_->player, record_->font);
        }
        swf::Free(record_);
    }
    record_ = nullptr;
}

void PlatformECharFormat::SetFont(void* font) {
    Record* record = static_cast<Record*>(swf::Allocate(player_->Context(), sizeof(Record)));
    *record = Record{font, 1, player_};
    Drop();
    record_ = record;
}

bool PlatformECharFormat::SameFormat(const PlatformECharFormat& other) const {
    return fontName == other.fontName && secondFontName == other.secondFontName && height == other.height &&
           bold == other.bold && italic == other.italic;
}

namespace {

void* HostFont(PlatformPlayer* player, const char* name, const PlatformECharFormat& format) {
    return reinterpret_cast<void*>(intptr_t(PC_SI_CreateFont(player, name, format.height, format.bold, format.italic)));
}

}  // namespace

PlatformEDevice::PlatformEDevice(PlatformPlayer* player) : makeFont(HostFont), player_(player), format_(player) {}

void PlatformEDevice::SetCharFormat(const PlatformECharFormat& format, int32_t scale16) {
    if (!(formatSet_ && format_.SameFormat(format) && format_.Font() != nullptr)) {
        format_ = format;
    }
    formatSet_ = true;
    const int64_t scaled = (int64_t(std::llabs(format.height)) * std::llabs(int64_t(scale16)) + 0x8000) >> 16;
    fontHeight_ = uint16_t(scaled > 0xFFFF ? 0xFFFF : scaled);
}

void PlatformEDevice::CreatePlatformFont(PlatformECharFormat& format, int size) {
    if (format.HasRecord()) {
        return;  // made before (possibly none): reused
    }
    const swf::String& names = size > 5 ? format.secondFontName : format.fontName;
    void* font = nullptr;
    std::size_t start = 0;
    while (font == nullptr && start <= names.size()) {
        std::size_t end = names.find(',', start);
        if (end == swf::String::npos) {
            end = names.size();
        }
        const swf::String name = names.substr(start, end - start);
        if (!name.empty()) {
            font = makeFont(player_, name.c_str(), format);
        }
        start = end + 1;
    }
    format.SetFont(font);
}
