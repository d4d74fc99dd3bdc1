#pragma once
// The game's path shortcuts, in the order they are set: each value is stored
// decoded, so later ones use earlier ones. The game sets them at start-up;
// tools that read a disc as the game does set the same ones from here.
#include <cstddef>

class FileSystem;

class GameShortcuts {
public:
    struct Entry {
        const char* alias;
        const char* path;
    };
    static constexpr size_t kCount = 17;
    static const Entry kTable[kCount];

    static void SetAll(FileSystem* fileSystem);
};
