// The script manager: choosing the class by extension, names, the on-disk
// path callback, the list and the active script.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "base/core/FatalError.h"
#include "base/files/FilesTestSupport.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptTestSupport.h"

extern "C" {
#include <lua.h>
}

using script_test::ErrorCapture;

namespace {

// Drives the single ScriptManager instance with small Lua files that each test writes through the
// disc fixture. The fixture restarts the manager around every test, so the counts checked start
// from an empty list. Tests load through LoadFile, then look at the returned script, the manager's
// list and its active script. The hooks are plain functions, so they pass what they see back
// through variables of this namespace, which a test must reset before it relies on them.
files_test::Bytes Text(const std::string& s) { return files_test::Bytes(s.begin(), s.end()); }

std::string fatalMessage;
void CaptureFatal(const char* message) { fatalMessage = message; }

// With this mapping "common/s.lua" becomes "wii/s.lua", whether or not such a file exists; the
// manager has to check that.
String MapToPlatform(const String& path) {
    String mapped = path;
    mapped.Replace(String("common"), String("wii"));
    return mapped;
}

// Holds a load inside the manager until another thread holds the call lock.
std::atomic<int> loadStep{0};
// The loader sets loadStep to 1 once it is in here, then spins until the test sets 2. The path
// goes back unchanged, so the load carries on with the file asked for.
String WaitInsideTheLoad(const String& path) {
    loadStep = 1;
    while (loadStep.load() != 2) std::this_thread::yield();
    return path;
}

}  // namespace

class ScriptManagerTest : public files_test::DiscFixture {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        // The instance outlives each test, so Exit comes first to drop whatever an earlier user
        // left before Init starts it anew.
        ScriptManager::Instance()->Exit();
        ScriptManager::Instance()->Init();
    }
    void TearDown() override {
        // Tests pass the address of a local callback, which is gone by now, so the pointer is
        // cleared before anything else can use it.
        ScriptManager::Instance()->SetOnDiskPathCallback(nullptr);
        ScriptManager::Instance()->Exit();
        DiscFixture::TearDown();
    }
};

TEST_F(ScriptManagerTest, LoadsByExtensionAndNamesByFile) {
    // The upper-case extension checks that the choice of class ignores case.
    WriteFile("a/b/Test.LUA", Text("loaded = 'yes'"));
    ScriptManager* manager = ScriptManager::Instance();
    Script* script = manager->LoadFile("a/b/Test.LUA", true);
    ASSERT_NE(script, nullptr);
    EXPECT_NE(dynamic_cast<LuaScript*>(script), nullptr);
    EXPECT_STREQ(script->GetName().c_str(), "Test");
    EXPECT_TRUE(script->IsLoaded());
    String value;
    EXPECT_TRUE(script->Call("tostring", &value, "x"));
    // Loading the same file again makes a second script instead of handing back the first, hence
    // the count of 2 below.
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
    // The two refusals take different routes: ".txt" has no script class and goes to the error
    // handler, while ".nut" maps to a class name the factory cannot create, which is a fatal
    // error.
    FatalError::Handler previous = FatalError::SetFatalErrorHandler(&CaptureFatal);
    fatalMessage.clear();
    EXPECT_EQ(ScriptManager::Instance()->LoadFile("s/code.nut", true), nullptr);
    // Put back before the checks, so that a later fatal error is not swallowed by CaptureFatal.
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
    // The callback gives "wii/only.lua", which was not written, so the path asked for is used.
    Script* unmapped = manager->LoadFile("common/only.lua", true);
    ASSERT_NE(unmapped, nullptr);
    EXPECT_STREQ(unmapped->GetScriptFileName().c_str(), "common/only.lua");
}

TEST_F(ScriptManagerTest, RemovingTheActiveScriptActivatesTheFirst) {
    WriteFile("x.lua", Text(""));
    ScriptManager* manager = ScriptManager::Instance();
    // All three share one file; the explicit names tell them apart.
    Script* a = manager->LoadFile("x.lua", "a", true);
    Script* b = manager->LoadFile("x.lua", "b", true);
    Script* c = manager->LoadFile("x.lua", "c", true);
    manager->SetScriptAsActive(c);
    // Deleting a script also takes it off the manager's list. The list goes from a, b, c to a, b,
    // then b, then nothing, and the active script is the first one left each time.
    delete c;
    EXPECT_EQ(manager->GetActiveScript(), a);
    manager->SetScriptAsActive(a);
    delete a;
    EXPECT_EQ(manager->GetActiveScript(), b);
    delete b;
    EXPECT_EQ(manager->GetActiveScript(), nullptr);
    EXPECT_EQ(manager->GetNumScripts(), 0u);
}

// A script deleted under the call lock takes the list lock; a load takes the
// call lock as it makes the script. The load must not hold the list lock
// while it does, or the two threads wait for each other for good.
TEST_F(ScriptManagerTest, ALoadAndADeleteUnderTheCallLockDoNotWaitForEachOther) {
    WriteFile("x.lua", Text(""));
    ScriptManager* manager = ScriptManager::Instance();
    // Loaded before the callback is installed: otherwise this thread would spin in
    // WaitInsideTheLoad with nobody to set loadStep to 2.
    Script* doomed = manager->LoadFile("x.lua", "doomed", true);
    ASSERT_NE(doomed, nullptr);
    ScriptManager::PathCallback callback(&WaitInsideTheLoad);
    manager->SetOnDiskPathCallback(&callback);
    // A leftover 1 would let the wait below pass before the loader is inside the callback.
    loadStep = 0;
    Script* loaded = nullptr;
    std::thread loader([&] { loaded = manager->LoadFile("x.lua", "loaded", true); });
    while (loadStep.load() != 1) std::this_thread::yield();
    {
        ScriptCallLock hold;
        // The loader is let go only once this thread holds the call lock, so the load and the
        // delete really do overlap.
        loadStep = 2;
        delete doomed;
    }
    // The join also makes it sound to read loaded, which the other thread writes.
    loader.join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(manager->GetNumScripts(), 1u);
    EXPECT_EQ(manager->GetScript(0), loaded);
}

TEST_F(ScriptManagerTest, ReLoadRunsTheChangedFileAgainInTheSameState) {
    // The counter tells a kept state from a new one: the first run gives 1, and a second run gives
    // 2 only if runs survived.
    WriteFile("live.lua", Text("runs = (runs or 0) + 1\n"
                               "kept = 'first'\n"
                               "function answer() return 1 end\n"));
    Script* script = ScriptManager::Instance()->LoadFile("live.lua", true);
    ASSERT_NE(script, nullptr);
    int result = 0;
    ASSERT_TRUE(script->Call("answer", &result));
    EXPECT_EQ(1, result);

    // The file changes on the disc; ReLoad reads it anew.
    WriteFile("live.lua", Text("runs = (runs or 0) + 1\n"
                               "function answer() return 2 end\n"
                               "function added() return runs end\n"));
    ASSERT_TRUE(script->ReLoad());
    ASSERT_TRUE(script->Call("answer", &result));
    EXPECT_EQ(2, result) << "functions are redefined";
    ASSERT_TRUE(script->Call("added", &result));
    EXPECT_EQ(2, result) << "the same state: globals survive and the file ran a second time";
    lua_State* L = dynamic_cast<LuaScript*>(script)->GetState();
    // The second version of the file never sets kept, so its value can only come from the first
    // run.
    lua_getglobal(L, "kept");
    ASSERT_NE(nullptr, lua_tostring(L, -1));
    EXPECT_STREQ("first", lua_tostring(L, -1));
    lua_pop(L, 1);
    EXPECT_STREQ("live.lua", script->GetScriptFileName().c_str());

    // A file that is gone: ReLoad fails and the state stays as it was.
    std::filesystem::remove(root / "live.lua");
    EXPECT_FALSE(script->ReLoad());
    ASSERT_TRUE(script->Call("answer", &result));
    EXPECT_EQ(2, result);
}

TEST_F(ScriptManagerTest, NewLuaScriptsGetTheManagersRequirePath) {
    // The two modules differ only in x, so 7 or 8 shows which directory require searched.
    WriteFile("lib/util.lua", Text("return { x = 7 }\n"));
    WriteFile("other/util.lua", Text("return { x = 8 }\n"));
    WriteFile("main.lua", Text("local util = require('util')\n"
                               "value = util.x\n"
                               "function path() return package.path end\n"
                               "function value7() return value end\n"));
    ScriptManager* manager = ScriptManager::Instance();
    // Nothing is written under "none", so require has to move on to the second template.
    manager->SetRequirePath(String("[PP]/none/?.lua;[PP]/lib/?.lua"));
    // The path is in place before the file first runs: its top-level require works.
    Script* first = manager->LoadFile("main.lua", "first", true);
    ASSERT_NE(first, nullptr);
    String path;
    ASSERT_TRUE(first->Call("path", &path));
    EXPECT_STREQ("[PP]/none/?.lua;[PP]/lib/?.lua", path.c_str());
    int value = 0;
    ASSERT_TRUE(first->Call("value7", &value));
    EXPECT_EQ(7, value);

    // A script made later gets the path in force then; earlier ones keep theirs.
    manager->SetRequirePath(String("[PP]/other/?.lua"));
    Script* second = manager->LoadFile("main.lua", "second", true);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Call("path", &path));
    EXPECT_STREQ("[PP]/other/?.lua", path.c_str());
    ASSERT_TRUE(second->Call("value7", &value));
    EXPECT_EQ(8, value);
    ASSERT_TRUE(first->Call("path", &path));
    EXPECT_STREQ("[PP]/none/?.lua;[PP]/lib/?.lua", path.c_str());

    // Not loaded at creation: the path is set all the same.
    Script* later = manager->LoadFile("main.lua", "later", false);
    ASSERT_NE(later, nullptr);
    // The file has not run, so its path() function does not exist yet; package.path is read
    // straight from the state.
    lua_State* L = dynamic_cast<LuaScript*>(later)->GetState();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    ASSERT_NE(nullptr, lua_tostring(L, -1));
    EXPECT_STREQ("[PP]/other/?.lua", lua_tostring(L, -1));
    // Two values are popped: the package table and the path string.
    lua_pop(L, 2);
    // The manager is shared, so this test's path is not left for scripts loaded later.
    manager->SetRequirePath(String(""));
}
