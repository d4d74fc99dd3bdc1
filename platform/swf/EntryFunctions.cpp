// The FI_ entry functions. Guarded entries refuse while the instance is
// inside another entry (call-outs may call back in) and run a destruction
// requested meanwhile when the outermost entry leaves. A failed allocation
// inside an entry is error 2, which stops the player.
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/swf/ExtendedEvents.h"
#include "platform/swf/MovieHeader.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/URLStreams.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/SwfTestHooks.h"
#include "platform/swf/TextureMovie.h"

namespace {

// Class pools are known to the host by these names' addresses.
constexpr const char* ScriptThreadPoolName = "ScriptThread";
constexpr const char* ObjectPoolName = "SObject";

// A null handle and a handle whose player pointer has been cleared give the same null, so callers
// need one test for both.
PlatformPlayer* Resolve(PC_Object* handle) { return handle != nullptr ? handle->player : nullptr; }

// Usable for a guarded entry: a player, not stopped, not inside another entry.
PlatformPlayer* Enter(PC_Object* handle) {
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr || player->stopped || player->nesting > 0) {
        return nullptr;
    }
    return player;
}

// Scope object for one entry. It raises the nesting count, asks the host for a stack marker, and
// undoes both on leaving. Everything an entry does with the player has to happen while its Guard
// is alive, because the destructor may delete the player.
class Guard {
public:
    // An entry that touches the player after the guard's scope passes `destroyed`. The flag must
    // outlive the guard, since the destructor writes it.
    Guard(PlatformPlayer* player, bool* destroyed = nullptr)
        : player_(player), handle_(player->Handle()), destroyed_(destroyed) {
        ++player_->nesting;
        const SI_CalloutTable* table = SI_GetCalloutTable();
        if (table != nullptr && table->SI_GetStackAllocMarker != nullptr) {
            marker_ = table->SI_GetStackAllocMarker(handle_);
        }
    }
    ~Guard() {
        const SI_CalloutTable* table = SI_GetCalloutTable();
        // The marker goes back while the count is still raised, so a destroy request made from
        // this call-out is only noted and is picked up by the test below.
        if (table != nullptr && table->SI_FreeStackAllocMarker != nullptr) {
            table->SI_FreeStackAllocMarker(handle_, marker_);
        }
        // An inner guard taking the count from 2 to 1 leaves a pending destruction alone; the
        // outermost, going from 1 to 0, runs it. The count must reach 0 first, or FI_DestroyPlayer
        // would just set destroyPending again.
        if (--player_->nesting == 0 && player_->destroyPending) {
            if (destroyed_ != nullptr) {
                *destroyed_ = true;
            }
            // After this call player_ and handle_ both dangle, so it has to stay the last
            // statement.
            FI_DestroyPlayer(handle_);
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    PlatformPlayer* player_;
    PC_Object* handle_;
    bool* destroyed_;
    void* marker_ = nullptr;
};

// Runs the work at once and turns a failed allocation into error 2; other exception types pass
// through. Results that the work writes by reference keep their starting value if it throws first,
// which is how entries end up returning 0. Callers hold a Guard, so the player is still alive when
// Fail runs.
template <typename F>
void Protected(PlatformPlayer* player, F&& work) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        player->Fail(2);
    }
}

// Without a host clock the time is a constant 0.
uint32_t Now() {
    const SI_CalloutTable* table = SI_GetCalloutTable();
    return table != nullptr && table->SI_GetTime != nullptr ? table->SI_GetTime() : 0;
}

}  // namespace

extern "C" {

PC_Object* FI_CreatePlayer(void* allocContext, void*, void* host, void*, uint32_t flags) {
    PlatformGlobals* globals = nullptr;
    try {
        globals = swf::New<PlatformGlobals>(allocContext);
        globals->context = allocContext;
        // Bits 0x2 and 0x800000 are dropped whatever the caller asks for: 0x800013 is stored as
        // 0x11.
        globals->flags = flags & ~(0x2u | 0x800000u);
        globals->object.host = host;
        globals->scriptThreadPool = swf::ClassPool(allocContext, ScriptThreadPoolName, sizeof(ScriptThread), 8);
        globals->objectPool = swf::ClassPool(allocContext, ObjectPoolName, sizeof(SObject), 8);
        // The player is built last, because its constructor receives globals and can then find the
        // context, flags, host and pools already filled in.
        globals->object.player = swf::New<PlatformPlayer>(allocContext, globals);
        // The handle is the address of a member inside globals, so it stays valid exactly as long
        // as globals does.
        return &globals->object;
    } catch (const std::bad_alloc&) {
        swf::Delete(globals);
        return nullptr;
    }
}

void FI_DestroyPlayer(PC_Object* handle) {
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr) {
        return;
    }
    // Inside another entry the request is only recorded. The outermost Guard calls back here once
    // the count is 0, so code further up the stack keeps a live player.
    if (player->nesting > 0) {
        player->destroyPending = true;
        return;
    }
    ++player->nesting;  // never dropped again: nothing enters a dying instance
    player->beingDestroyed = true;
    // Both bits of 0x50 must be set; flags of 0x10 alone skip the event. A stopped or
    // uninitialised player is also torn down silently.
    if (!player->stopped && (player->Flags() & 0x50) == 0x50 && player->initialised) {
        // Listeners hear "Shutdown" in one last drawing-free run.
        try {
            swf::Vector<char16_t> storage{swf::Allocator<char16_t>(player->Context())};
            const FI_Text text = TextForHost(player, "Shutdown", storage);
            // The script step runs only if the event was accepted. An allocation failure anywhere
            // in this block is swallowed, so the teardown below still happens.
            if (player->SendExtendedEvent(1, &text) == 1) {
                player->Script().BeginStep();
                player->EventsIfAny()->RunDelayed();
            }
        } catch (const std::bad_alloc&) {
        }
    }
    // Set before the streams are closed, so that entries testing `stopped` refuse if a call-out
    // reaches them during the teardown.
    player->stopped = true;
    SwfURLStreamsDestroy(player);
    // Fetched now because the player, which leads to globals, is deleted on the next line.
    PlatformGlobals* globals = player->Globals();
    swf::Delete(player);
    // Clearing the pointer makes Resolve return null for anything that uses the handle during
    // DestroyPlatform.
    globals->object.player = nullptr;
    globals->DestroyPlatform();
    // The handle lives inside globals and is invalid from here on.
    swf::Delete(globals);
}

// Returns 0 when refused or when no buffer could be attached, -1 for a zero width or height, and
// otherwise what InitRendering reports.
int FI_InitHardwareRendering(PC_Object* handle, uint32_t width, uint32_t height, uint32_t slabSize) {
    PlatformPlayer* player = Enter(handle);
    if (player == nullptr) {
        return 0;
    }
    if (width == 0 || height == 0) {
        return -1;
    }
    Guard guard(player);
    int result = 0;
    Protected(player, [&] {
        // Must be read before AttachBitBuffer. Replacing an existing buffer marks an update as
        // pending; a first buffer leaves the mark as it was.
        const bool replacing = player->BitBuffer() != nullptr;
        if (player->AttachBitBuffer(width, height)) {
            player->updatePending = player->updatePending || replacing;
            result = player->InitRendering(width, height, slabSize);
        }
    });
    return result;
}

int FI_SetSWFDataBuffer(PC_Object* handle, const char* url, const uint8_t* data, uint32_t length, int, int copy,
                        int streamValue, uint32_t) {
    PlatformPlayer* player = Enter(handle);
    // A player takes one movie: once movieSet is true, later pushes return 0.
    if (player == nullptr || url == nullptr || data == nullptr || player->movieSet) {
        return 0;
    }
    Guard guard(player);
    int result = 0;
    Protected(player, [&] {
        player->url.assign(url);
        // Only a copy value of exactly 1 requests a copy; 2 counts as no.
        result = player->SetMovie(data, length, copy == 1, streamValue);
    });
    if (player->stopped || result != 1) {
        return 0;
    }
    // This core always has the whole movie once pushed; the mark records
    // that the creation flags say so.
    constexpr uint32_t Complete = 0x2000000 | 0x20000000;
    player->movieComplete = (player->Flags() & Complete) == Complete;
    return 1;
}

void FI_SetQuality(PC_Object* handle, int) {
    PlatformPlayer* player = Enter(handle);
    if (player != nullptr) {
        Guard guard(player);
    }
}

// Takes no guard, so it also answers during call-outs. Either pointer may be null, and an unusable
// player yields 0 rather than leaving the output untouched.
void FI_GetSWFDimensions(PC_Object* handle, uint16_t* width, uint16_t* height) {
    PlatformPlayer* player = Resolve(handle);
    const bool usable = player != nullptr && !player->stopped;
    if (width != nullptr) {
        *width = usable ? player->Width() : 0;
    }
    if (height != nullptr) {
        *height = usable ? player->Height() : 0;
    }
}

int FI_GetBackgroundColor(PC_Object* handle, uint8_t* out4) {
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr || player->stopped || out4 == nullptr) {
        return 0;
    }
    // Guarded without the nesting test: a call-out may ask for the colour.
    Guard guard(player);
    const swf::RGBA& c = player->Background();
    // The order is 255, blue, green, red: a colour of r=10, g=20, b=30 is written as 255, 30, 20,
    // 10.
    out4[0] = 255;
    out4[1] = c.b;
    out4[2] = c.g;
    out4[3] = c.r;
    return 1;
}

// Works on raw bytes and needs no player. Returns 0 for data it rejects, 1 with info filled in,
// and 2 for a CWS file, where info is left untouched.
int FI_GetSwfInfo(const uint8_t* data, uint32_t length, FI_SwfInfo* info) {
    if (data == nullptr || info == nullptr || length < 8) {
        return 0;
    }
    // The length is little-endian: bytes 2C 01 00 00 give 300.
    const uint32_t declared = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                              uint32_t(data[7]) << 24;
    if (declared < 21) {
        return 0;
    }
    const bool kwz = std::memcmp(data, "KWZ", 3) == 0;
    const bool fws = std::memcmp(data, "FWS", 3) == 0;
    const bool cws = std::memcmp(data, "CWS", 3) == 0;
    // The version byte must be 1 to 9 for FWS and CWS; KWZ data is accepted whatever that byte
    // holds.
    if (!kwz && !((fws || cws) && data[3] >= 1 && data[3] <= 9)) {
        return 0;
    }
    // A CWS body is compressed from byte 8 on, so the frame size and count cannot be read
    // directly.
    if (cws) {
        return 2;
    }
    swf::MovieHeader header;
    // Reading stops at the smaller of the two lengths: a 500-byte buffer declaring 300 is read as
    // 300 bytes.
    if (!swf::ReadMovieHeader(data, length < declared ? length : declared, header)) {
        return 0;
    }
    info->xMin = header.frame.xMin;
    info->xMax = header.frame.xMax;
    info->yMin = header.frame.yMin;
    info->yMax = header.frame.yMax;
    // For KWZ data info->version keeps the caller's value.
    if (fws) {
        info->version = header.version;
    }
    info->frameCount = header.frameCount;
    return 1;
}

void FI_SetNativeCodePage(PC_Object* handle, int codePage) {
    PlatformPlayer* player = Enter(handle);
    // Zero means not yet set, so the first non-zero code page sticks and later calls change
    // nothing.
    if (player != nullptr && player->codePage == 0) {
        Guard guard(player);
        player->codePage = codePage;
    }
}

void FI_SetupDeviceSound(PC_Object* handle, int count, const char* const* mimeTypes, int cached) {
    PlatformPlayer* player = Enter(handle);
    if (player != nullptr) {
        Guard guard(player);
        Protected(player, [&] { player->SetupDeviceSound(count, mimeTypes, cached != 0); });
    }
}

int FI_SetLanguage(PC_Object* handle, const char* language) {
    PlatformPlayer* player = Enter(handle);
    if (player == nullptr) {
        return 0;
    }
    Guard guard(player);
    int result = 0;
    Protected(player, [&] {
        player->language.assign(language != nullptr ? language : "");
        // Reached only if the assignment succeeded, so a failed allocation returns 0.
        result = 1;
    });
    return result;
}

int FI_SetAdvanceIfInvisible(PC_Object* handle, int value) {
    PlatformPlayer* player = Enter(handle);
    if (player == nullptr) {
        return 0;
    }
    Guard guard(player);
    player->advanceIfInvisible = value;
    return 1;
}

bool FI_IsInsideFI_Func(PC_Object* handle) {
    PlatformPlayer* player = Resolve(handle);
    // Also true while the player is being destroyed, because FI_DestroyPlayer keeps the count
    // raised.
    return player != nullptr && player->nesting > 0;
}

// Returns 1 when there is no running player, including one destroyed during the call, and 6 when
// called from inside another entry. Otherwise the result is normally the player's status.
int FI_DoPlayNoUpdate(PC_Object* handle, bool untimed, int maxFrames) {
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr || player->stopped) {
        return 1;
    }
    if (player->nesting > 0) {
        return 6;
    }
    bool destroyed = false;
    {
        Guard guard(player, &destroyed);
        Protected(player, [&] { player->Play(untimed, maxFrames); });
    }
    // Has to come before any use of `player`, which is dangling if the guard ran a pending
    // destruction.
    if (destroyed) {
        return 1;
    }
    if (player->stopped) {
        return 1;
    }
    if (player->nesting > 0) {
        return 0;
    }
    Guard guard(player);
    // The status is computed before the guard's destructor runs, so it is read from a live player.
    return player->Status();
}

int FI_Update(PC_Object* handle, int) {
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr || player->stopped) {
        return 1;
    }
    if (player->nesting > 0) {
        return 6;
    }
    bool destroyed = false;
    int status = 0;
    {
        Guard guard(player, &destroyed);
        if (player->movieSet && !player->WaitingForFirstFrame()) {
            Protected(player, [&] {
                player->Draw();
                // Cleared after Draw returns, so a failed allocation while drawing leaves the
                // update pending.
                player->updatePending = false;
            });
        }
        // Read inside the scope, because the player may be gone once the guard closes.
        status = player->stopped ? 1 : player->Status();
    }
    return destroyed ? 1 : status;
}

int FI_OfferKeyEvent(PC_Object* handle, const FI_KeyInfo* key, int event) {
    PlatformPlayer* player = Enter(handle);
    if (player == nullptr || !player->initialised || key == nullptr || event < 16 || event > 18) {
        return 0;
    }
    const int code = key->code;
    const uint32_t flags = player->Flags();
    // Codes 998 and 999 are refused when flag 0x1 is set. Codes 37 and 39, below, need flag 0x1 or
    // 0x20000000.
    if ((code == 998 || code == 999) && (flags & 0x1) != 0) {
        return 0;
    }
    if ((code == 37 || code == 39) && (flags & 0x1) == 0 && (flags & 0x20000000) == 0) {
        return 0;
    }
    Guard guard(player);
    // The key table holds the characters a key can type: Unicode scalar
    // values other than 0. A character key typing anything else is error 5.
    if (key->character != nullptr) {
        const uint32_t c = *key->character;
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // Leaving here keeps lastKeyCode and lastKeyEvent unchanged, so a rejected key does
            // not affect how the next one is judged.
            player->NotifyError(5);
            return 0;
        }
    }
    if (flags & 0x10) {
        // Times are kept to 31 bits and the difference is masked the same way, so a wrap is
        // harmless: down at 0x7FFFFFF0 and now 0x10 gives 0x20.
        const uint32_t now = Now() & 0x7FFFFFFF;
        const bool sameHeld = player->lastKeyCode == code && (player->lastKeyEvent == 16 || player->lastKeyEvent == 18);
        // With event 16 at 1000, 18 at 1500 and 17 at 1700, the duration becomes 500 and then 700,
        // as 18 does not restart the clock.
        if (event == 17 || ((event == 16 || event == 18) && sameHeld)) {
            player->keyPressDuration = (now - player->keyDownTime) & 0x7FFFFFFF;
        }
        // Must follow the duration step: a repeated 16 is measured from the previous one before
        // the start time moves.
        if (event == 16) {
            player->keyDownTime = now;
        }
    }
    const SwfInputEvent::Kind kind = code == 999 ? SwfInputEvent::BackKey : SwfInputEvent::Key;
    // The caller's record lives only through this call: the character is kept.
    const bool typed = key->character != nullptr;
    const uint32_t character = typed ? *key->character : 0;
    int taken = 0;
    Protected(player, [&] {
        // A second 18 in a row for the same code gets a 16 queued ahead of it, so offers of 16,
        // 18, 18 queue 16, 18, 16, 18. The return value reflects the offered event, not the added
        // one.
        if (event == 18 && player->lastKeyCode == code && player->lastKeyEvent == 18) {
            player->QueueInput(SwfInputEvent{kind, 16, code, 0, 0, typed, character});
        }
        taken = player->QueueInput(SwfInputEvent{kind, event, code, 0, 0, typed, character}) ? 1 : 0;
    });
    player->lastKeyCode = code;
    player->lastKeyEvent = event;
    return taken;
}

int FI_OfferMouseEvent(PC_Object* handle, int, int button, int x, int y, int event, int) {
    PlatformPlayer* player = Enter(handle);
    if (player == nullptr || !player->initialised || event < 32 || event > 35) {
        return 0;
    }
    Guard guard(player);
    int offerX = 0, offerY = 0;
    // On a display 240 wide, x = 239 is inside and x = 240 is not.
    if (x < player->DisplayWidth() && y < player->DisplayHeight()) {
        offerX = x;
        offerY = y;
    } else if (event == 33 || (event == 34 && player->hasLastMouse)) {
        offerX = INT_MIN;  // nowhere
        offerY = INT_MIN;
    } else {
        return 0;
    }
    int taken = 0;
    Protected(player, [&] {
        const SwfInputEvent offer{SwfInputEvent::Mouse, event, button, offerX, offerY, false, 0};
        taken = player->QueueInput(offer) ? 1 : 0;
    });
    // INT_MIN marks an offer without a position, so the next off-display 34 is dropped.
    player->hasLastMouse = offerX != INT_MIN;
    return taken;
}

int FI_SendEvent(PC_Object* handle, int count, const FI_Text* texts) {
    PlatformPlayer* player = Enter(handle);
    if (player == nullptr || !player->initialised || (player->Flags() & 0x10) == 0) {
        return 0;
    }
    Guard guard(player);
    SwfTest_ReportInjectedError(player);
    int result = 0;
    Protected(player, [&] { result = player->SendExtendedEvent(count, texts); });
    return result;
}

// URL streams: platform/swf/URLStreams.cpp.

// Values, objects and natives: platform/swf/ValueEntries.cpp.

void FI_SetMovieElementPrivate(ScriptThread* clip, void* element) {
    if (clip != nullptr) {
        clip->movieElement = element;
    }
}

void FI_SetHiddenMovieElementPrivate(ScriptThread* clip, void* element) {
    if (clip != nullptr) {
        clip->hiddenElement = element;
    }
}

int FI_SetFlashPropertyDouble(PC_Object* handle, ScriptThread* clip, FI_PropertyId property, double value, double) {
    // Here 0 means success and 1 failure, the reverse of most entries. There is no nesting test,
    // so call-outs may set properties.
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr || player->stopped || std::isnan(value)) {
        return 1;
    }
    // Without memory the write is refused: the entry never throws.
    try {
        // Ownership is checked before clip->Owner() is called, so a clip this player does not own
        // is not dereferenced here.
        if (!player->OwnsThread(clip) || clip->Owner() == nullptr) {
            return 1;
        }
        return player->SetObjectProperty(clip->Owner(), int(property), value) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        // Unlike Protected, this does not stop the player.
        return 1;
    }
}

int FI_SetHardwareClippingRect(PC_Object* handle, const FI_Rect16* rect) {
    PlatformPlayer* player = Resolve(handle);
    if (player == nullptr || player->stopped || rect == nullptr) {
        return 0;
    }
    // Each edge is multiplied by 4 and the order becomes left, right, top, bottom: a left edge of
    // 10 is stored as 40.
    player->clipRect = swf::Rect{rect->left * 4, rect->right * 4, rect->top * 4, rect->bottom * 4};
    return 1;
}

void FI_WrapVeskTextureToSWF(const char* name, uint32_t width, uint32_t height, void* file) {
    try {
        swf::Vector<uint8_t> bytes;
        if (swf::BuildTextureMovie(name, width, height, bytes)) {
            // The bytes are freed when this function returns, so the pointer is good only for the
            // duration of the call.
            PC_SI_CreateVeskFileBuffer(bytes.data(), static_cast<unsigned long>(bytes.size()), file);
        }
    } catch (const std::bad_alloc&) {
    }
}

void FI_EnableEdgeAntiAliasing(PC_Object* handle, uint32_t mask) {
    PlatformPlayer* player = Resolve(handle);
    if (player != nullptr) {
        // The new mask replaces the old one whole. Like the render state entries below, this tests
        // neither nesting nor `stopped`, so it can be used from a call-out.
        player->edgeAntiAliasingMask = mask;
    }
}

void FI_SetRenderStateColor(PC_Object* handle, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    PlatformPlayer* player = Resolve(handle);
    if (player != nullptr) {
        player->SetRenderStateColor(r, g, b, a);
    }
}

void FI_SetRenderStateTexture(PC_Object* handle, void* texture) {
    PlatformPlayer* player = Resolve(handle);
    if (player != nullptr) {
        player->SetRenderStateTexture(texture);
    }
}

void FI_ApplyRenderState(PC_Object* handle) {
    PlatformPlayer* player = Resolve(handle);
    if (player != nullptr) {
        player->ApplyRenderState();
    }
}

// FI_GetGradientData: platform/swf/Gradients.cpp.

}  // extern "C"
