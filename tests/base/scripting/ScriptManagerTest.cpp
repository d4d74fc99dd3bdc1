// The script manager: choosing the class by extension, names, the on-disk
// path callback, the list and the active script.
#include <gtest/gtest.h>

#include <string>

#include "base/core/FatalError.h"
#include "base/files/FilesTestSupport.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptTestSupport.h"

using script_test::ErrorCapture;

namespace {

files_test::Bytes Text(const std::string& s) { return files_test::Bytes(s.begin(), s.end()); }

std::string fatalMessage;
void CaptureFatal(const char* message) { fatalMessage = message; }

String MapToPlatform(const String& path) {
    String mapped = path;
    mapped.Replace(String("common"), String("wii"));
    return mapped;
}

}  // namespace

class ScriptManagerTest : public files_test::DiscFixture {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        ScriptManager::Instance()->Exit();
        ScriptManager::Instance()->Init();
    }
    void TearDown() override {
        ScriptManager::Instance()->SetOnDiskPathCallback(nullptr);
        ScriptManager::Instance()->Exit();
        DiscFixture::TearDown();
    }
};

TEST_F(ScriptManagerTest, LoadsByExtensionAndNamesByFile) {
    WriteFile("a/b/Test.LUA", Text("loaded = 'yes'"));
    ScriptManager* manager = ScriptManager::Instance();
    Script* script = manager->LoadFile("a/b/Test.LUA", true);
    ASSERT_NE(script, nullptr);
    EXPECT_NE(dynamic_cast<LuaScript*>(script), nullptr);
    EXPECT_STREQ(script->GetName().c_str(), "Test");
    EXPECT_TRUE(script->IsLoaded());
    String value;
    EXPECT_TRUE(script->Call("tostring", &value, "x"));
    Script* named = manager->LoadFile("a/b/Test.LUA", "Other", false);
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->GetName().c_str(), "Other");
    EXPECT_FALSE(named->IsLoaded());
    EXPECT_FALSE(named->ReLoad());  // never loaded
    EXPECT_TRUE(script->ReLoad());
    EXPECT_EQ(manager->GetNumScripts(), 2u);
    EXPECT_EQ(manager->LoadFile("a/b/missing.lua", true), nullptr);
}

TEST_F(ScriptManagerTest, UnknownExtensionsAreRefusedClearly) {
    WriteFile("s/notes.txt", Text("x"));
    WriteFile("s/code.nut", Text("x"));
    ErrorCapture errors;
    EXPECT_EQ(ScriptManager::Instance()->LoadFile("s/notes.txt", true), nullptr);
    EXPECT_TRUE(errors.Saw("s/notes.txt"));
    FatalError::Handler previous = FatalError::SetFatalErrorHandler(&CaptureFatal);
    fatalMessage.clear();
    EXPECT_EQ(ScriptManager::Instance()->LoadFile("s/code.nut", true), nullptr);
    FatalError::SetFatalErrorHandler(previous);
    EXPECT_EQ(fatalMessage, "Factory: could not create\n\"SquirrelScript\"");
    EXPECT_EQ(ScriptManager::Instance()->GetNumScripts(), 0u);
}

TEST_F(ScriptManagerTest, TheOnDiskCallbackIsUsedWhenItsFileExists) {
    WriteFile("wii/s.lua", Text("where = 'platform'"));
    WriteFile("common/s.lua", Text("where = 'common'"));
    WriteFile("common/only.lua", Text("where = 'common only'"));
    ScriptManager::PathCallback callback(&MapToPlatform);
    ScriptManager* manager = ScriptManager::Instance();
    manager->SetOnDiskPathCallback(&callback);
    Script* mapped = manager->LoadFile("common/s.lua", true);
    ASSERT_NE(mapped, nullptr);
    EXPECT_STREQ(mapped->GetScriptFileName().c_str(), "wii/s.lua");
    EXPECT_STREQ(mapped->GetName().c_str(), "s");  // named after the path asked for
    Script* unmapped = manager->LoadFile("common/only.lua", true);
    ASSERT_NE(unmapped, nullptr);
    EXPECT_STREQ(unmapped->GetScriptFileName().c_str(), "common/only.lua");
}

TEST_F(ScriptManagerTest, RemovingTheActiveScriptActivatesTheFirst) {
    WriteFile("x.lua", Text(""));
    ScriptManager* manager = ScriptManager::Instance();
    Script* a = manager->LoadFile("x.lua", "a", true);
    Script* b = manager->LoadFile("x.lua", "b", true);
    Script* c = manager->LoadFile("x.lua", "c", true);
    manager->SetScriptAsActive(c);
    delete c;
    EXPECT_EQ(manager->GetActiveScript(), a);
    manager->SetScriptAsActive(a);
    delete a;
    EXPECT_EQ(manager->GetActiveScript(), b);
    delete b;
    EXPECT_EQ(manager->GetActiveScript(), nullptr);
    EXPECT_EQ(manager->GetNumScripts(), 0u);
}
