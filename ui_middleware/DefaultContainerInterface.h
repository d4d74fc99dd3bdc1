#pragma once
// Allocation interface of the base library's containers: memory through the
// engine hook (alignment 8) on behalf of one player (null: engine-wide).
#include <new>

#include "ui_middleware/MemAllocStub.h"

namespace vesk {

class DefaultContainerInterface {
public:
    static constexpr unsigned long kAlignment = 8;

    constexpr explicit DefaultContainerInterface(Player* player = nullptr) : m_player(player) {}

    // Null when the hook fails or the size cannot reach it.
    void* Alloc(unsigned long bytes) const { return MemAllocStub::AllocAligned(bytes, kAlignment, m_player, nullptr, 0); }
    void Free(void* block) const { MemAllocStub::Free(block); }
    // Runs the destructor in place and frees the memory; null is ignored.
    template <typename T>
    void Destroy(T* object) const {
        if (object == nullptr) return;
        object->~T();
        Free(object);
    }
    Player* GetPlayer() const { return m_player; }

private:
    Player* m_player;
};

}  // namespace vesk
