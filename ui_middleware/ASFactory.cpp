/*
 * Tracks the value holders it creates so that Clear can release those still outstanding. Store
 * records each new holder, reusing an emptied slot before growing the list, and Delete empties the
 * slot again.
 */
#include "ui_middleware/ASFactory.h"

#include "platform/swf/FI.h"

namespace vesk {

// A null return means creation failed or the list could not grow.
ASValuePrivate* ASFactory::Store(ASValuePrivate* holder) {
    if (holder == nullptr) return nullptr;
    for (ASValuePrivate*& slot : m_holders) {
        if (slot == nullptr) {
            slot = holder;
            return holder;
        }
    }
    const std::uint32_t before = m_holders.Size();
    m_holders.PushBack(holder);
    // No room for the pointer: the holder cannot be tracked, so it goes.
    if (m_holders.Size() == before) {
        FI_ReleaseASValuePrivate(holder);
        return nullptr;
    }
    return holder;
}

ASValuePrivate* ASFactory::CreateASValuePrivate(PC_Object* core) {
    return Store(FI_CreateASValuePrivate(core));
}

ASValuePrivate* ASFactory::CreateASValuePrivateCopy(const ASValuePrivate* holder) {
    return Store(FI_CreateCopyASValuePrivate(const_cast<ASValuePrivate*>(holder)));
}

void ASFactory::Delete(ASValuePrivate* holder) {
    if (holder == nullptr) return;
    // From the back: values mostly go in the reverse order they came.
    for (std::uint32_t i = m_holders.Size(); i-- > 0;) {
        if (m_holders[i] == holder) {
            // Emptied rather than erased, so no other entry moves. From A, B, C, deleting B leaves
            // a gap; deleting C then trims both, leaving A.
            m_holders[i] = nullptr;
            break;
        }
    }
    while (!m_holders.Empty() && m_holders.Back() == nullptr) m_holders.PopBack();
    // Runs even when the holder was not found in the list.
    FI_ReleaseASValuePrivate(holder);
}

void ASFactory::Clear() {
    for (ASValuePrivate* holder : m_holders) {
        if (holder != nullptr) FI_ReleaseASValuePrivate(holder);
    }
    while (!m_holders.Empty()) m_holders.PopBack();
}

}  // namespace vesk
