/*
 * Supplies what the file, texture, animation and script managers need before they open files. Init
 * fills the path strings, then registers the shortcuts and archives, and hands out the path
 * callbacks last, so the shortcuts they decode already exist. The three callbacks all pass through
 * GetMarrowPath, and the texture one then swaps the extension. DiscoverSelf stands apart and
 * writes only Global values, while the shader functions share shaderCache, one held reference per
 * slot.
 */
#include "game/GameEnvironment.h"

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PathUtil.h"
#include "base/files/PlatformPath.h"
#include "base/scripting/ScriptManager.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "game/services/Global.h"
#include "game/services/RegionTitles.h"
#include "platform/sc/SC.h"

#include <cstring>

String GameEnvironment::projectPath("/");
String GameEnvironment::commonPath("/common");
String GameEnvironment::contentPath;
String GameEnvironment::cachePath;

// The callbacks are bound to this object, so the managers must let go of them even when Exit was
// never called.
GameEnvironment::~GameEnvironment() { TeardownCallbacks(); }

void GameEnvironment::DiscoverSelf() {
    const char* region = Global::REGION_STRING_WII;
    if (std::strncmp(region, "US", 2) == 0) {
        Global::GAME_REGION = 1;
    } else if (std::strncmp(region, "EU", 2) == 0) {
        Global::GAME_REGION = 0;
    } else {
        Global::GAME_REGION = 2;
    }
    // The language is read only once the settings are ready; the loop spins without sleeping until
    // then.
    while (SCCheckStatus() != SC_STATUS_READY) {
    }
    const bool europe = Global::GAME_REGION == 0;
    // The region's title is stored first as the fallback, then the language switch may overwrite
    // it. Region 2 with English starts as GAME_TITLE_JP and ends as RegionUS::GAME_TITLE_EN,
    // because europe is false. German, Italian and Japanese pick one title whatever the region.
    switch (Global::GAME_REGION) {
        case 0: Global::GAME_TITLE = RegionEU::GAME_TITLE_EN; break;
        case 2: Global::GAME_TITLE = RegionJP::GAME_TITLE_JP; break;
        default: Global::GAME_TITLE = RegionUS::GAME_TITLE_EN; break;
    }
    switch (SCGetLanguage()) {
        case SC_LANG_ENGLISH: Global::GAME_TITLE = europe ? RegionEU::GAME_TITLE_EN : RegionUS::GAME_TITLE_EN; break;
        case SC_LANG_GERMAN: Global::GAME_TITLE = RegionEU::GAME_TITLE_DE; break;
        case SC_LANG_FRENCH: Global::GAME_TITLE = europe ? RegionEU::GAME_TITLE_FR : RegionUS::GAME_TITLE_FR; break;
        case SC_LANG_SPANISH: Global::GAME_TITLE = europe ? RegionEU::GAME_TITLE_ES : RegionUS::GAME_TITLE_ES; break;
        case SC_LANG_ITALIAN: Global::GAME_TITLE = RegionEU::GAME_TITLE_IT; break;
        case SC_LANG_JAPANESE: Global::GAME_TITLE = RegionJP::GAME_TITLE_JP; break;
        default: break;  // the region's title stays
    }
}

void GameEnvironment::Init() {
    SetupPaths();
    SetupShortcuts();
    SetupCallbacks();
}

void GameEnvironment::Exit() {
    TeardownCallbacks();
    TeardownShortcuts();
    TeardownPaths();
}

void GameEnvironment::SetupPaths() {
    contentPath = String("[CP]");
    cachePath = String("[CP]");
}

void GameEnvironment::SetupShortcuts() {
    FileSystem* fileSystem = FileSystem::Instance();
    // projectPath, commonPath, contentPath and cachePath as the table has them.
    GameShortcuts::SetAll(fileSystem);
    DataFileSystem::Instance()->Init();
    fileSystem->AddFileDevice(new DataFileDevice(), 1);
}

void GameEnvironment::TeardownShortcuts() {
    DataFileSystem::Instance()->Exit();
    FileSystem* fileSystem = FileSystem::Instance();
    fileSystem->RemoveShortcut("[SCP]");
    fileSystem->RemoveShortcut("[GCP]");
    fileSystem->RemoveShortcut("[PFP]");
}

void GameEnvironment::SetupCallbacks() {
    TeardownCallbacks();
    texturePathCallback = new PathCallback(this, &GameEnvironment::GetPlatformPathTex);
    animationPathCallback = new PathCallback(this, &GameEnvironment::GetPlatformPathMarrow);
    scriptPathCallback = new PathCallback(this, &GameEnvironment::GetPlatformPath);
    TextureManager::Instance()->SetPlatformPathCallback(texturePathCallback);
    MarrowResourceManager::Instance()->SetPlatformPathCallback(animationPathCallback);
    ScriptManager::Instance()->SetOnDiskPathCallback(scriptPathCallback);
}

// A manager is reset only if this object holds a callback for it, so an environment that never ran
// SetupCallbacks leaves the managers alone. The pointers end up null, which makes the destructor's
// call after Exit do nothing.
void GameEnvironment::TeardownCallbacks() {
    if (texturePathCallback) {
        TextureManager::Instance()->SetPlatformPathCallback(nullptr);
    }
    if (animationPathCallback) {
        MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
    }
    if (scriptPathCallback) {
        ScriptManager::Instance()->SetOnDiskPathCallback(nullptr);
    }
    delete texturePathCallback;
    delete animationPathCallback;
    delete scriptPathCallback;
    texturePathCallback = animationPathCallback = scriptPathCallback = nullptr;
}

// Lua puts the module name in place of each "?" and tries the entries between semicolons from left
// to right, so the common scripts folder wins over the wii one. The shortcuts must be registered
// before this runs, since "[PP]" is decoded here.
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

String GameEnvironment::GetMarrowPath(const String& path) { return PlatformPath::Decode(path); }

String GameEnvironment::GetPlatformPath(const String& path) { return GetMarrowPath(path); }

// The extension changes after the mapping, so a texture asked for under its source name is looked
// up as a .q5 file.
String GameEnvironment::GetPlatformPathTex(const String& path) {
    return PathUtil::ChangeExtension(GetMarrowPath(path), String("q5"));
}

String GameEnvironment::GetPlatformPathMarrow(const String& path) { return GetMarrowPath(path); }

// An entry's position is also its slot in shaderCache. The number of names has to equal
// shaderPrecacheCount: a missing one would leave a null name for PrecacheShaders to use.
const char* const shaderNames[shaderPrecacheCount] = {
    "AmbientCubeShader", "CausticShader", "CVESK_VeskFilterBlurShaderHorizontal",
    "CVESK_VeskFilterBlurShaderVertical", "CVESK_VeskShader", "ColorShader", "DirectionalLightShader",
    "DynamicLightmapShader", "EyeEnvPassShader", "EyeLightPassShader", "EyeShader", "GlassShader", "HairShader",
    "MetalShader", "OceanShader", "OneDecalShader", "ReflectionShader", "RimLightShader", "RimLightShaderWii",
    "ShadowCasterShader", "SimpleShader1", "SimpleShader2", "SimpleShader3", "SimplifyShader", "SkinShader",
    "SkinShaderWii", "TerrainMixShader", "TextureColorShader", "TextureScatteringShader", "TextureShader",
    "TwoDecalsShader", "UsbCameraTestShader", "WaterfallShader", "WaterGroundShader", "WaterShader",
};
Shader* shaderCache[shaderPrecacheCount] = {};

void PrecacheShaders() {
    ShaderManager* shaders = ShaderManager::Instance();
    for (int i = 0; i < shaderPrecacheCount; ++i) {
        Shader* previous = shaderCache[i];
        // The new reference is taken before the old one is dropped, so a shader that is handed out
        // again does not fall to zero references in between.
        shaderCache[i] = shaders->CreateShader(String(shaderNames[i]));
        // A second precache (two logo states) must not strand a reference.
        if (previous != nullptr) {
            previous->RemoveReference();
        }
    }
}

void UncacheShaders() {
    // Looping by reference lets the null reach the array, so a repeated call never drops the same
    // reference twice.
    for (Shader*& shader : shaderCache) {
        if (shader != nullptr) {
            shader->RemoveReference();
            shader = nullptr;
        }
    }
}
