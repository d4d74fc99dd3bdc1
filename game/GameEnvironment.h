#pragma once
// The ground every file access stands on: the path shortcuts, the archives
// mounted as a file device before the disc, the path mapping (shortcuts
// decoded and the common folder replaced by the platform's, "[PFP]") handed
// as callbacks to the managers that look for converted files, and the Lua
// module search path. Also the disc's region and title, found before
// anything else runs, and the shaders created once for later states.
#include "base/core/Delegate.h"
#include "base/core/String.h"

class GameEnvironment {
public:
    using PathCallback = Delegate<String, const String&>;

    GameEnvironment() = default;
    ~GameEnvironment();
    GameEnvironment(const GameEnvironment&) = delete;
    GameEnvironment& operator=(const GameEnvironment&) = delete;

    // Region from Global::REGION_STRING_WII ("US" 1, "EU" 0, else 2), then,
    // once the console's settings are ready, Global::GAME_TITLE by region
    // and console language.
    static void DiscoverSelf();

    // SetupPaths, SetupShortcuts, SetupCallbacks; Exit undoes them in reverse.
    void Init();
    void Exit();

    // contentPath and cachePath become "[CP]".
    void SetupPaths();
    void TeardownPaths() {}
    // The game's shortcut table, then the archive file system at the decoded
    // "[PP]" with its device at priority 1 (asked before the disc). Teardown
    // closes every archive and removes "[SCP]", "[GCP]" and "[PFP]"; the
    // device stays in the file system.
    void SetupShortcuts();
    void TeardownShortcuts();

    // Installs the texture manager's, the animation-file manager's and the
    // script manager's callbacks; Teardown removes them before freeing them.
    void SetupCallbacks();
    void TeardownCallbacks();
    void SetupLuaPaths();

    static String GetMarrowPath(const String& path);
    String GetPlatformPath(const String& path);
    String GetPlatformPathTex(const String& path);
    String GetPlatformPathMarrow(const String& path);

    PathCallback* GetTexturePathCallback() const { return texturePathCallback; }

    static String projectPath;  // "/"
    static String commonPath;   // "/common"
    static String contentPath;  // empty until SetupPaths
    static String cachePath;    // empty until SetupPaths

private:
    PathCallback* texturePathCallback = nullptr;
    PathCallback* animationPathCallback = nullptr;
    PathCallback* scriptPathCallback = nullptr;
};

class Shader;

// The shader classes created once at start-up (one reference each held in
// shaderCache) so later states find them ready; an unknown name is fatal.
constexpr int shaderPrecacheCount = 35;
extern const char* const shaderNames[shaderPrecacheCount];
extern Shader* shaderCache[shaderPrecacheCount];
void PrecacheShaders();
// Drops the held references; entries already null are skipped.
void UncacheShaders();
