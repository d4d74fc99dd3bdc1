/*
 * Shortcuts are expanded first, so a "/common" that only appears through the expansion is replaced
 * too.
 */
#include "base/files/PlatformPath.h"

#include "base/files/FileSystem.h"

String PlatformPath::Decode(const String& path) {
    String mapped = FileSystem::Instance()->DecodePath(path);
    mapped.ReplaceNoCase(String("/common"), String("[PFP]"), 0, false);
    return mapped;
}
