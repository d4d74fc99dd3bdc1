/*
 * Drives one core instance for a player: it checks and clamps arguments, calls the core and
 * translates its numeric answers. Most calls that can run script go through Counted, which tracks
 * nesting and lets a stored call error override the answer. Initialize creates the core the other
 * calls use, and Load records the dimensions that InitRendering and SetClipping fall back on.
 * Resources handed back by the core are released at once under a SafeToReleaseResourceGuard and
 * queued otherwise; Render and the destructor open such guards.
 */
#include "ui_middleware/Movie.h"

#include <climits>

#include "platform/swf/FI.h"
#include "platform/swf/PlatformPlayer.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/SharedGradient.h"
#include "ui_middleware/SharedSound.h"
#include "ui_middleware/SharedTexture.h"

namespace vesk {

namespace {

// Saturates, since a plain cast would turn 4294967297 into 1.
std::uint32_t Clamp32(unsigned long value) { return value > UINT32_MAX ? UINT32_MAX : std::uint32_t(value); }

// A frame or redraw answer of the core.
Result FrameAnswer(int answer, int callError) {
    // Counted has already dealt with negative call errors, so the one passed through for 0 is zero
    // or positive.
    switch (answer) {
        case 0: return callError;
        case 7: return Result::kCoreDataError;
        case 8: return Result::kNoFrameDue;
        default: return Result::kFailed;
    }
}

}  // namespace

Result MovieInfo::GetMovieInfoFromBuffer(const unsigned char* data, unsigned long size, MovieInfo& info) {
    // Reset first, so every failure below leaves the default values and not those of an earlier
    // call.
    info = MovieInfo{};
    if (data == nullptr) return Result::kBadArgument;
    FI_SwfInfo header{};
    if (FI_GetSwfInfo(data, Clamp32(size), &header) != 1) return Result::kFailed;
    // A size outside 0 to 65535 pixels is refused, never wrapped.
    const long width = long(header.xMax) / 20, height = long(header.yMax) / 20;
    // The header counts in twentieths of a pixel: an xMax of 11000 gives a width of 550. The check
    // must precede the 16-bit casts below.
    if (width < 0 || width > 65535 || height < 0 || height > 65535) return Result::kFailed;
    info.width = std::uint16_t(width);
    info.height = std::uint16_t(height);
    return Result::kOk;
}

Movie::Movie(PlayerPrivate* state)
    : m_state(state),
      m_soundMixer(state->owner),
      m_localizer(state->owner),
      m_renderer(state->owner),
      m_deferredCaches(DefaultContainerInterface(state->owner)),
      m_deferredTextures(DefaultContainerInterface(state->owner)),
      m_deferredSounds(DefaultContainerInterface(state->owner)),
      m_deferredGradients(DefaultContainerInterface(state->owner)),
      m_weakReference(PlayerWeakReference::Make(state)),
      m_values(state->owner) {}

// The order matters. The script values go while the core still exists, then the weak reference is
// cleared so that handles find no movie, and only then is the core destroyed.
Movie::~Movie() {
    m_values.Clear();
    if (m_weakReference.GetPtr() != nullptr) m_weakReference->Clear();
    {
        // Flushes the queues before the core goes, and makes whatever the core gives up during its
        // destruction leave at once, as no later Render would empty the queues.
        SafeToReleaseResourceGuard guard(*this);
        if (m_core != nullptr) {
            m_state->streamManager.OnMovieUnloaded();
            FI_DestroyPlayer(m_core);
            m_core = nullptr;
        }
    }
    m_deferredCaches.Clear();
    m_deferredTextures.Clear();
    m_deferredSounds.Clear();
    m_deferredGradients.Clear();
}

Player* Movie::GetPlayer() const { return m_state->owner; }

template <typename Call, typename Map>
Result Movie::Counted(Call call, Map map) {
    // The error is read before LeaveCall, which zeroes it at depth 0. A nested call goes from
    // depth 2 to 1 and leaves it stored, so the enclosing call sees it too. With a negative error
    // map does not run, so a map may assume its call was not overridden.
    EnterCall();
    const int answer = call();
    const int error = m_callError;
    Result result = error < 0 ? Result(error) : map(answer, error);
    LeaveCall();
    if (result == Result::kCoreStopped) m_state->running = false;
    return result;
}

Result Movie::Initialize(unsigned long flags) {
    return Counted(
        [&] {
            // Creation and set-up share one counted call, so a call error stored by any of these
            // steps decides the result. m_core stays null when creation fails.
            m_core = FI_CreatePlayer(m_state, nullptr, this, nullptr, std::uint32_t(flags));
            if (m_core == nullptr) return 0;
            FI_SetNativeCodePage(m_core, 1);
            FI_SetQuality(m_core, 2);
            const char* types[] = {"audio/vesk"};
            FI_SetupDeviceSound(m_core, 1, types, 1);
            return 1;
        },
        [](int answer, int error) { return answer == 0 ? Result(Result::kFailed) : Result(error); });
}

Result Movie::Load(const unsigned char* data, unsigned long size, bool flag) {
    if (data == nullptr) return Result::kBadArgument;
    return Counted([&] { return FI_SetSWFDataBuffer(m_core, "", data, Clamp32(size), 0, flag ? 1 : 0, 2, Clamp32(size)); },
                   [&](int answer, int error) {
                       if (answer == 0) return Result(Result::kFailed);
                       // Reached only when the core accepted the data and no negative call error
                       // is stored; otherwise the old dimensions stay.
                       FI_GetSWFDimensions(m_core, &m_width, &m_height);
                       return Result(error);
                   });
}

void Movie::SetEdgeAntiAliasingMask(unsigned long mask) { FI_EnableEdgeAntiAliasing(m_core, std::uint32_t(mask)); }

Result Movie::SetAdvanceIfInvisible(bool advance) {
    return FI_SetAdvanceIfInvisible(m_core, advance ? 1 : 0) == 0 ? Result::kFailed : Result::kOk;
}

Result Movie::SetLanguage(const char* language) {
    return FI_SetLanguage(m_core, language) == 0 ? Result::kFailed : Result::kOk;
}

Result Movie::InitRendering(unsigned short width, unsigned short height, unsigned long maxVertexCount) {
    if (width == 0 && height == 0) {
        width = m_width;
        height = m_height;
    }
    // Each side falls back on its own: 4000 x 600 for a 1280 x 720 movie becomes 1280 x 600.
    if (width > 2880) width = m_width;
    if (height > 2880) height = m_height;
    return Counted([&] { return FI_InitHardwareRendering(m_core, width, height, Clamp32(maxVertexCount)); },
                   [](int answer, int error) { return answer == 1 ? Result(error) : Result(Result::kFailed); });
}

Result Movie::SetClipping(Rect16 rect) {
    // Inverted rectangles count as empty too, so left 50 with right 10 clips to the whole movie.
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        rect = Rect16{0, 0, std::int16_t(m_width), std::int16_t(m_height)};
    }
    // Fields are matched by name because the core's rectangle places right ahead of top.
    const FI_Rect16 core{.left = rect.left, .right = rect.right, .top = rect.top, .bottom = rect.bottom};
    return FI_SetHardwareClippingRect(m_core, &core) == 0 ? Result::kFailed : Result::kOk;
}

// Destroying the core while one of its functions is still running would pull it from under that
// function, so unloading has to wait for true.
bool Movie::CanUnload() const { return !FI_IsInsideFI_Func(m_core); }

Result Movie::InternalTick(unsigned long long time, bool untimed, long maxFrames) {
    // The clock moves before the core plays and keeps the new time even if the play fails.
    m_clock += time;
    // Brings the count into 1 to INT_MAX, so 0 and negative limits still play one frame.
    const int frames = maxFrames > INT_MAX ? INT_MAX : maxFrames < 1 ? 1 : int(maxFrames);
    return Counted([&] { return FI_DoPlayNoUpdate(m_core, untimed, frames); },
                   [](int answer, int error) {
                       // Handled here because FrameAnswer, which Render shares, would turn 6 into
                       // a plain failure.
                       if (answer == 6) return Result(Result::kCoreBusy);
                       return FrameAnswer(answer, error);
                   });
}

bool Movie::IsDataDamaged() const {
    return m_core != nullptr && m_core->player != nullptr && m_core->player->RootDamaged();
}

Result Movie::Tick(unsigned long long time, Player::TickMode mode, long maxFrames) {
    m_state->resourceManager.Tick();
    m_state->streamManager.Tick();
    // Only catch-up mode may play several frames in a tick; the other modes ignore maxFrames.
    const long limit = mode == Player::kTickCatchUp ? (maxFrames == 0 ? 1 : maxFrames) : 1;
    const Result core = InternalTick(time, mode == Player::kTickUntimed, limit);
    const Result tweens = m_state->tweener.Tick(time, m_state);
    // Tweens advance even when the core failed. If both fail the core's result is reported; a
    // tween failure shows only when the core did not fail.
    return !core.HasFailed() && tweens.HasFailed() ? tweens : core;
}

Result Movie::Render() {
    // Opened before the core call, so queued items are gone before the update starts, and it stays
    // open until the update has returned.
    SafeToReleaseResourceGuard guard(*this);
    return Counted([&] { return FI_Update(m_core, 0); }, FrameAnswer);
}

Result Movie::SendEvent(const char16_t* name, unsigned short argc, const char16_t* const* args) {
    // The count travels as 16 bits: argc + 1 must not wrap past 64.
    if (name == nullptr || std::uint16_t(argc + 1) > 64 || argc > 63) return Result::kBadArgument;
    // Room for the name and 63 arguments, the most the check above lets through.
    FI_Text texts[64];
    const unsigned count = unsigned(argc) + 1;
    for (unsigned i = 0; i < count; ++i) {
        // Arguments shift by one: args[0] lands in texts[1]. A null array or a null entry is sent
        // as an empty string, so the count the core sees still matches argc.
        const char16_t* text = i == 0 ? name : (args != nullptr ? args[i - 1] : nullptr);
        if (text == nullptr) text = u"";
        std::uint32_t length = 0;
        while (text[length] != 0) ++length;
        // Only the pointer is stored; the caller's strings must stay valid until the core call
        // returns.
        texts[i] = FI_Text{text, 2, length};
    }
    return Counted([&] { return FI_SendEvent(m_core, int(count), texts); },
                   [](int answer, int error) {
                       // 6: extended events are not enabled; nobody took it.
                       if (answer == 0 || answer == 6) return Result(Result::kEventIgnored);
                       return Result(error);
                   });
}

Result Movie::SendKeyEvent(Player::KeyCode code, Player::KeyState state, unsigned long flags) {
    if (code < 1 || code > 255) return Result::kBadArgument;
    // Only the low eight flag bits reach the core: 0x102 arrives as 2.
    const FI_KeyInfo key{0, std::uint16_t(code), std::uint8_t(flags & 0xFF), nullptr};
    const int event = state == Player::kKeyDown ? 16 : state == Player::kKeyUp ? 17 : 0;
    Result result = Counted([&] { return FI_OfferKeyEvent(m_core, &key, event); },
                            [](int answer, int error) { return answer == 1 ? Result(error) : Result(Result::kFailed); });
    if (result.HasFailed()) return result;
    // Plays at most one frame without moving the clock, right after the event. A successful event
    // therefore reports this play's result, which may be that no frame was due.
    return InternalTick(0, false, 1);
}

Result Movie::SendMouseEvent(unsigned short x, unsigned short y, Player::MouseState state, long value,
                             Player::MouseIndex index, Player::MouseButton button) {
    unsigned short width = 0, height = 0;
    m_state->GetViewport(width, height);
    // Coordinates are unsigned, so the upper bound is enough: a width of 1280 accepts x from 0 to
    // 1279.
    if (x >= width || y >= height) return Result::kOutsideViewport;
    if (index < 0 || index > 3 || button < 0 || button > 2) return Result::kBadArgument;
    const int event = state == Player::kMouseDown ? 32
                      : state == Player::kMouseUp ? 33
                      : state == Player::kMouseMove ? 34
                      : state == Player::kMouseOther ? 35
                                                     : 0;
    // long can be wider than int, so an extreme value is held at the nearest limit and keeps its
    // sign.
    const int extra = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    Result result = Counted([&] { return FI_OfferMouseEvent(m_core, index, button, x, y, event, extra); },
                            [](int answer, int error) { return answer == 1 ? Result(error) : Result(Result::kFailed); });
    if (result.HasFailed()) return result;
    return InternalTick(0, false, 1);
}

Result Movie::SetProperty(ScriptThread* clip, FI_PropertyId property, double value, double extra) {
    if (clip == nullptr) return Result::kBadArgument;
    // For this core call 0 means success, the reverse of the calls around it.
    return Counted([&] { return FI_SetFlashPropertyDouble(m_core, clip, property, value, extra); },
                   [](int answer, int error) { return answer == 0 ? Result(error) : Result(Result::kFailed); });
}

Result Movie::GetBackgroundColor(Color& color) const {
    std::uint8_t bytes[4] = {};
    if (FI_GetBackgroundColor(m_core, bytes) == 0) return Result::kFailed;
    // The core writes a byte to ignore, then blue, green, red: stored order.
    color.a = 255;
    color.b = bytes[1];
    color.g = bytes[2];
    color.r = bytes[3];
    return Result::kOk;
}

void Movie::ReleaseNow(const VertexCache& cache) {
    Renderer* renderer = m_state->renderer;
    // The byte count drops only if the renderer accepted the deletion. It stops at 0: releasing
    // 300 from a count of 100 must not wrap to a huge number.
    if (renderer->DeleteVertexCache(cache.cache) >= 0) {
        const std::uint32_t size = Clamp32(cache.size);
        m_state->rendererCacheBytes = size > m_state->rendererCacheBytes ? 0 : m_state->rendererCacheBytes - size;
    }
}

// The size is queued with the cache because ReleaseNow needs it later for the renderer's byte
// count.
void Movie::ReleaseClientVertexCache(void* cache, unsigned long size) {
    if (m_safeToRelease) {
        ReleaseNow(VertexCache{cache, size});
    } else {
        m_deferredCaches.PushBack(VertexCache{cache, size});
    }
}

// The reference passed in is given up here: it is released now, or the queue holds it until the
// next guard opens. Sounds and gradients follow the same rule.
void Movie::ReleaseTexture(SharedTexture* texture) {
    if (texture == nullptr) return;
    if (m_safeToRelease) {
        texture->Release();
    } else {
        m_deferredTextures.PushBack(texture);
    }
}

void Movie::ReleaseSound(SharedSound* sound) {
    if (sound == nullptr) return;
    if (m_safeToRelease) {
        sound->Release();
    } else {
        m_deferredSounds.PushBack(sound);
    }
}

void Movie::ReleaseGradient(SharedGradient* gradient) {
    if (gradient == nullptr) return;
    if (m_safeToRelease) {
        gradient->Release();
    } else {
        m_deferredGradients.PushBack(gradient);
    }
}

void Movie::ReleaseDeferred() {
    // The guard sets m_safeToRelease before calling this, so a release that leads back into the
    // movie acts at once and does not append to a list being walked.
    for (const VertexCache& cache : m_deferredCaches) ReleaseNow(cache);
    for (SharedResource* sound : m_deferredSounds) sound->Release();
    for (SharedResource* texture : m_deferredTextures) texture->Release();
    for (SharedResource* gradient : m_deferredGradients) gradient->Release();
    while (!m_deferredCaches.Empty()) m_deferredCaches.PopBack();
    while (!m_deferredSounds.Empty()) m_deferredSounds.PopBack();
    while (!m_deferredTextures.Empty()) m_deferredTextures.PopBack();
    while (!m_deferredGradients.Empty()) m_deferredGradients.PopBack();
}

// The earlier flag is kept so that guards can nest: closing an inner one leaves releases immediate
// for the outer one.
Movie::SafeToReleaseResourceGuard::SafeToReleaseResourceGuard(Movie& movie)
    : m_movie(movie), m_previous(movie.m_safeToRelease) {
    m_movie.m_safeToRelease = true;
    m_movie.ReleaseDeferred();
}

// The movie's reference lasts until it is replaced or the members are destroyed. That happens
// after the destructor body has destroyed the core, so a buffer still set then outlives the core.
void Movie::SetSharedBuffer(VeskGear::RefCountedPtr<SharedBuffer> buffer) { m_data = buffer; }

}  // namespace vesk
