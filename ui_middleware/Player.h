#pragma once
// The game's player. Only what resources need so far: the file types, the
// two resolution hooks with their base answers, the localizer slot and a
// private state with the player's lock (made only while the engine runs; a
// player without it answers -13). Lacks: movie loading and every other
// player operation.
#include "ui_middleware/BasicStringInterface.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Localizer;
class PlayerPrivate;

class Player {
public:
    enum FileType : int {
        kTexture = 0,
        kFontDescriptor = 1,
        kMovie = 2,
        kSound = 3,
        kURLStream = 4,
    };

    Player();
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Maps a name a movie uses to a file path. Base: the name unchanged.
    virtual Result ResolveFileId(FileType type, const char* name, BasicStringInterface<char>& path);
    // Lets the game change the type of a resolved file. Base: type unchanged.
    virtual Result ResolveFileType(FileType type, const char* name, const char* resolvedPath,
                                   FileType& resolvedType);

    // Null selects the null localizer; -13 without private state.
    Result SetLocalizer(Localizer* localizer);
    Localizer* GetLocalizer() const;

    // Null when the player was made while the engine was stopped.
    PlayerPrivate* GetPrivate() const { return m_private; }

private:
    PlayerPrivate* m_private = nullptr;
};

}  // namespace vesk
