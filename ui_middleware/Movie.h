#pragma once
// One loaded movie of a player: owns one core instance (created with the
// player's state as allocation context and this movie as host object) and
// turns the player's requests into core calls and the core's answers into
// Result codes. Counted calls: the call error that the port's error call-out
// stores during a call overrides the core's answer, for that call and every
// enclosing one; it is reset when the outermost call returns. A call that
// ends in -30 stops the player for good. Resources the core gives up while it
// runs script are released at the next Render (or when the movie goes),
// never in the middle of a core call that may still draw with them.
#include <cstdint>

#include "ui_middleware/ASFactory.h"
#include "ui_middleware/Color.h"
#include "ui_middleware/Localizer.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerWeakReference.h"
#include "ui_middleware/Rect16.h"
#include "ui_middleware/RendererPrivate.h"
#include "ui_middleware/SoundMixer.h"
#include "ui_middleware/gear/BaseSacVector.h"
#include "ui_middleware/gear/RefCountedPtr.h"

struct PC_Object;
class ScriptThread;
enum FI_PropertyId : int;

namespace vesk {

class PlayerPrivate;
class SharedBuffer;
class SharedGradient;
class SharedResource;
class SharedSound;
class SharedTexture;

class Movie {
public:
    explicit Movie(PlayerPrivate* state);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Set-up, in the order the player calls them.
    Result Initialize(unsigned long flags);
    Result Load(const unsigned char* data, unsigned long size, bool flag);
    void SetEdgeAntiAliasingMask(unsigned long mask);
    Result SetAdvanceIfInvisible(bool advance);
    Result SetLanguage(const char* language);
    // Both 0: the movie's size; a side above 2880 becomes the movie's.
    Result InitRendering(unsigned short width, unsigned short height, unsigned long maxVertexCount);
    // An empty rectangle clips to the whole movie.
    Result SetClipping(Rect16 rect);

    bool CanUnload() const;

    Result Tick(unsigned long long time, Player::TickMode mode, long maxFrames);
    // Adds time to the clock and plays: 0 the call error; 7 -> 5; 8 -> 6;
    // 6 -> 4; anything else -1.
    Result InternalTick(unsigned long long time, bool untimed, long maxFrames);
    // Whether the core met damaged data in the main timeline: a tick's 5 then
    // means no frame will ever come, where otherwise frame 1 waits for its
    // resources.
    bool IsDataDamaged() const;
    Result Render();
    // -12 for a null name or more than 63 arguments; 1 when nobody took it.
    Result SendEvent(const char16_t* name, unsigned short argc, const char16_t* const* args);
    Result SendKeyEvent(Player::KeyCode code, Player::KeyState state, unsigned long flags);
    Result SendMouseEvent(unsigned short x, unsigned short y, Player::MouseState state, long value,
                          Player::MouseIndex index, Player::MouseButton button);
    // -12 for a null clip; -1 when the core refuses.
    Result SetProperty(ScriptThread* clip, FI_PropertyId property, double value, double extra);
    Result GetBackgroundColor(Color& color) const;

    // The core gives these up; deferred while not safe to release.
    void ReleaseClientVertexCache(void* cache, unsigned long size);
    void ReleaseTexture(SharedTexture* texture);
    void ReleaseSound(SharedSound* sound);
    void ReleaseGradient(SharedGradient* gradient);

    void SetSharedBuffer(VeskGear::RefCountedPtr<SharedBuffer> buffer);
    PlayerWeakReference::Ptr GetPlayerWeakRef() const { return m_weakReference; }

    // For the port's call-outs.
    PlayerPrivate* GetState() const { return m_state; }
    Player* GetPlayer() const;
    PC_Object* GetCore() const { return m_core; }
    std::uint64_t GetClock() const { return m_clock; }
    std::uint64_t GetFrameInterval() const { return m_frameInterval; }
    void SetFrameInterval(std::uint64_t interval) { m_frameInterval = interval; }
    void SetCallError(int error) { m_callError = error; }
    int GetCallError() const { return m_callError; }
    int GetCallDepth() const { return m_callDepth; }
    void EnterCall() { ++m_callDepth; }
    void LeaveCall() {
        if (--m_callDepth == 0) m_callError = 0;
    }
    LocalizerPrivate& GetLocalizerPrivate() { return m_localizer; }
    SoundMixerPrivate& GetSoundMixerPrivate() { return m_soundMixer; }
    RendererPrivate& GetRendererPrivate() { return m_renderer; }
    ASFactory& GetASFactory() { return m_values; }
    std::uint16_t GetWidth() const { return m_width; }
    std::uint16_t GetHeight() const { return m_height; }

    // Opens a release guard: deferred items go now and releases act at once
    // until it closes.
    class SafeToReleaseResourceGuard {
    public:
        explicit SafeToReleaseResourceGuard(Movie& movie);
        ~SafeToReleaseResourceGuard() { m_movie.m_safeToRelease = m_previous; }
        SafeToReleaseResourceGuard(const SafeToReleaseResourceGuard&) = delete;
        SafeToReleaseResourceGuard& operator=(const SafeToReleaseResourceGuard&) = delete;

    private:
        Movie& m_movie;
        bool m_previous;
    };

private:
    struct VertexCache {
        void* cache;
        unsigned long size;
    };

    // One counted core call: answer() runs it, map() turns its answer into a
    // result given the call error (which stands when negative).
    template <typename Call, typename Map>
    Result Counted(Call call, Map map);
    void ReleaseNow(const VertexCache& cache);
    void ReleaseDeferred();

    PlayerPrivate* m_state;
    PC_Object* m_core = nullptr;
    std::uint64_t m_clock = 0;
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    std::uint64_t m_frameInterval = 0;
    int m_callError = 0;
    int m_callDepth = 0;
    SoundMixerPrivate m_soundMixer;
    LocalizerPrivate m_localizer;
    RendererPrivate m_renderer;
    VeskGear::RefCountedPtr<SharedBuffer> m_data;
    bool m_safeToRelease = false;
    VeskGear::BaseSacVector<VertexCache> m_deferredCaches;
    VeskGear::BaseSacVector<SharedResource*> m_deferredTextures;
    VeskGear::BaseSacVector<SharedResource*> m_deferredSounds;
    VeskGear::BaseSacVector<SharedResource*> m_deferredGradients;
    PlayerWeakReference::Ptr m_weakReference;
    ASFactory m_values;
};

}  // namespace vesk
