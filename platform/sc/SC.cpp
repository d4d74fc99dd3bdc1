#include "platform/sc/SC.h"

#include "platform/host/HostOptions.h"

#include <atomic>

namespace {

std::atomic<s32> gAspect{-1};
std::atomic<s32> gProgressive{-1};

}  // namespace

void SCInit() {}

s32 SCCheckStatus() { return SC_STATUS_READY; }

u8 SCGetLanguage() {
    const int lang = HostGetOptions().language;
    if (lang >= SC_LANG_JAPANESE && lang <= SC_LANG_KOREAN) return u8(lang);
    return SC_LANG_ENGLISH;
}

u8 SCGetAspectRatio() {
    const s32 v = gAspect.load();
    return v == SC_ASPECT_RATIO_16x9 ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
}

u8 SCGetProgressiveMode() { return gProgressive.load() == 1 ? 1 : 0; }

void SCHostSetAspectRatio(s32 ratio) { gAspect.store(ratio); }

void SCHostSetProgressiveMode(s32 on) { gProgressive.store(on); }
