#include "ui_middleware/MovieElementPrivate.h"

#include <new>

#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/MovieElement.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/gear/Hash.h"

namespace vesk {

std::uint32_t MovieElementPrivate::NameKey(const char16_t* name) {
    // Built byte by byte so the key does not depend on the host's order.
    unsigned char bytes[256];
    std::uint32_t crc = 0xFFFFFFFFu;
    unsigned int used = 0;
    auto flush = [&] {
        for (unsigned int i = 0; i < used; ++i) crc = VeskGear::Private::CRC_CCITT[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
        used = 0;
    };
    for (const char16_t* unit = name; unit != nullptr && *unit != 0; ++unit) {
        bytes[used++] = static_cast<unsigned char>(*unit >> 8);
        bytes[used++] = static_cast<unsigned char>(*unit & 0xFF);
        if (used == sizeof bytes) flush();
    }
    flush();
    return crc ^ 0xFFFFFFFFu;
}

MovieElementPrivate* MovieElementPrivate::Get(PlayerPrivate* state, const char16_t* name) {
    const std::uint32_t key = NameKey(name);
    auto& slots = state->movieElementSlots;
    // A slot is free when it holds no element: a name may well have CRC 0.
    long firstFree = -1;
    for (std::uint32_t i = 0; i < slots.Size(); ++i) {
        PlayerPrivate::MovieElementSlot& slot = slots[i];
        if (slot.element == nullptr) {
            if (firstFree < 0) firstFree = long(i);
            continue;
        }
        if (slot.crc != key) continue;
        MovieElementPrivate* found = slot.element;
        if (firstFree >= 0) {
            slots[unsigned(firstFree)] = slot;
            slot = PlayerPrivate::MovieElementSlot{};
        }
        return found;
    }
    void* memory = MemAllocStub::AllocAligned(sizeof(MovieElementPrivate), 8, state->owner, nullptr, 0);
    if (memory == nullptr) return nullptr;
    auto* element = new (memory) MovieElementPrivate(state, name);
    const PlayerPrivate::MovieElementSlot entry{key, element};
    if (firstFree >= 0) {
        slots[unsigned(firstFree)] = entry;
    } else {
        slots.PushBack(entry);
    }
    return element;
}

MovieElementPrivate::MovieElementPrivate(PlayerPrivate* state, const char16_t* name)
    : m_lock(state->lock), m_player(state->GetPlayerWeakRef()) {
    m_name.Assign(name);
}

MovieElementPrivate::~MovieElementPrivate() {
    if (PlayerPrivate* state = GetPlayerState()) {
        auto& slots = state->movieElementSlots;
        for (std::uint32_t i = 0; i < slots.Size(); ++i) {
            if (slots[i].element == this) {
                slots[i] = PlayerPrivate::MovieElementSlot{};
                break;
            }
        }
    }
}

void MovieElementPrivate::DestroyIfUnused() {
    if (m_handleCount != 0 || m_clip != nullptr) return;
    this->~MovieElementPrivate();
    MemAllocStub::Free(this);
}

void MovieElementPrivate::CppRelease() {
    --m_handleCount;
    DestroyIfUnused();
}

void MovieElementPrivate::Unbind() {
    if (m_clip == nullptr) return;
    if (IsHidden()) {
        FI_SetHiddenMovieElementPrivate(m_clip, nullptr);
    } else {
        FI_SetMovieElementPrivate(m_clip, nullptr);
    }
    m_clip = nullptr;
    m_hiddenCount = 0;
}

void MovieElementPrivate::ASRegister(ScriptThread* clip) {
    if (m_clip == clip && !IsHidden()) return;
    // A visible registration takes the element from whichever binding held
    // it, so that no clip keeps a pointer to an element it no longer has.
    Unbind();
    if (clip == nullptr) {
        DestroyIfUnused();
        return;
    }
    FI_SetMovieElementPrivate(clip, this);
    m_clip = clip;
}

void MovieElementPrivate::ASRelease() {
    // Only the visible binding is the caller's to release.
    if (m_clip == nullptr || IsHidden()) return;
    Unbind();
    DestroyIfUnused();
}

void MovieElementPrivate::ASRegisterHidden(ScriptThread* clip) {
    if (clip == nullptr) return;
    if (m_clip == nullptr) {
        FI_SetHiddenMovieElementPrivate(clip, this);
        m_clip = clip;
    } else if (m_clip != clip || !IsHidden()) {
        // Bound otherwise (visibly, or hidden to another clip): that binding
        // stays and this clip gets no pointer, so no count is taken either.
        return;
    }
    ++m_hiddenCount;
}

void MovieElementPrivate::ASReleaseHidden(bool all) {
    // A visible binding carries no hidden count to give back.
    if (m_clip != nullptr && IsHidden()) {
        if (all) {
            m_hiddenCount = 0;
            m_clip = nullptr;
        } else if (m_hiddenCount == 1) {
            Unbind();  // the last registration: the clip's pointer goes too
        } else {
            --m_hiddenCount;
        }
    }
    DestroyIfUnused();
}

bool MovieElementPrivate::HasCallBack(FI_MovieElementCallbackType type) const {
    return IsRenderCallBack(type) && m_callBacks[type] != nullptr;
}

void MovieElementPrivate::ExecuteCallBack(FI_MovieElementCallbackType type) {
    if (!HasCallBack(type)) return;
    MovieElement handle(this);
    m_callBacks[type](handle);
}

}  // namespace vesk
