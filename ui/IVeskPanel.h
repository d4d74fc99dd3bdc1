#pragma once
// One menu movie shown by the game: its player with the game's renderer,
// bridge and localizer, and its background. The host creates, updates, draws
// and deletes it; the panel turns the remote's keys and pointer into movie
// input, ticks the movie, delivers its queued commands and remembers which
// events the movie listens to. Init may run on the panel streamer's thread;
// everything else runs on the main thread, and never before the panel is
// loaded.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

#include "base/core/String.h"
#include "ui/Types.h"
#include "ui_middleware/Player.h"

class IRenderTarget;
class Script;
namespace CData {
class LocaInfo;
}

namespace CVesk {

class CBackBufferDuplicator;
class CVeskActionScriptBridge;
class CVeskBackground;
class CVeskLocalizer;
class CVeskPlayer;
class CVeskRenderer;

class IVeskPanel {
public:
    IVeskPanel(std::uint32_t id, const CData::LocaInfo* loca, CBackBufferDuplicator* duplicator);
    // The player goes first: it still reaches its localizer, renderer and
    // bridge while it unloads.
    virtual ~IVeskPanel();
    IVeskPanel(const IVeskPanel&) = delete;
    IVeskPanel& operator=(const IVeskPanel&) = delete;

    virtual void Update(float dt);
    virtual void Render(IRenderTarget* target) = 0;
    virtual bool IsPanel2D() const = 0;
    virtual Types::EPanelType GetType() const = 0;
    virtual void StartFadeInEffect() {}
    virtual void StartFadeOutEffect() {}
    // Makes the player and loads the movie; a middleware status.
    virtual int Init(const char* folder, const char* movie, Script* script);

    // Init, then reported loaded whatever Init answered.
    int InitSync(const char* folder, const char* movie, Script* script);
    // Queued on the panel streamer: 7.
    int InitAsync(const char* folder, const char* movie, Script* script);
    // Sets the loaded flag and posts "PanelLoadCompleted".
    void NotifyAsyncLoadComplete(bool ok);

    void RegisterKeyEvent(std::uint32_t inputId, vesk::Player::KeyCode code);
    void RegisterEvent(const char* name);
    void ListenToEvents(bool on) { listening = on; }
    void QueueMessage(const Types::Message& message) { messages.push_back(message); }
    void SendKeyEvent(vesk::Player::KeyCode code, vesk::Player::KeyState state, bool force);
    void SendEvent(const char16_t* name, unsigned short count, const char16_t* const* args, bool force);
    // Unloads, sets the language and loads the same movie again. False, with
    // nothing changed, while the movie cannot be unloaded (the change came
    // from its own script): the caller tries again later.
    bool SetLanguage(const char* code);

    std::uint32_t GetID() const { return id; }
    bool IsLoaded() const { return loaded; }
    bool IsListening() const { return listening; }
    bool IsMarkedForDeletion() const { return markedForDeletion; }
    void MarkForDeletion(bool on) { markedForDeletion = on; }
    bool IsEventRegistered(const char* name) const;
    CVeskPlayer* GetPlayer() const { return player; }
    CVeskRenderer* GetRenderer() const { return renderer; }
    CVeskBackground* GetBackground() const { return background; }
    // A load was asked for (sync or async): a second one is ignored, unless
    // the asynchronous load failed.
    bool IsLoadRequested() const { return loadRequested; }
    // The language changed while the load was in flight, or while the movie
    // ran its own script: reload at the next update once loaded.
    bool languagePending = false;

    // One frame of a registered key: true when the key is sent now. hold and
    // timer are the key's hold time and repeat timer.
    static bool StepKeyRepeat(float& hold, float& timer, float dt, bool held);
    // The pointer's pixel on one axis from the normalised aim, inside the movie.
    static int PointerCoordinate(float aim, unsigned short viewport, unsigned short movie);
    // One frame of the pointer button: the mouse state to send (2 held,
    // 1 released, 0 moved) or -1 for nothing.
    static int StepPointer(bool& pointerWasPressed, bool buttonDown, bool pressStarted, bool moved);

    static const float s_inputRepeatRate[6];
    static const float s_inputRepeatRateTimeInterval;

protected:
    void UpdateKeys(float dt);
    void UpdatePointer();

    CVeskPlayer* player = nullptr;
    CVeskRenderer* renderer = nullptr;
    bool listening = false;
    std::uint32_t id;
    CVeskLocalizer* localizer = nullptr;
    CVeskActionScriptBridge* bridge = nullptr;
    CVeskBackground* background = nullptr;
    std::map<std::uint32_t, vesk::Player::KeyCode> keyEvents;
    std::map<String, bool> registeredEvents;
    std::deque<Types::Message> messages;
    std::map<std::uint32_t, float> holdTimes;
    std::map<std::uint32_t, float> repeatTimers;
    const CData::LocaInfo* loca;
    CBackBufferDuplicator* duplicator;
    // Set by a load on any thread (a script may load another panel at once),
    // read where the panels are drawn.
    std::atomic<bool> loaded{false};
    std::atomic<bool> markedForDeletion{false};
    std::uint16_t lastPointerX = 0;
    std::uint16_t lastPointerY = 0;
    bool pointerPressed = false;
    std::atomic<bool> loadRequested{false};
    String folder;
    String movie;
};

}  // namespace CVesk
