/*
 * Checks how the strings allocate, share and format, and how reference-counted objects are
 * destroyed and freed. A string's buffer, its rep, is compared by address to tell reuse from
 * reallocation, and the hook's call list confirms how many allocations took place. Copies share
 * one rep until one of them is written. Strings and pointers live in inner blocks where hooks.live
 * is checked afterwards, because their memory must be returned by then.
 */
#include <gtest/gtest.h>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/gear/GearBasicString.h"
#include "ui_middleware/gear/RefCounted.h"
#include "ui_middleware/gear/RefCountedPtr.h"
#include "ui_middleware/gear/MemHelperAlloc.h"

namespace {

using vesk::DefaultBasicString;

TEST(DefaultBasicString, CapacityFollowsTheLength) {
    vesk_test::MemoryHooks hooks;
    {
        DefaultBasicString<char> s;
        s = "abc";
        EXPECT_EQ(s.GetString().Capacity(), 4u);
        EXPECT_EQ(s.GetString().Length(), 3u);
        const auto* rep = s.GetString().GetRep();
        EXPECT_STREQ(s.CStr(), "abc");
        EXPECT_EQ(s.GetString().GetRep(), rep);  // room for the terminator already
        s = "xy";
        EXPECT_EQ(s.GetString().GetRep(), rep);
        EXPECT_EQ(s.GetString().Length(), 2u);
        EXPECT_STREQ(s.CStr(), "xy");
        // Four characters and the terminator need 5, one more than the capacity of 4, so this
        // assignment must allocate a second buffer and free the first.
        s = "four";
        EXPECT_NE(s.GetString().GetRep(), rep);
        EXPECT_EQ(s.GetString().Capacity(), 5u);
        ASSERT_EQ(hooks.calls.size(), 2u);
        EXPECT_EQ(hooks.live.size(), 1u);
    }
    EXPECT_TRUE(hooks.live.empty());
}

TEST(DefaultBasicString, EmptyStringsAllocateOnlyForCStr) {
    vesk_test::MemoryHooks hooks;
    DefaultBasicString<char16_t> s;
    s = u"";
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(s.CStr()[0], u'\0');
    EXPECT_EQ(s.GetString().Capacity(), 2u);
}

TEST(DefaultBasicString, CopiesShareUntilWritten) {
    vesk_test::MemoryHooks hooks;
    {
        DefaultBasicString<char16_t> a;
        a = u"hello";
        DefaultBasicString<char16_t> b(a);
        EXPECT_EQ(a.GetString().ShareCount(), 2);
        EXPECT_EQ(a.GetString().GetRep(), b.GetString().GetRep());
        b = u"he";  // shorter: a private copy, same length, then cut
        EXPECT_NE(a.GetString().GetRep(), b.GetString().GetRep());
        EXPECT_EQ(a.GetString().ShareCount(), 1);
        EXPECT_EQ(std::u16string(a.CStr()), u"hello");
        EXPECT_EQ(std::u16string(b.CStr()), u"he");
        // The private copy was sized for "hello", 5 units and a terminator, before the cut to two,
        // so the capacity is not 3.
        EXPECT_EQ(b.GetString().Capacity(), 6u);
    }
    EXPECT_TRUE(hooks.live.empty());
}

TEST(GearBasicString, FormatSizesTheString) {
    vesk_test::MemoryHooks hooks;
    VeskGear::GearBasicString<char> s;
    EXPECT_EQ(s.Format("%u", 42u), 2);
    EXPECT_STREQ(s.CStr(), "42");
    EXPECT_EQ(s.Format("%s", ""), 0);  // nothing to write: unchanged
    EXPECT_STREQ(s.CStr(), "42");
    VeskGear::GearBasicString<char16_t> w;
    // The result counts 16-bit units without the terminator: 9 for the text up to the colon, 2 for
    // "id" and 1 for the brace.
    EXPECT_EQ(w.Format(u"{VESKLOC:%s}", u"id"), 12);
    EXPECT_EQ(std::u16string(w.CStr()), u"{VESKLOC:id}");
}

TEST(GearBasicStringDeathTest, HookFailureIsTheOutOfMemoryError) {
    EXPECT_EXIT(
        {
            vesk_test::MemoryHooks hooks;
            hooks.fail = true;
            DefaultBasicString<char> s;
            s = "abc";
        },
        testing::ExitedWithCode(226), "Out of Memory");
}

class Resource : public VeskGear::RefCounted {
public:
    explicit Resource(int* destroyed) : m_destroyed(destroyed) {}
    ~Resource() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(RefCountedPtr, LastReleaseDestroysAndFrees) {
    vesk_test::MemoryHooks hooks;
    int destroyed = 0;
    // This is raw memory: the placement new below constructs the object, and the last pointer to
    // let go both destroys it and returns the memory to the hook.
    void* memory = VeskGear::MemHelperAlloc<Resource>(1, 0, nullptr, nullptr, 0);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(hooks.calls[0].size, sizeof(Resource));
    {
        VeskGear::RefCountedPtr<Resource> a(new (memory) Resource(&destroyed));
        VeskGear::RefCountedPtr<Resource> b;
        b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        b = a;  // same object: nothing changes
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_TRUE(b == a.GetPtr());
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(hooks.live.empty());
    // Totals the hook's 32-bit size cannot carry never reach it.
    EXPECT_EQ(VeskGear::MemHelperAlloc<Resource>(1ul << 40, 0, nullptr, nullptr, 0), nullptr);
    // One byte plus 0xFFFFFFFF makes 2^32, which would wrap to 0 in 32 bits and yield a block far
    // too small, so null is the answer.
    EXPECT_EQ(VeskGear::MemHelperAlloc<char>(1, 0xFFFFFFFFul, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(hooks.calls.size(), 1u);
}

}  // namespace
