// The game's path table: the common folder becomes the platform's, textures
// take the engine's extension, and the Lua search path.
#include <gtest/gtest.h>

#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/scripting/ScriptManager.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/textures/TextureManager.h"
#include "base/core/GenericFactory.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "game/GameEnvironment.h"
#include "game/services/Global.h"
#include "platform/host/HostOptions.h"

#include <string>
#include <vector>
#include "tests/base/files/FilesTestSupport.h"

namespace {

TEST(GameEnvironmentTest, PathsMapTheCommonFolderToThePlatformFolder) {
    FileSystem::Instance()->SetShortcut("[PP]", "/");
    FileSystem::Instance()->SetShortcut("[CP]", "/common");
    GameEnvironment environment;
    struct row {
        const char* Path;
        const char* Platform;
        const char* Texture;
    };
    const row rows[] = {
        {"[PP]/Common/anim/trainer.mrw", "[PFP]/anim/trainer.mrw", "[PFP]/anim/trainer.q5"},
        {"[CP]/Characters/face.tga", "[PFP]/Characters/face.tga", "[PFP]/Characters/face.q5"},
        {"/COMMON/a/common/b.mrw", "[PFP]/a/common/b.mrw", "[PFP]/a/common/b.q5"},
        {"/wii/other.mrw", "/wii/other.mrw", "/wii/other.q5"},
        {"/common/noextension", "[PFP]/noextension", "[PFP]/noextension.q5"},
        // Only the first match, even inside a longer folder name.
        {"/commonwealth/common/x.tga", "[PFP]wealth/common/x.tga", "[PFP]wealth/common/x.q5"},
        {"/a/Commonplace/common/x", "/a[PFP]place/common/x", "/a[PFP]place/common/x.q5"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(GameEnvironment::GetMarrowPath(String(r.Path)).c_str(), r.Platform) << r.Path;
        EXPECT_STREQ(environment.GetPlatformPath(String(r.Path)).c_str(), r.Platform) << r.Path;
        EXPECT_STREQ(environment.GetPlatformPathMarrow(String(r.Path)).c_str(), r.Platform) << r.Path;
        EXPECT_STREQ(environment.GetPlatformPathTex(String(r.Path)).c_str(), r.Texture) << r.Path;
    }
}

TEST(GameEnvironmentTest, CallbacksAreInstalledAndTornDown) {
    FileSystem::Instance()->SetShortcut("[PP]", "/");
    FileSystem::Instance()->SetShortcut("[PFP]", "wii");
    GameEnvironment environment;
    environment.SetupCallbacks();
    ASSERT_NE(environment.GetTexturePathCallback(), nullptr);
    EXPECT_STREQ((*environment.GetTexturePathCallback())(String("/common/t.tga")).c_str(), "[PFP]/t.q5");
    // The animation manager asks the callback for each form and keeps the shortcut.
    EXPECT_STREQ(MarrowResourceManager::Instance()->GetFileToLoad(String("/common/none.mrw")).c_str(),
                 "/common/none.mrw");
    environment.TeardownCallbacks();
    EXPECT_EQ(environment.GetTexturePathCallback(), nullptr);
}

// The texture manager finds a common texture by its converted file in the
// platform folder only while the callback is installed.
class GameEnvironmentDiscTest : public files_test::DiscFixture {};

TEST_F(GameEnvironmentDiscTest, TextureManagerFindsThePlatformFileThroughTheCallback) {
    WriteFile("wii/t.q5", files_test::Bytes(64, 0));
    FileSystem::Instance()->SetShortcut("[PFP]", "wii");
    TextureManager* textures = TextureManager::Instance();
    EXPECT_FALSE(textures->FileExists(String("/common/t.tga")));
    {
        GameEnvironment environment;
        environment.SetupCallbacks();
        EXPECT_TRUE(textures->FileExists(String("/common/t.tga")));
        environment.TeardownCallbacks();
        EXPECT_FALSE(textures->FileExists(String("/common/t.tga")));
        environment.SetupCallbacks();
    }  // the destructor removes the callback before freeing it
    EXPECT_FALSE(textures->FileExists(String("/common/t.tga")));
}

// The shortcut table decodes in order (later entries use earlier ones);
// teardown keeps all but the three game-specific folders.
TEST(GameEnvironmentTest, ShortcutsDecodeAndTeardownRemovesThePlatformFolders) {
    GameEnvironment environment;
    environment.SetupPaths();
    environment.SetupShortcuts();
    FileSystem* fileSystem = FileSystem::Instance();
    struct row {
        const char* Path;
        const char* Decoded;
    };
    const row rows[] = {
        {"[PP]/a", "/a"},
        {"[CP]/textures/t.png", "/common/textures/t.png"},
        {"[SP]/s", "/s"},
        {"[PFP]/textures/t.q5", "wii/textures/t.q5"},
        {"[GCP]/x", "/common/x"},
        {"[SCP]/x", "/common/x"},
        {"[DLC]x", "x"},
        {"[ZKCommon]/c", "/Common/c"},
        {"[CommonScripts]/s.lua", "/Common/Scripts/s.lua"},
        {"[ZKVesk]/u", "/wii/UI/u"},
        {"[SOUND_BASE]/s", "/wii/Sound/s"},
        {"[ZKIcons]/i", "/wii/Icons/i"},
        {"[ZKLogos]/l", "/wii/Logos/l"},
        {"[ANIM_LINKS]/a", "/Common/AnimationLinks/a"},
        {"[Scripts]/stateMachine.lua", "/wii/Scripts/stateMachine.lua"},
        {"[ZKPanelBG]/b", "/wii/Backgrounds/b"},
        {"[LOCADB]/db", "/common/Localization/db"},
        {"[cp]/lower", "/common/lower"},  // shortcuts match without regard to case
    };
    for (const row& r : rows) {
        EXPECT_STREQ(fileSystem->DecodePath(String(r.Path)).c_str(), r.Decoded) << r.Path;
    }
    // The folders the game names agree with the table it sets.
    EXPECT_STREQ(GameShortcuts::kTable[0].path, GameEnvironment::projectPath.c_str());
    EXPECT_STREQ(GameShortcuts::kTable[1].path, GameEnvironment::commonPath.c_str());
    EXPECT_STREQ(fileSystem->DecodePath(GameEnvironment::contentPath).c_str(), "/common");
    environment.TeardownShortcuts();
    EXPECT_STREQ(fileSystem->DecodePath(String("[CP]/x")).c_str(), "/common/x");
    EXPECT_STREQ(fileSystem->DecodePath(String("[PP]/x")).c_str(), "/x");
    for (const char* gone : {"[SCP]/x", "[GCP]/x", "[PFP]/x"}) {
        EXPECT_STREQ(fileSystem->DecodePath(String(gone)).c_str(), gone) << gone;
    }
}

TEST(GameEnvironmentTest, LuaSearchPathStartsWithTheCommonScripts) {
    GameEnvironment environment;
    // Worked by hand: the three decoded folders, then backslashes become
    // slashes and doubled slashes collapse over the whole text.
    struct row {
        const char* ProjectPath;
        const char* Expected;
    };
    const row rows[] = {
        {"/",
         "/common/scripts/?.lua;/wii/scripts/?.lua;./?.lua;./../?.lua;/?.lua;?.lua;/../?.lua;./../Scripts/?.lua;"
         "./../wii/Scripts/?.lua;./../../Data/wii/Scripts/?.lua;./../../wii/Scripts/?.lua;/wii/scripts/?.lua;"},
        {"disc\\game",
         "disc/game/common/scripts/?.lua;disc/game/wii/scripts/?.lua;./?.lua;./../?.lua;/?.lua;?.lua;/../?.lua;"
         "./../Scripts/?.lua;./../wii/Scripts/?.lua;./../../Data/wii/Scripts/?.lua;./../../wii/Scripts/?.lua;"
         "disc/game/wii/scripts/?.lua;"},
    };
    for (const row& r : rows) {
        FileSystem::Instance()->SetShortcut("[PP]", r.ProjectPath);
        environment.SetupLuaPaths();
        EXPECT_STREQ(ScriptManager::Instance()->GetRequirePath().c_str(), r.Expected) << r.ProjectPath;
    }
    FileSystem::Instance()->SetShortcut("[PP]", "/");
}

}  // namespace

// Region and title: the region text's first two characters, then the
// console language, which may pick a title of another region.
namespace {

struct DiscoverRestore {
    ~DiscoverRestore() {
        Global::REGION_STRING_WII = Global::REGION_STRING_BUILD;
        HostGetOptions().language = -1;
        GameEnvironment::DiscoverSelf();
    }
};

TEST(GameEnvironmentTest, BuildRegionIsEuropeAndLanguagesReachTheEuropeanTitles) {
    DiscoverRestore restore;
    EXPECT_EQ(std::string(Global::REGION_STRING_BUILD), "EU" + std::string(30, ' '));
    EXPECT_EQ(Global::REGION_STRING_WII, Global::REGION_STRING_BUILD);
    struct row {
        int Language;  // --language
        const char* Title;
    };
    const row rows[] = {
        {-1, "Kelvarine - Brantel"},  // no option: English
        {1, "Kelvarine - Brantel"},
        {2, "Dervilan - Brantel"},
        {3, "Sorquine - Brantel Fitness"},
        {4, "Pelundra - Brantel"},
        {5, "Tavellio - Brantel"},
        {0, "Quorvath"},              // Japanese
        {6, "Kelvarine - Brantel"},   // Dutch keeps the region's title
    };
    for (const row& r : rows) {
        HostGetOptions().language = r.Language;
        GameEnvironment::DiscoverSelf();
        EXPECT_EQ(Global::GAME_REGION, 0) << r.Language;
        EXPECT_STREQ(Global::GAME_TITLE.c_str(), r.Title) << r.Language;
    }
}

TEST(GameEnvironmentTest, RegionTextAndLanguageTable) {
    DiscoverRestore restore;
    const std::string us = "US" + std::string(30, ' ');
    const std::string jp = "JP" + std::string(30, ' ');
    struct row {
        const char* Region;
        int Language;
        int GameRegion;
        const char* Title;
    };
    const row rows[] = {
        {us.c_str(), 1, 1, "Quorvath"},
        {"USA", 1, 1, "Quorvath"},
        {us.c_str(), 2, 1, "Dervilan - Brantel"},  // German takes the European title everywhere
        {us.c_str(), 3, 1, "Quorvath"},
        {us.c_str(), 5, 1, "Tavellio - Brantel"},
        {us.c_str(), 9, 1, "Quorvath"},
        {jp.c_str(), 0, 2, "Quorvath"},
        {jp.c_str(), 2, 2, "Dervilan - Brantel"},
        {jp.c_str(), 7, 2, "Quorvath"},
        {"", 1, 2, "Quorvath"},                    // neither US nor EU: Japan
        {"eu", 1, 2, "Quorvath"},                  // the code is case-sensitive
        {"EUROPE", 3, 0, "Sorquine - Brantel Fitness"},
    };
    for (const row& r : rows) {
        Global::REGION_STRING_WII = r.Region;
        HostGetOptions().language = r.Language;
        GameEnvironment::DiscoverSelf();
        EXPECT_EQ(Global::GAME_REGION, r.GameRegion) << r.Region << " " << r.Language;
        EXPECT_STREQ(Global::GAME_TITLE.c_str(), r.Title) << r.Region << " " << r.Language;
    }
}

// Precache holds one reference per name; uncache drops them once, also
// when called twice or before any precache.
TEST(GameEnvironmentTest, ShaderPrecacheHoldsOneReferenceEach) {
    // Names no linked library registers get a plain shader for the test.
    GenericFactory<Shader, String>* factory = GenericFactory<Shader, String>::Instance();
    for (const char* name : shaderNames) {
        if (Shader* probe = factory->Create(String(name), false)) {
            probe->RemoveReference();
        } else {
            factory->Register(String(name), &FactoryRegister<Shader, Shader, String>::CreateInstance,
                              &FactoryRegister<Shader, Shader, String>::Clone);
        }
    }
    UncacheShaders();
    PrecacheShaders();
    std::vector<s32> counts;
    for (int i = 0; i < shaderPrecacheCount; ++i) {
        ASSERT_NE(shaderCache[i], nullptr) << shaderNames[i];
        EXPECT_EQ(ShaderManager::Instance()->FindShader(String(shaderNames[i])), shaderCache[i]);
        counts.push_back(shaderCache[i]->GetReferenceCount());
    }
    PrecacheShaders();
    for (int i = 0; i < shaderPrecacheCount; ++i) {
        EXPECT_EQ(shaderCache[i]->GetReferenceCount(), counts[i]) << "a second precache keeps one reference";
    }
    Shader* holdFirst = shaderCache[0];
    holdFirst->AddReference();
    UncacheShaders();
    UncacheShaders();
    for (Shader* shader : shaderCache) {
        EXPECT_EQ(shader, nullptr);
    }
    EXPECT_EQ(holdFirst->GetReferenceCount(), counts[0]);
    holdFirst->RemoveReference();
}

}  // namespace
