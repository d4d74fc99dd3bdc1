#pragma once
// A movie's registry of core value holders, so that unloading the movie can
// release every holder while the core still exists. A null entry is a free
// slot; new holders take the first free slot.
#include "ui_middleware/gear/BaseSacVector.h"

struct PC_Object;
class ASValuePrivate;

namespace vesk {

class Player;

class ASFactory {
public:
    explicit ASFactory(Player* player) : m_holders(DefaultContainerInterface(player)) {}
    // Holders must have been cleared.
    ~ASFactory() = default;
    ASFactory(const ASFactory&) = delete;
    ASFactory& operator=(const ASFactory&) = delete;

    // Null when the core gives none.
    ASValuePrivate* CreateASValuePrivate(PC_Object* core);
    ASValuePrivate* CreateASValuePrivateCopy(const ASValuePrivate* holder);
    // Tracks a holder the core made for the caller (released when it cannot
    // be tracked); null for null.
    ASValuePrivate* Adopt(ASValuePrivate* holder) { return Store(holder); }
    // Frees the slot, trims free slots from the end, releases the holder.
    void Delete(ASValuePrivate* holder);
    // Releases every holder; the storage stays.
    void Clear();

    std::uint32_t GetSlotCount() const { return m_holders.Size(); }
    ASValuePrivate* GetSlot(unsigned long index) const { return m_holders[index]; }

private:
    ASValuePrivate* Store(ASValuePrivate* holder);

    VeskGear::BaseSacVector<ASValuePrivate*> m_holders;
};

}  // namespace vesk
