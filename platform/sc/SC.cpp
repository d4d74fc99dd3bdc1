/*
 * Answers settings queries from the program's options and from atomic overrides stored by the host
 * setters; the initial -1 matches no setting, so the default is reported.
 */
#include "platform/sc/SC.h"

#include "platform/host/HostOptions.h"

#include <atomic>

namespace {

std::atomic<s32> gAspect{-1};
std::atomic<s32> gProgressive{-1};
std::atomic<s32> gBusyCalls{0};

}  // namespace

void SCInit() {}

s32 SCCheckStatus() {
    s32 left = gBusyCalls.load();
    while (left > 0) {
        // A failed exchange reloads left, so concurrent callers each use up one busy reply: after
        // SCHostSetBusyCalls(2), two calls report busy and the third ready.
        if (gBusyCalls.compare_exchange_weak(left, left - 1)) return SC_STATUS_BUSY;
    }
    return SC_STATUS_READY;
}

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

void SCHostSetBusyCalls(s32 calls) { gBusyCalls.store(calls > 0 ? calls : 0); }
