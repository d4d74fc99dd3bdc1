#include "game/GameEnvironment.h"

#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/scripting/ScriptManager.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/textures/TextureManager.h"

GameEnvironment::~GameEnvironment() { TeardownCallbacks(); }

void GameEnvironment::SetupCallbacks() {
    TeardownCallbacks();
    texturePathCallback = new PathCallback(this, &GameEnvironment::GetPlatformPathTex);
    animationPathCallback = new PathCallback(this, &GameEnvironment::GetPlatformPathMarrow);
    scriptPathCallback = new PathCallback(this, &GameEnvironment::GetPlatformPath);
    MarrowResourceManager::Instance()->SetPlatformPathCallback(animationPathCallback);
    TextureManager::Instance()->SetPlatformPathCallback(texturePathCallback);
    ScriptManager::Instance()->SetOnDiskPathCallback(scriptPathCallback);
}

void GameEnvironment::TeardownCallbacks() {
    if (animationPathCallback) {
        MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
    }
    if (texturePathCallback) {
        TextureManager::Instance()->SetPlatformPathCallback(nullptr);
    }
    if (scriptPathCallback) {
        ScriptManager::Instance()->SetOnDiskPathCallback(nullptr);
    }
    delete texturePathCallback;
    delete animationPathCallback;
    delete scriptPathCallback;
    texturePathCallback = animationPathCallback = scriptPathCallback = nullptr;
}

void GameEnvironment::SetupLuaPaths() {
    FileSystem* fileSystem = FileSystem::Instance();
    String path = fileSystem->DecodePath(String("[PP]/common/scripts"));
    path.Append("/?.lua;");
    path.Append(fileSystem->DecodePath(String("[PP]/wii/scripts")).c_str());
    path.Append("/?.lua;./?.lua;./../?.lua;/?.lua;?.lua;/../?.lua;./../Scripts/?.lua;");
    path.Append("./../wii/Scripts/?.lua;./../../Data/wii/Scripts/?.lua;./../../wii/Scripts/?.lua");
    path.Append(";");
    path.Append(fileSystem->DecodePath(String("[PP]//wii/scripts")).c_str());
    path.Append("/?.lua;");
    ScriptManager::Instance()->SetRequirePath(PathUtil::ConvertDelimiters(path, '/'));
}

String GameEnvironment::GetMarrowPath(const String& path) {
    String mapped = FileSystem::Instance()->DecodePath(path);
    mapped.ReplaceNoCase(String("/common"), String("[PFP]"), 0, false);
    return mapped;
}

String GameEnvironment::GetPlatformPath(const String& path) { return GetMarrowPath(path); }

String GameEnvironment::GetPlatformPathTex(const String& path) {
    return PathUtil::ChangeExtension(GetMarrowPath(path), String("q5"));
}

String GameEnvironment::GetPlatformPathMarrow(const String& path) { return GetMarrowPath(path); }
