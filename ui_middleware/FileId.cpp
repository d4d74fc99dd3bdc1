/*
 * Builds a file's identity from the player's answer. All three fields are written together after
 * success, so path and hash stay in step.
 */
#include "ui_middleware/FileId.h"

#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/ResourceKeys.h"

namespace vesk {

Result FileId::Resolve(Player* player, Player::FileType type, const char* name, FileId& out) {
    DefaultBasicString<char> path;
    Result result = player != nullptr ? player->ResolveFileId(type, name, path) : Result(Result::kFailed);
    if (result.HasFailed()) return result;
    out.m_resolvedPath = path.GetString();
    out.m_requestedName.Assign(name);
    // Hashes the stored path, the text that lookups compare.
    out.m_pathHash = HashingMethod<FileId>::OfPath(out.m_resolvedPath);
    return result;
}

}  // namespace vesk
