#include "ui_middleware/Player.h"

#include <new>

#include "ui_middleware/Engine.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/gear/MemHelperAlloc.h"

namespace vesk {

Player::Player() {
    if (!Engine::IsInitialized()) return;
    void* memory = VeskGear::MemHelperAlloc<PlayerPrivate>(1, 0, this, nullptr, 0);
    if (memory != nullptr) m_private = new (memory) PlayerPrivate(this);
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
    m_localizer = localizer;
    return Result::kOk;
}

Localizer* Player::GetLocalizer() const {
    return m_localizer != nullptr ? m_localizer : &NullObject::GetInstance<Localizer>();
}

}  // namespace vesk
