/*
 * Holds the alias table and registers it with a file system from top to bottom.
 */
#include "base/files/GameShortcuts.h"

#include "base/files/FileSystem.h"

const GameShortcuts::Entry GameShortcuts::kTable[kCount] = {
    {"[PP]", "/"},
    {"[CP]", "/common"},
    {"[SP]", "/"},
    {"[PFP]", "wii"},
    {"[GCP]", "[CP]"},
    {"[SCP]", "[CP]"},
    {"[DLC]", ""},
    {"[ZKCommon]", "[PP]/Common"},
    {"[CommonScripts]", "[ZKCommon]/Scripts"},
    {"[ZKVesk]", "[PP]/wii/UI"},
    {"[SOUND_BASE]", "[PP]/wii/Sound"},
    {"[ZKIcons]", "[PP]/wii/Icons"},
    {"[ZKLogos]", "[PP]/wii/Logos"},
    {"[ANIM_LINKS]", "[PP]/Common/AnimationLinks"},
    {"[Scripts]", "[PP]/wii/Scripts"},
    {"[ZKPanelBG]", "[PP]/wii/Backgrounds"},
    {"[LOCADB]", "[CP]/Localization"},
};

void GameShortcuts::SetAll(FileSystem* fileSystem) {
    // Keep the table order: "[ZKCommon]" must be stored before "[CommonScripts]", whose path uses
    // it, and "[PP]" and "[CP]" before their users.
    for (const Entry& entry : kTable) fileSystem->SetShortcut(entry.alias, entry.path);
}
