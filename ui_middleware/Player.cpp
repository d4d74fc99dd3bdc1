/*
 * The public face of a player: each operation tests for the private state, takes its lock and
 * hands the work to the state or to its movie. Operations that return a Result do this through
 * Locked, or through WithMovie when a movie must be present. Queries that return a plain value
 * repeat the test and the lock by hand, because they answer a missing state with a fallback value
 * instead of an error. The state is made in the constructor or not at all, and lives until the
 * destructor.
 */
#include "ui_middleware/Player.h"

#include <new>

#include "base/core/FatalError.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/PlayerPrivate.h"

namespace vesk {

namespace {

// Runs work under the player's lock; -13 without private state.
template <typename Work>
Result Locked(PlayerPrivate* state, Work work) {
    // The lock is reached through the state, so this test has to come before it.
    if (state == nullptr) return Result::kNoPrivateState;
    PlayerLock hold(state);
    return work(*state);
}

// The same for operations that need a movie.
template <typename Work>
Result WithMovie(PlayerPrivate* state, Work work) {
    // The movie check and the work share one hold of the lock, so another thread cannot unload the
    // movie between them. When the check fails, work does not run and the check's own code is
    // returned.
    return Locked(state, [&](PlayerPrivate& s) {
        Result check = s.CheckMovie();
        return check.HasFailed() ? check : work(*s.movie);
    });
}

}  // namespace

Player::Player() {
    if (!Engine::IsInitialized()) return;
    void* memory = MemAllocStub::AllocAligned(sizeof(PlayerPrivate), 8, nullptr, nullptr, 0);
    if (memory == nullptr) return;
    // The derived part of the player does not exist yet: a virtual hook called from the state's
    // constructor would run the version in Player, not the game's.
    auto* state = new (memory) PlayerPrivate(this);
    // A state that did not come up properly is taken down here, so m_private is set only to one
    // that passed this test.
    if (!state->IsUsable()) {
        state->~PlayerPrivate();
        MemAllocStub::Free(memory);
        return;
    }
    m_private = state;
}

// The game's derived part is already gone at this point, so a hook called during the teardown runs
// the version in Player.
Player::~Player() {
    if (m_private == nullptr) return;
    PlayerLock hold(m_private);
    // Freeing the movie under its own core's call would pull the core's
    // memory from under it.
    if (m_private->movie != nullptr && !m_private->movie->CanUnload()) {
        FatalError("vesk::Player destroyed inside a call of its own movie's core");
    }
    // The state was built by placement new, so its destructor is called by hand before the memory
    // goes back. m_private stays set meanwhile, so teardown code that asks the player for its
    // state still finds it.
    m_private->~PlayerPrivate();
    MemAllocStub::Free(m_private);
    m_private = nullptr;
}

const char* Player::GetDescription() const {
    if (m_private == nullptr) return nullptr;
    PlayerLock hold(m_private);
    // Empty rather than null, since null stands for a player without state.
    return "";
}

void Player::OnFrameIntervalChanged(unsigned long long) {}
void Player::OnMovieInfoLoaded(MovieInfo) {}
void Player::OnEventListenerRegistered(const char16_t*) {}
void Player::OnEventListenerUnregistered(const char16_t*) {}

Result Player::ResolveFileId(FileType, const char* name, BasicStringInterface<char>& path) {
    // The name itself serves as the path, so a game whose names are already paths needs no
    // override.
    path = name;
    return Result::kOk;
}

Result Player::ResolveFileType(FileType type, const char*, const char*, FileType& resolvedType) {
    resolvedType = type;
    return Result::kOk;
}

Result Player::LoadMovie(const char* name) {
    // Uses Locked rather than WithMovie, since a player without a movie must be able to load one.
    return Locked(m_private, [&](PlayerPrivate& s) { return s.LoadMovie(name); });
}

Result Player::UnloadMovie() {
    return Locked(m_private, [&](PlayerPrivate& s) { return s.UnloadMovie(); });
}

Result Player::Tick(unsigned long long time, TickMode mode, long maxFrames) {
    // The lock is recursive, so code called during the tick can call this player again on the same
    // thread, while other threads wait until the whole tick is done.
    return WithMovie(m_private, [&](Movie& movie) { return movie.Tick(time, mode, maxFrames); });
}

Result Player::Render() {
    return WithMovie(m_private, [&](Movie& movie) { return movie.Render(); });
}

Result Player::SendEvent(const char16_t* name) const { return SendEvent(name, 0, nullptr); }

Result Player::SendEvent(const char16_t* name, unsigned short argc, const char16_t* const* args) const {
    return WithMovie(m_private, [&](Movie& movie) { return movie.SendEvent(name, argc, args); });
}

Result Player::SendKeyEvent(KeyCode code, KeyState state, unsigned long flags) {
    return WithMovie(m_private, [&](Movie& movie) { return movie.SendKeyEvent(code, state, flags); });
}

Result Player::SendMouseEvent(unsigned short x, unsigned short y, MouseState state, long value, MouseIndex index,
                              MouseButton button) {
    return WithMovie(m_private,
                     [&](Movie& movie) { return movie.SendMouseEvent(x, y, state, value, index, button); });
}

Result Player::SetActionScriptBridge(ActionScriptBridge* bridge) {
    return Locked(m_private, [&](PlayerPrivate& s) {
        // The address is stored, not a copy, so the bridge must live as long as the player may use
        // it. Null becomes the shared null bridge, which keeps this pointer usable without a test.
        s.bridge = bridge != nullptr ? bridge : &NullObject::GetInstance<ActionScriptBridge>();
        return Result(Result::kOk);
    });
}

Result Player::SetRenderer(Renderer* renderer) {
    return Locked(m_private, [&](PlayerPrivate& s) { return s.SetRenderer(renderer); });
}

Result Player::SetLocalizer(Localizer* localizer) {
    return Locked(m_private, [&](PlayerPrivate& s) {
        s.localizer = localizer != nullptr ? localizer : &NullObject::GetInstance<Localizer>();
        return Result(Result::kOk);
    });
}

Result Player::SetLanguage(const char* language) {
    return Locked(m_private, [&](PlayerPrivate& s) {
        // Tested before anything is written, so a refused call leaves the earlier language in
        // place.
        if (s.movie != nullptr) return Result(Result::kLanguageLocked);
        // A null language is stored as the empty string, so null and "" have the same effect.
        s.language.Assign(language != nullptr ? language : "");
        return Result(Result::kOk);
    });
}

Result Player::EnableBitmapListRendering(bool enable) {
    return Locked(m_private, [&](PlayerPrivate& s) {
        s.bitmapListRendering = enable;
        return Result(Result::kOk);
    });
}

// The lock covers reading the pointer, not using it afterwards: once this returns, another thread
// may set a different renderer. The same goes for the localizer and the bridge.
Renderer* Player::GetRenderer() const {
    if (m_private == nullptr) return nullptr;
    PlayerLock hold(m_private);
    return m_private->renderer;
}

Localizer* Player::GetLocalizer() const {
    if (m_private == nullptr) return nullptr;
    PlayerLock hold(m_private);
    return m_private->localizer;
}

SoundMixer* Player::GetSoundMixer() const {
    if (m_private == nullptr) return nullptr;
    PlayerLock hold(m_private);
    return m_private->soundMixer;
}

ActionScriptBridge* Player::GetActionScriptBridge() const {
    if (m_private == nullptr) return nullptr;
    PlayerLock hold(m_private);
    return m_private->bridge;
}

PlayerController* Player::GetPlayerController() const {
    // One controller shared by the players without state, so the caller gets a usable address in
    // either case.
    if (m_private == nullptr) return &PlayerPrivate::ms_uninitializedController;
    PlayerLock hold(m_private);
    return &m_private->controller;
}

Result Player::GetBackgroundColor(Color& color) const {
    return WithMovie(m_private, [&](Movie& movie) { return movie.GetBackgroundColor(color); });
}

Result Player::GetDimensions(unsigned short& width, unsigned short& height) const {
    // On failure the body does not run and both outputs keep the caller's values, so they mean
    // something only when the result is kOk.
    return WithMovie(m_private, [&](Movie& movie) {
        width = movie.GetWidth();
        height = movie.GetHeight();
        return Result(Result::kOk);
    });
}

// The viewport belongs to the player's state, not to the movie, so its size and origin can be
// asked for before a movie is loaded.
Result Player::GetViewportSize(unsigned short& width, unsigned short& height) const {
    return Locked(m_private, [&](PlayerPrivate& s) {
        s.GetViewport(width, height);
        return Result(Result::kOk);
    });
}

Result Player::GetViewportOrigin(short& x, short& y) const {
    return Locked(m_private, [&](PlayerPrivate& s) {
        x = s.viewportX;
        y = s.viewportY;
        return Result(Result::kOk);
    });
}

bool Player::IsVertexCacheEnabled() const {
    if (m_private == nullptr) return false;
    PlayerLock hold(m_private);
    return m_private->vertexCachesEnabled;
}

std::uint32_t Player::GetMinVertexCountPerCache() const {
    // A caller that must tell this 0 from a stored one can test GetPrivate for null.
    if (m_private == nullptr) return 0;
    PlayerLock hold(m_private);
    return m_private->minVertexCountPerCache;
}

}  // namespace vesk
