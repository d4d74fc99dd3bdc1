#pragma once
// The identity of a file everywhere in the middleware: the path the player
// resolved (identity, cache key) and the name as it was asked for (not part
// of identity). Copies share both string representations.
#include "ui_middleware/Player.h"
#include "ui_middleware/gear/GearBasicString.h"

namespace vesk {

class FileId {
public:
    FileId() = default;

    // Resolves name through the player; a negative answer leaves out as it
    // was and is returned unchanged.
    static Result Resolve(Player* player, Player::FileType type, const char* name, FileId& out);

    // The resolved path, terminated (empty when it never held text).
    const char* CStr() const { return m_resolvedPath.CStr(); }
    const char* GetRequestedName() const { return m_requestedName.CStr(); }
    const VeskGear::GearBasicString<char>& GetResolvedPath() const { return m_resolvedPath; }
    const VeskGear::GearBasicString<char>& GetRequestedNameString() const { return m_requestedName; }
    // The cache's hash of the resolved path (ResourceKeys.h), worked out once
    // when it is resolved: every cache lookup would otherwise walk the path.
    std::uint32_t GetPathHash() const { return m_pathHash; }

private:
    VeskGear::GearBasicString<char> m_resolvedPath;
    VeskGear::GearBasicString<char> m_requestedName;
    std::uint32_t m_pathHash = 0;  // of an empty path
};

}  // namespace vesk
