// The game's path table: the common folder becomes the platform's, textures
// take the engine's extension, and the Lua search path.
#include <gtest/gtest.h>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/textures/TextureManager.h"
#include "game/GameEnvironment.h"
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
        {"[PFP]/textures/t.q5", "wii/textures/t.q5"},
        {"[GCP]/x", "/common/x"},
        {"[SCP]/x", "/common/x"},
        {"[DLC]x", "x"},
        {"[CommonScripts]/s.lua", "/Common/Scripts/s.lua"},
        {"[Scripts]/stateMachine.lua", "/wii/Scripts/stateMachine.lua"},
        {"[LOCADB]/db", "/common/Localization/db"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(fileSystem->DecodePath(String(r.Path)).c_str(), r.Decoded) << r.Path;
    }
    environment.TeardownShortcuts();
    EXPECT_STREQ(fileSystem->DecodePath(String("[CP]/x")).c_str(), "/common/x");
    for (const char* gone : {"[SCP]/x", "[GCP]/x", "[PFP]/x"}) {
        EXPECT_STREQ(fileSystem->DecodePath(String(gone)).c_str(), gone) << gone;
    }
}

TEST(GameEnvironmentTest, LuaSearchPathStartsWithTheCommonScripts) {
    FileSystem::Instance()->SetShortcut("[PP]", "/");
    GameEnvironment environment;
    environment.SetupLuaPaths();
    const char* expected =
        "/common/scripts/?.lua;/wii/scripts/?.lua;./?.lua;./../?.lua;/?.lua;?.lua;/../?.lua;./../Scripts/?.lua;"
        "./../wii/Scripts/?.lua;./../../Data/wii/Scripts/?.lua;./../../wii/Scripts/?.lua;/wii/scripts/?.lua;";
    EXPECT_STREQ(ScriptManager::Instance()->GetRequirePath().c_str(), expected);
}

}  // namespace
