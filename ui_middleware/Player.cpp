#include "ui_middleware/Player.h"

#include "ui_middleware/NullObject.h"

namespace vesk {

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
