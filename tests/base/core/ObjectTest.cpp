/*
 * Tests the class name, text form and copying of Object, the names being demangled from type
 * information.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "base/core/Environment.h"
#include "base/core/Object.h"

namespace {
class GameElementProbe : public Object {};
}  // namespace

TEST(ObjectTest, TypeIsThePlainClassName) {
    Object object;
    EXPECT_STREQ("Object", object.GetType().c_str());
    GameElementProbe derived;
    // Through a base reference the name is still that of the dynamic type.
    Object& base = derived;
    EXPECT_STREQ("(anonymous namespace)::GameElementProbe", base.GetType().c_str());
    EXPECT_STREQ("Singleton<Environment, 4>", ExtractClassNameFromString(typeid(Singleton<Environment, 4>).name()).c_str());
    EXPECT_STREQ("Environment", ExtractClassName(*Environment::Instance()).c_str());
}

TEST(ObjectTest, ToStringNamesClassAndAddress) {
    Object object;
    char expected[128];
    // Pads the address with zeros to at least eight hex digits; longer addresses are printed in
    // full.
    std::snprintf(expected, sizeof expected, "Object \"Object\" [%08" PRIxPTR "]",
                  reinterpret_cast<std::uintptr_t>(&object));
    EXPECT_STREQ(expected, object.ToString(nullptr).c_str());
}

TEST(ObjectTest, NameIsCopiedWithTheObject) {
    Object object;
    EXPECT_STREQ("", object.GetName().c_str());
    object.SetName("Cast01");
    Object copy(object);
    EXPECT_STREQ("Cast01", copy.GetName().c_str());
    // The copy takes over the name but has no invoker in slot 0.
    EXPECT_EQ(nullptr, copy.GetInvoker(0));
}
