#pragma once
// The game's path mapping: shortcuts decoded and the common folder replaced
// by the platform's ("[PFP]"), handed as callbacks to the managers that look
// for converted files; and the Lua module search path.
#include "base/core/Delegate.h"
#include "base/core/String.h"

class GameEnvironment {
public:
    using PathCallback = Delegate<String, const String&>;

    GameEnvironment() = default;
    ~GameEnvironment();
    GameEnvironment(const GameEnvironment&) = delete;
    GameEnvironment& operator=(const GameEnvironment&) = delete;

    // Installs the texture manager's, the animation-file manager's and the
    // script manager's callbacks.
    void SetupCallbacks();
    void TeardownCallbacks();
    void SetupLuaPaths();

    static String GetMarrowPath(const String& path);
    String GetPlatformPath(const String& path);
    String GetPlatformPathTex(const String& path);
    String GetPlatformPathMarrow(const String& path);

    PathCallback* GetTexturePathCallback() const { return texturePathCallback; }

private:
    PathCallback* texturePathCallback = nullptr;
    PathCallback* animationPathCallback = nullptr;
    PathCallback* scriptPathCallback = nullptr;
};
