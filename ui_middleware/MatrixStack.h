#pragma once
// One of a movie's renderer matrix stacks: never empty (created with one
// identity; popping the last entry is refused, so the top always exists).
// Operations act on the top; products apply the new matrix first to vertices
// (top := top x M).
#include <cstdint>

#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/gear/BaseSacVector.h"
#include "ui_middleware/gear/Matrix44.h"

namespace vesk {

class Player;

class MatrixStack {
public:
    using Matrix = VeskGear::Matrix44<float>;

    // The default container interface with 16-byte alignment, for matrices.
    class AlignedContainerInterface {
    public:
        static constexpr unsigned long kAlignment = 16;

        explicit AlignedContainerInterface(Player* player = nullptr) : m_player(player) {}
        void* Alloc(unsigned long bytes) const {
            return MemAllocStub::AllocAligned(bytes, kAlignment, m_player, nullptr, 0);
        }
        void Free(void* block) const { MemAllocStub::Free(block); }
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

    explicit MatrixStack(Player* player);
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;

    // Pushes a copy of the top.
    void Push();
    // Drops the top unless it is the only entry.
    void Pop();
    const Matrix& Top() const { return m_items[m_items.Size() - 1]; }
    void Load(const Matrix& matrix) { m_items[m_items.Size() - 1] = matrix; }
    void Multiply(const Matrix& matrix) { Load(Top() * matrix); }
    std::uint32_t Depth() const { return m_items.Size(); }

private:
    VeskGear::BaseSacVector<Matrix, AlignedContainerInterface> m_items;
};

}  // namespace vesk
