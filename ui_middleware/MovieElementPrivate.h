#pragma once
// A named place for one clip of a player's movie. Two owners count apart:
// the handles (MovieElement) and the clip binding (visible, or hidden with a
// count). The element goes when neither holds it. The player's registry
// keys it by the CRC-32 of its name; everything here runs under the
// player's lock. A clip's pointer to the element (its visible one, or its
// hidden one while the hidden count is above 0) is set exactly while the
// element is bound to it that way: no clip holds an element that could go
// without it.
#include <cstdint>

#include "platform/swf/FI.h"
#include "ui_middleware/PlayerMutex.h"
#include "ui_middleware/PlayerWeakReference.h"
#include "ui_middleware/gear/GearBasicString.h"
#include "ui_middleware/gear/RefCountedPtr.h"

namespace vesk {

class MovieElement;
class PlayerPrivate;

class MovieElementPrivate {
public:
    using CallBack = void (*)(MovieElement& element);

    // The element of that name, made when the registry has none; counts no
    // handle. A found element moves into the first free slot before it.
    static MovieElementPrivate* Get(PlayerPrivate* state, const char16_t* name);
    // CRC-32 over the UTF-16 units, high byte first, the terminator excluded.
    static std::uint32_t NameKey(const char16_t* name);

    void CppAddRef() { ++m_handleCount; }
    void CppRelease();

    // Binds the clip visibly, taking the element from any other binding.
    void ASRegister(ScriptThread* clip);
    // Ends a visible binding; a hidden one is left alone.
    void ASRelease();
    // Binds the clip hidden, or counts one more hidden registration of the
    // clip bound hidden already; refused while bound in any other way.
    void ASRegisterHidden(ScriptThread* clip);
    // Gives back one hidden registration (all: every one, the clip is going
    // and clears its own pointer); nothing while bound visibly.
    void ASReleaseHidden(bool all);

    bool HasCallBack(FI_MovieElementCallbackType type) const;
    static bool IsRenderCallBack(FI_MovieElementCallbackType type) { return unsigned(type) < 2; }
    void ExecuteCallBack(FI_MovieElementCallbackType type);

    const char16_t* GetName() const { return m_name.CStr(); }
    ScriptThread* GetClip() const { return m_clip; }
    // Null once the player is gone.
    PlayerPrivate* GetPlayerState() const { return m_player.GetPtr() != nullptr ? m_player->GetTarget() : nullptr; }
    const VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex>& GetLock() const { return m_lock; }
    std::int32_t GetHandleCount() const { return m_handleCount; }
    std::int32_t GetHiddenCount() const { return m_hiddenCount; }

private:
    friend struct MovieElementPrivateTestAccess;  // tests set the callbacks no operation sets
    MovieElementPrivate(PlayerPrivate* state, const char16_t* name);
    ~MovieElementPrivate();
    // Frees the element when no handle and no clip hold it.
    void DestroyIfUnused();
    bool IsHidden() const { return m_hiddenCount > 0; }
    // Clears the bound clip's pointer and the hidden count; frees nothing.
    void Unbind();

    std::int32_t m_handleCount = 0;
    std::int32_t m_hiddenCount = 0;
    VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex> m_lock;
    VeskGear::GearBasicString<char16_t> m_name;
    PlayerWeakReference::Ptr m_player;
    ScriptThread* m_clip = nullptr;
    CallBack m_callBacks[2] = {nullptr, nullptr};
};

}  // namespace vesk
