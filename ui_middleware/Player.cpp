#include "ui_middleware/Player.h"

#include <new>

#include "ui_middleware/Engine.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/gear/MemHelperAlloc.h"

namespace vesk {

Player::Player() {
    if (!Engine::IsInitialized()) return;
    void* lockMemory = VeskGear::MemHelperAlloc<PlayerMutex::RefCountedMutex>(1, 0, this, nullptr, 0);
    if (lockMemory == nullptr) return;
    auto* mutex = new (lockMemory) PlayerMutex::RefCountedMutex();
    mutex->AddRef();  // held here until the private state holds its own
    void* memory = VeskGear::MemHelperAlloc<PlayerPrivate>(1, 0, this, nullptr, 0);
    if (memory != nullptr) m_private = new (memory) PlayerPrivate(this, mutex);
    mutex->Release();  // frees the lock when there is no private state
}

Player::~Player() {
    if (m_private == nullptr) return;
    m_private->~PlayerPrivate();
    MemAllocStub::Free(m_private);
}

Result Player::ResolveFileId(FileType, const char* name, BasicStringInterface<char>& path) {
    path = name;
    return Result::kOk;
}

Result Player::ResolveFileType(FileType type, const char*, const char*, FileType& resolvedType) {
    resolvedType = type;
    return Result::kOk;
}

Result Player::SetLocalizer(Localizer* localizer) {
    if (m_private == nullptr) return Result::kNoPrivateState;
    VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex> lock = m_private->lock;
    lock->Lock();
    m_private->localizer = localizer;
    lock->Unlock();
    return Result::kOk;
}

Localizer* Player::GetLocalizer() const {
    Localizer* localizer = m_private != nullptr ? m_private->localizer : nullptr;
    return localizer != nullptr ? localizer : &NullObject::GetInstance<Localizer>();
}

}  // namespace vesk
