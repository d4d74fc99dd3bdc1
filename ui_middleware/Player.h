#pragma once
// One UI surface of the game: plays at most one movie. The game derives from
// it for the notifications and the file-name resolution. All state lives in
// PlayerPrivate, made only while the engine runs; a player without it
// answers -13 (null, false or 0 for queries). Every operation holds the
// player's recursive lock for its whole duration. "Needs a movie": -11
// without one, -31 once error -30 has stopped the player.
#include <cstdint>

#include "ui_middleware/BasicStringInterface.h"
#include "ui_middleware/Color.h"
#include "ui_middleware/Result.h"

namespace vesk {

class ActionScriptBridge;
class Localizer;
class PlayerController;
class PlayerPrivate;
class Renderer;
class SoundMixer;

struct MovieInfo {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // 0 by 0 first; -12 for null data, -1 for a header the core cannot read
    // (compressed ones included); sizes are the frame's maxima in pixels.
    static Result GetMovieInfoFromBuffer(const unsigned char* data, unsigned long size, MovieInfo& info);
};

class Player {
public:
    enum FileType : int {
        kTexture = 0,
        kFontDescriptor = 1,
        kMovie = 2,
        kSound = 3,
        kURLStream = 4,
    };
    // 2: a frame without waiting for its time; 1: catch up to maxFrames due
    // frames (0 counts as 1); others: at most one due frame.
    enum TickMode : std::int32_t { kTickOne = 0, kTickCatchUp = 1, kTickUntimed = 2 };
    using KeyCode = std::int32_t;
    enum KeyState : std::int32_t { kKeyUp = 0, kKeyDown = 1 };
    // 0 moved, 1 released, 2 held.
    enum MouseState : std::int32_t { kMouseMove = 0, kMouseUp = 1, kMouseDown = 2, kMouseOther = 3 };
    using MouseIndex = std::int32_t;
    using MouseButton = std::int32_t;

    Player();
    // Destroying a player from inside its own movie's core call is a fatal
    // error: the movie would be freed under the core.
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Notifications and resolution hooks, in slot order; the bases do nothing
    // or pass through.
    virtual const char* GetDescription() const;
    virtual void OnFrameIntervalChanged(unsigned long long interval);
    virtual void OnMovieInfoLoaded(MovieInfo info);
    virtual void OnEventListenerRegistered(const char16_t* eventName);
    virtual void OnEventListenerUnregistered(const char16_t* eventName);
    virtual Result ResolveFileId(FileType type, const char* name, BasicStringInterface<char>& path);
    virtual Result ResolveFileType(FileType type, const char* name, const char* resolvedPath, FileType& resolvedType);

    // Movie lifetime.
    Result LoadMovie(const char* name);
    Result UnloadMovie();

    // Per frame; time in microseconds since the previous tick.
    Result Tick(unsigned long long time, TickMode mode, long maxFrames);
    Result Render();

    // Input and events.
    Result SendEvent(const char16_t* name) const;
    Result SendEvent(const char16_t* name, unsigned short argc, const char16_t* const* args) const;
    Result SendKeyEvent(KeyCode code, KeyState state, unsigned long flags);
    Result SendMouseEvent(unsigned short x, unsigned short y, MouseState state, long value, MouseIndex index,
                          MouseButton button);

    // Settings; null selects the null object.
    Result SetActionScriptBridge(ActionScriptBridge* bridge);
    Result SetRenderer(Renderer* renderer);  // -1 while a movie is loaded
    Result SetLocalizer(Localizer* localizer);
    Result SetLanguage(const char* language);  // -19 while a movie is loaded
    Result EnableBitmapListRendering(bool enable);

    // Queries.
    Renderer* GetRenderer() const;
    Localizer* GetLocalizer() const;
    SoundMixer* GetSoundMixer() const;
    ActionScriptBridge* GetActionScriptBridge() const;
    PlayerController* GetPlayerController() const;
    Result GetBackgroundColor(Color& color) const;
    Result GetDimensions(unsigned short& width, unsigned short& height) const;
    Result GetViewportSize(unsigned short& width, unsigned short& height) const;
    Result GetViewportOrigin(short& x, short& y) const;
    bool IsVertexCacheEnabled() const;
    std::uint32_t GetMinVertexCountPerCache() const;

    // Null when the player was made while the engine was stopped.
    PlayerPrivate* GetPrivate() const { return m_private; }

private:
    PlayerPrivate* m_private = nullptr;
};

}  // namespace vesk
