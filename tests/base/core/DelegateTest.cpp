/*
 * Exercises Delegate over free functions, const and non-const member functions and empty
 * instances, checking calls, copying, assignment and the identity given by GetUUID. The tests
 * share a few free functions and the Counter struct, whose running total shows which object the
 * calls reached. A delegate built from an object pointer acts on that very object, so the object
 * has to outlive the calls made through it. The last test checks DelegateChecksum on its own.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/core/Delegate.h"
#include "base/core/String.h"

namespace {

int calls = 0;
void Tick() { ++calls; }
int Twice(int x) { return 2 * x; }
int Thrice(int x) { return 3 * x; }
int Sum5(int a, int b, int c, int d, int e) { return a + b + c + d + e; }

struct Counter {
    int total = 0;
    int Add(int x) { return total += x; }
    int Sub(int x) { return total -= x; }
    int Get() const { return total; }
    String Prefix(const String& path) { return String("[PP]") + path; }
};

}  // namespace

TEST(DelegateTest, FreeFunctionsWithZeroToFiveArguments) {
    Delegate<void> tick(&Tick);
    // The count is a global, so it is zeroed first; a repeated run in the same process would
    // otherwise start from the old value.
    calls = 0;
    tick();
    EXPECT_EQ(1, calls);

    Delegate<int, int> twice(&Twice);
    EXPECT_EQ(14, twice(7));

    Delegate<int, int, int, int, int, int> sum(&Sum5);
    EXPECT_EQ(15, sum(1, 2, 3, 4, 5));
}

TEST(DelegateTest, MemberFunctionActsOnTheObject) {
    Counter counter;
    Delegate<int, int> add(&counter, &Counter::Add);
    add(5);
    add(2);
    EXPECT_EQ(7, counter.total);

    const Counter& view = counter;
    Delegate<int> get(&view, &Counter::Get);
    EXPECT_EQ(7, get());
}

TEST(DelegateTest, ReferenceArgumentAndStringResult) {
    Counter counter;
    Delegate<String, const String&> map(&counter, &Counter::Prefix);
    String mapped = map(String("/common/a.lua"));
    EXPECT_STREQ("[PP]/common/a.lua", mapped.c_str());
}

TEST(DelegateTest, ReferenceOutParameters) {
    // The shape of the material assembly callbacks: results through pointer references.
    struct Assembler {
        int* made = nullptr;
        bool Assemble(const String& name, int*& out, const char*& label) {
            out = made;
            label = name.c_str();
            return true;
        }
    };
    int target = 5;
    Assembler assembler{&target};
    Delegate<bool, const String&, int*&, const char*&> assemble(&assembler, &Assembler::Assemble);
    String name("ShaderInfo");
    int* out = nullptr;
    const char* label = nullptr;
    EXPECT_TRUE(assemble(name, out, label));
    EXPECT_EQ(&target, out);
    // Compares addresses, not text: Assemble must have received this very name, as a temporary
    // String with its own storage would give a different buffer.
    EXPECT_EQ(name.c_str(), label);
}

TEST(DelegateTest, CopyCallsSameTargetAndSurvivesTheOriginal) {
    Counter counter;
    auto original = std::make_unique<Delegate<int, int>>(&counter, &Counter::Add);
    Delegate<int, int> copy(*original);
    EXPECT_EQ(original->GetUUID(), copy.GetUUID());
    {
        Delegate<int, int> second(copy);
        second(1);
    }  // destroying a copy leaves the others intact
    (*original)(10);
    original.reset();
    // The copy is called after the original is destroyed, so it must not depend on anything the
    // original owned. The total is 1 + 10 + 100 = 111, all on one counter.
    copy(100);
    EXPECT_EQ(111, counter.total);
}

TEST(DelegateTest, AssignmentReplacesTheTarget) {
    Delegate<int, int> d(&Twice);
    Delegate<int, int> other(&Thrice);
    d = other;
    EXPECT_EQ(9, d(3));
    d = Delegate<int, int>();
    EXPECT_TRUE(d.IsEmpty());
    d = d;  // self-assignment keeps it as it is
    EXPECT_TRUE(d.IsEmpty());
}

TEST(DelegateTest, IdentityFollowsTheTarget) {
    Counter a;
    Counter b;
    Delegate<int, int> addA(&a, &Counter::Add);
    Delegate<int, int> addA2(&a, &Counter::Add);
    Delegate<int, int> addB(&b, &Counter::Add);
    Delegate<int, int> subA(&a, &Counter::Sub);
    EXPECT_EQ(addA.GetUUID(), addA2.GetUUID());
    EXPECT_NE(addA.GetUUID(), addB.GetUUID());
    EXPECT_NE(addA.GetUUID(), subA.GetUUID());
    using IntToInt = Delegate<int, int>;
    // Two separate temporaries must agree, so the identity comes from the target and not from the
    // delegate instance.
    EXPECT_EQ(IntToInt(&Twice).GetUUID(), IntToInt(&Twice).GetUUID());
    EXPECT_NE(IntToInt(&Twice).GetUUID(), IntToInt(&Thrice).GetUUID());
}

TEST(DelegateTest, EmptyDelegate) {
    Delegate<void, void*> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(static_cast<bool>(empty));
    Delegate<void, void*> copy(empty);
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(DelegateTest, ChecksumIsAdler32) {
    // From the start value 1 the low sum runs 98, 196, 295 (0x127), and the high sum adds these up
    // to 589 (0x24D).
    EXPECT_EQ(0x024D0127u, DelegateChecksum("abc", 3, 1));
    EXPECT_EQ(5u, DelegateChecksum("abc", 0, 5));
    EXPECT_EQ(1u, DelegateChecksum(nullptr, 3, 5));
}
