/*
 * Checks that Variant keeps a value together with its exact type, and that copies of it are
 * independent. Get answers only for the stored type and otherwise gives a default value, so Is is
 * needed to tell a stored 0 from a mismatch. Strings get the closest look, because a Variant has
 * to copy and release them as it is copied, reassigned or destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/core/String.h"
#include "base/core/Variant.h"

TEST(VariantTest, EmptyHoldsVoid) {
    Variant v;
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_TRUE(v.GetType() == typeid(void));
    EXPECT_TRUE(Variant::EMPTY.IsEmpty());
    EXPECT_EQ(0, v.Compare(Variant::EMPTY));
}

TEST(VariantTest, PlainValuesRoundTripIncludingWidePointers) {
    int local = 0;
    void* pointer = &local;  // a host address above 4 GB must survive
    Variant p(pointer);
    EXPECT_EQ(pointer, p.Get<void*>());
    EXPECT_EQ(-5, Variant(-5).Get<int>());
    EXPECT_EQ(0.25f, Variant(0.25f).Get<float>());
    // The value needs 45 bits, so storage of only 32 would lose its upper part.
    EXPECT_EQ(0x123456789ABCull, Variant(u64(0x123456789ABCull)).Get<u64>());
    EXPECT_TRUE(Variant(true).Get<bool>());
}

TEST(VariantTest, WrongTypeReadsAsDefault) {
    Variant v(String("text"));
    EXPECT_EQ(0, v.Get<int>());
    EXPECT_FALSE(v.Is<int>());
    EXPECT_TRUE(v.Is<String>());
}

TEST(VariantTest, StringIsCopiedDeeply) {
    char buffer[16] = "hello";
    // Held by pointer so that it can be destroyed while both copies live on; text shared with it
    // would then dangle.
    auto original = std::make_unique<Variant>(String(buffer));
    Variant copy(*original);
    Variant assigned;
    assigned = *original;
    original.reset();  // the copies own their own text
    buffer[0] = 'J';
    EXPECT_STREQ("hello", copy.Get<String>().c_str());
    EXPECT_STREQ("hello", assigned.Get<String>().c_str());
}

TEST(VariantTest, AssignmentReplacesOwnedValue) {
    Variant v(String("first"));
    v = Variant(3);
    EXPECT_EQ(3, v.Get<int>());
    v = Variant(String("second"));
    v = v;
    EXPECT_STREQ("second", v.Get<String>().c_str());
    v.Set<String>(String("third"));
    EXPECT_STREQ("third", v.Get<String>().c_str());
}

TEST(VariantTest, Compare) {
    // The result -2 means the types differ, in either order, and gives no ordering. Even 1 and
    // 1.0f yield it, as nothing is converted.
    struct Case {
        Variant a;
        Variant b;
        int expected;
    };
    const Case cases[] = {
        {Variant(String("abc")), Variant(3), -2},
        {Variant(3), Variant(String("abc")), -2},
        {Variant(String("abc")), Variant(String("abd")), -1},
        {Variant(String("abc")), Variant(String("abc")), 0},
        {Variant(String("b")), Variant(String("abc")), 1},
        {Variant(-1), Variant(1), -1},
        {Variant(2), Variant(2), 0},
        {Variant(2.5f), Variant(1.5f), 1},
        {Variant(1), Variant(1.0f), -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.a.Compare(c.b));
    }
}
