// ActionScript values, objects and arrays of a movie, and the core's memory
// routed to the player's pools.
#include <gtest/gtest.h>

#include <climits>

#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/ASHelperPrivate.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/PageMarker.h"
#include "ui_middleware/ReturnStringWrapper.h"
#include "ui_middleware/SIFunctions.h"

namespace {

using vesk::ASArray;
using vesk::ASObject;
using vesk::ASValue;
using vesk::Player;
using vesk::SIFunctions;
using vesk_test::Bytes;
using vesk_test::PlayerTest;
using vesk_test::TestMovie;

// The movie has one frame and no script. The tests need it loaded because handles belong to a
// player's movie, not for anything it plays.
Bytes PlainValueMovie() { return TestMovie(64, 64).ShowFrame().Finish(); }

// Two players with a movie each: a handle is bound to the player it was made for, and the second
// player supplies the foreign items that the first must refuse.
class ASValues : public PlayerTest {
protected:
    // A fatal failure here keeps the test body from running, so no test reaches into a movie that
    // did not load. TearDown still runs in that case.
    void SetUp() override {
        ASSERT_EQ(Load(player, PlainValueMovie()), 0);
        ASSERT_EQ(Load(other, PlainValueMovie()), 0);
    }
    // Handles that are locals of a test body are already destroyed when the movies go here. The
    // opposite order, handles that outlive their movie, has its own test below.
    void TearDown() override {
        player.UnloadMovie();
        other.UnloadMovie();
    }
    // Asks the player for its current movie at each call instead of keeping a reference, since a
    // test may unload and load again in between. Call it only while a movie is loaded.
    vesk::ASFactory& Registry() { return MovieOf(player)->GetASFactory(); }

    Player player;
    Player other;
};

// A typed Get does not convert: it answers 0 when the stored type matches and -1 when it does not.
// The number 2.5 cannot be read as a bool, and once text is stored the value cannot be read as a
// number.
TEST_F(ASValues, ValuesHoldTheirTypes) {
    ASValue v(&player);
    // Starts as a type the value does not have, so the check below shows that GetType really wrote
    // kUndefined.
    ASValue::ValueType type = ASValue::kOther;
    EXPECT_EQ(v.GetType(type), 0);
    EXPECT_EQ(type, ASValue::kUndefined);
    EXPECT_EQ(v.Set(2.5), 0);
    EXPECT_EQ(v.GetType(type), 0);
    EXPECT_EQ(type, ASValue::kNumber);
    bool flag = false;
    double number = 0;
    EXPECT_EQ(v.Get(flag), -1);
    EXPECT_EQ(v.Get(number), 0);
    EXPECT_EQ(number, 2.5);
    // A second Set replaces the type along with the content; no trace of the 2.5 may stay
    // readable.
    EXPECT_EQ(v.Set(u"h\u00e9"), 0);
    vesk::DefaultBasicString<char16_t> text;
    EXPECT_EQ(v.Get(text), 0);
    EXPECT_EQ(std::u16string(text.CStr()), u"h\u00e9");
    EXPECT_EQ(v.Get(number), -1);
    // The copy is given no player of its own, so it has to take over the source's player together
    // with the text.
    ASValue copy(v);
    EXPECT_EQ(copy.Get(text), 0);
    EXPECT_EQ(copy.GetPlayer(), &player);
}

// Indices count from 0 and anything past the last item answers -12. The index is an unsigned long,
// and the large cases check that its upper half is looked at too.
TEST_F(ASValues, ArraysPushAndIndexWithThirtyTwoBitIndices) {
    ASArray array(&player);
    for (double d : {10.0, 20.0, 30.0}) {
        // The value dies at the end of each round, so the array must keep the item itself and not
        // lean on this handle.
        ASValue v(&player);
        v.Set(d);
        EXPECT_EQ(array.Push(v), 0);
    }
    unsigned long length = 0;
    EXPECT_EQ(array.GetLength(length), 0);
    EXPECT_EQ(length, 3u);
    ASValue second(&player);
    double number = 0;
    EXPECT_EQ(array.Get(1, second), 0);
    EXPECT_EQ(second.Get(number), 0);
    EXPECT_EQ(number, 20.0);
    // Three items sit at 0, 1 and 2, so 3 is the first index past the end.
    EXPECT_EQ(array.Get(3, second), -12);
    // 2^32 + 1 must not wrap onto element 1.
    EXPECT_EQ(array.Get((1ul << 32) + 1, second), -12);
    // Cut to 32 bits this would be 0xFFFFFFFF, which is -1 as a signed index, so it must be
    // refused before any narrowing.
    EXPECT_EQ(array.Get(ULONG_MAX, second), -12);
    // Objects and arrays move between values.
    ASValue holder(&player);
    // The value refers to the array as a whole. Reading it back into a second handle, which
    // started empty, gives the length 3 again.
    EXPECT_EQ(holder.Set(array), 0);
    ASObject asObject(&player);
    ASArray back(&player);
    EXPECT_EQ(holder.Get(asObject), -1);  // an array is not a plain object
    EXPECT_EQ(holder.Get(back), 0);
    EXPECT_EQ(back.GetLength(length), 0);
    EXPECT_EQ(length, 3u);
}

// Two failures are kept apart here: -12 for a member that does not exist and -35 for an item that
// belongs to another player.
TEST_F(ASValues, MembersAndOtherPlayersItems) {
    ASObject object(&player);
    ASValue v(&player);
    v.Set(true);
    EXPECT_EQ(object.SetVariable("x", v), 0);
    ASValue got(&player);
    bool flag = false;
    EXPECT_EQ(object.GetVariable("x", got), 0);
    EXPECT_EQ(got.Get(flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(object.GetVariable("missing", got), -12);
    ASArray list(&player);
    EXPECT_EQ(object.SetVariable("list", list), 0);
    EXPECT_EQ(object.GetVariable("list", got), 0);
    ASValue::ValueType type = ASValue::kOther;
    EXPECT_EQ(got.GetType(type), 0);
    EXPECT_EQ(type, ASValue::kArray);

    // Items of another player are refused, and change nothing.
    ASValue foreign(&other);
    foreign.Set(1.0);
    ASObject foreignObject(&other);
    ASArray foreignArray(&other);
    // The name x already holds true and y does not exist. A refused write that still took effect
    // would show either as a changed x or as a new y, and both are checked below.
    EXPECT_EQ(object.SetVariable("x", foreign), -35);
    EXPECT_EQ(object.SetVariable("y", foreignObject), -35);
    EXPECT_EQ(object.SetVariable("y", foreignArray), -35);
    EXPECT_EQ(list.Push(foreign), -35);
    EXPECT_EQ(list.Push(foreignObject), -35);
    EXPECT_EQ(v.Set(foreignObject), -35);
    EXPECT_EQ(v.Set(foreignArray), -35);
    EXPECT_EQ(object.GetVariable("x", got), 0);
    // The foreign value held a number, so a successful read as bool shows that x still has its old
    // content.
    EXPECT_EQ(got.Get(flag), 0);
    EXPECT_EQ(object.GetVariable("y", got), -12);
    // A value holding our object cannot be read into another player's handle.
    ASValue holder(&player);
    EXPECT_EQ(holder.Set(object), 0);
    EXPECT_EQ(holder.Get(foreignObject), -35);
}

// Storing an object as a member or an item lends it a holder for the call
// only: the registry ends as it began, and the stored item is the object itself.
TEST_F(ASValues, ObjectMembersAndItemsLeaveTheRegistryAsTheyFoundIt) {
    ASObject object(&player);
    ASObject row(&player);
    ASArray rows(&player);
    // Taken after the three handles exist, so whatever slots they use are part of the baseline and
    // a holder left behind by a storing call shows as a difference.
    const std::uint32_t base = Registry().GetSlotCount();
    EXPECT_EQ(object.SetVariable("row", row), 0);
    EXPECT_EQ(object.SetVariable("rows", rows), 0);
    EXPECT_EQ(rows.Push(row), 0);
    // The failing path must give back its holder as well, so this call stands before the count is
    // compared.
    EXPECT_EQ(object.SetVariable(nullptr, row), -1);
    EXPECT_EQ(Registry().GetSlotCount(), base);
    // These handles are made after the comparison because a value takes a registry slot of its
    // own.
    ASValue got(&player);
    ASObject back(&player);
    EXPECT_EQ(object.GetVariable("row", got), 0);
    EXPECT_EQ(got.Get(back), 0);
    // Compares the core's object pointers: equal contents would not be enough, as a copy would
    // pass that check too.
    EXPECT_EQ(back.GetObject(), row.GetObject());
    EXPECT_EQ(rows.Get(0, got), 0);
    EXPECT_EQ(got.Get(back), 0);
    EXPECT_EQ(back.GetObject(), row.GetObject());
    ASArray list(&player);
    EXPECT_EQ(object.GetVariable("rows", got), 0);
    EXPECT_EQ(got.Get(list), 0);
    EXPECT_EQ(list.GetObject(), rows.GetObject());
}

// With a, b and c at base, base+1 and base+2, deleting a leaves a hole that d fills. Deleting c
// then drops the last slot, and deleting b the one before it, which leaves d alone at base.
TEST_F(ASValues, RegistryReusesTheFirstFreeSlotAndShrinksFromTheEnd) {
    const std::uint32_t base = Registry().GetSlotCount();
    // Made with new so that the test chooses the order in which the slots are given back.
    auto* a = new ASValue(&player);
    auto* b = new ASValue(&player);
    auto* c = new ASValue(&player);
    EXPECT_EQ(Registry().GetSlotCount(), base + 3);
    ASValuePrivate* first = a->GetASValuePrivate();
    EXPECT_EQ(Registry().GetSlot(base), first);
    delete a;
    // A slot freed ahead of others is set to null and stays in place, because closing the gap
    // would move the values behind it.
    EXPECT_EQ(Registry().GetSlot(base), nullptr);
    ASValue d(&player);
    EXPECT_EQ(Registry().GetSlot(base), d.GetASValuePrivate());
    delete c;
    EXPECT_EQ(Registry().GetSlotCount(), base + 2);
    delete b;
    EXPECT_EQ(Registry().GetSlotCount(), base + 1);
}

// A handle whose movie has gone answers -34 from its calls and leaves out-parameters as they were.
// Loading another movie into the same player must not connect it again.
TEST_F(ASValues, HandlesKeptPastUnloadAnswerMinus34AndTouchNothing) {
    // Held by pointer so that the handles can be destroyed after the second movie is loaded, which
    // is the risky moment.
    auto value = std::make_unique<ASValue>(&player);
    auto object = std::make_unique<ASObject>(&player);
    auto array = std::make_unique<ASArray>(&player);
    value->Set(1.0);
    EXPECT_EQ(player.UnloadMovie(), 0);
    ASValue::ValueType type = ASValue::kString;
    double number = 0;
    unsigned long length = 0;
    ASValue out(&player);  // no movie: dead from the start
    EXPECT_EQ(value->GetType(type), -34);
    EXPECT_EQ(type, ASValue::kString);
    EXPECT_EQ(value->Get(number), -34);
    EXPECT_EQ(value->Set(2.0), -34);
    // Both sides are dead here, and the answer is -34 and not -35: the state of the target is
    // reported ahead of a mismatch with the argument.
    EXPECT_EQ(value->Set(*object), -34);
    EXPECT_EQ(object->GetVariable("x", out), -34);
    EXPECT_EQ(object->SetVariable("x", out), -34);
    EXPECT_EQ(array->GetLength(length), -34);
    EXPECT_EQ(array->Get(0, out), -34);
    EXPECT_EQ(array->Push(out), -34);
    EXPECT_EQ(out.GetType(type), -34);
    EXPECT_EQ(value->GetPlayer(), nullptr);
    // A new movie does not bring them back.
    ASSERT_EQ(Load(player, PlainValueMovie()), 0);
    EXPECT_EQ(value->Get(number), -34);
    ASObject fresh(&player);
    EXPECT_EQ(fresh.SetVariable("x", *value), -35);  // a gone movie counts as another player
    // Destroying them touches neither core.
    value.reset();
    object.reset();
    array.reset();
    // The new movie's registry is empty although fresh is still alive, so an ASObject handle takes
    // no slot, and destroying the old handles removed or added nothing here.
    EXPECT_EQ(Registry().GetSlotCount(), 0u);
}

// Parameters are numbered from 1, so a holder made for two takes 1 and 2. The index -1 lies
// outside and must do no harm.
TEST_F(ASValues, ParametersHolderWrapsCoreValues) {
    PC_Object* core = MovieOf(player)->GetCore();
    void* holder = SIFunctions::SI_CreateParametersHolder(core, 2);
    ASValuePrivate* value = FI_CreateASValuePrivate(core);
    FI_SetAtomDouble(value, 7);
    SIFunctions::SI_SetParameter(holder, 1, value);
    SIFunctions::SI_SetParameter(holder, 2, value);
    SIFunctions::SI_SetParameter(holder, -1, value);
    // The test gives up its own value before the holder is read and destroyed, so the holder must
    // not depend on the caller keeping it.
    FI_ReleaseASValuePrivate(value);
    EXPECT_EQ(FI_GetType(SIFunctions::SI_GetReturnValue(holder)), 0);
    SIFunctions::SI_DestroyParametersHolder(holder);
    SIFunctions::SI_DestroyParametersHolder(nullptr);
}

TEST(ReturnStringWrapper, OnlyUTF16TextIsAccepted) {
    // Stands outside the inner block so that the text and the wrapper are destroyed before the
    // live blocks are counted.
    vesk_test::CountingHooks hooks;
    {
        vesk::DefaultBasicString<char16_t> text;
        text = u"kept";
        vesk::ReturnStringWrapper wrapper(text);
        // The setters are called C style, with the object passed by hand. The narrow one answers 0
        // and must leave the earlier text in place.
        EXPECT_EQ(wrapper.setCString(&wrapper, "narrow"), 0);
        EXPECT_EQ(std::u16string(text.CStr()), u"kept");
        EXPECT_EQ(wrapper.setUTF16String(&wrapper, u"wide"), 1);
        EXPECT_EQ(std::u16string(text.CStr()), u"wide");
    }
    EXPECT_EQ(hooks.Live(), 0);
}

// The core's allocations as the port routes them.
class CoreMemory : public PlayerTest {
protected:
    void SetUp() override { ASSERT_EQ(Load(player, PlainValueMovie()), 0); }
    void TearDown() override { player.UnloadMovie(); }
    // The allocation rows take the player's private part as their context, unlike the stack rows,
    // which take the core object.
    void* Context() { return player.GetPrivate(); }
    // Null stands for the heap. The page marker is asked first because a heap block has no
    // sub-page, and looking for its owner would read unrelated memory.
    vesk::PoolAllocator* PoolOf(void* block) {
        if (!vesk::PoolAllocator::PageMarker::ms_instance->IsMarked(block)) return nullptr;
        return vesk::PoolAllocator::SubPageOf(block)->owner;
    }
    Player player;
};

// The sizes sit on the edges: 8 and 9 part pools 0 and 1, 16 and 17 part pools 1 and 2, and 80 and
// 81 part the last pool from the heap. A size of 0 still yields a block, from pool 0.
TEST_F(CoreMemory, SizesPickTheFixedPoolsUpToEightyBytes) {
    vesk::PoolAllocator::Manager& pools = player.GetPrivate()->poolManager;
    struct Case {
        unsigned long size;
        int pool;  // -1: the heap
    };
    const Case cases[] = {{0, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {49, 4}, {65, 5}, {80, 5}, {81, -1}, {4000, -1}};
    for (const Case& c : cases) {
        void* block = SIFunctions::SI_VeskMalloc(Context(), nullptr, c.size, nullptr, 0);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(PoolOf(block), c.pool < 0 ? nullptr : pools.GetPool(unsigned(c.pool))) << c.size;
        if (c.pool >= 0) {
            EXPECT_GE(pools.GetPool(unsigned(c.pool))->GetObjectSize(), c.size);
        }
        // The free gets neither a context nor a pool, so it has to find out from the block alone
        // where it belongs.
        SIFunctions::SI_VeskFree(block);
    }
    // A given pool ignores the size; no context goes to the heap.
    auto* pool = static_cast<vesk::PoolAllocator*>(SIFunctions::SI_GetClassPool(Context(), "Test", 200, 8));
    // Asking again with the same name and sizes must find the existing pool, not make a second
    // one.
    EXPECT_EQ(SIFunctions::SI_GetClassPool(Context(), "Test", 200, 8), pool);
    // The pool was made for objects of 200 bytes, so the 5000 asked for here is not a length that
    // may be written.
    void* pooled = SIFunctions::SI_VeskMalloc(Context(), pool, 5000, nullptr, 0);
    EXPECT_EQ(PoolOf(pooled), pool);
    void* heap = SIFunctions::SI_VeskMalloc(nullptr, nullptr, 8, nullptr, 0);
    EXPECT_EQ(PoolOf(heap), nullptr);
    SIFunctions::SI_VeskFree(pooled);
    SIFunctions::SI_VeskFree(heap);
    SIFunctions::SI_VeskFree(nullptr);
}

// The player and its movie are still there at the last check, so pages must go back once their
// blocks are freed and not just when the player ends.
TEST_F(CoreMemory, FreesGoBackAndThePagesWithThem) {
    const long before = vesk_test::CountingPages::Live();
    std::vector<void*> blocks;
    // 600 blocks of 48 bytes come to 28,800 bytes, which forces the pool to fetch further pages.
    for (int i = 0; i < 600; ++i) blocks.push_back(SIFunctions::SI_VeskMalloc(Context(), nullptr, 48, nullptr, 0));
    EXPECT_GT(vesk_test::CountingPages::Live(), before);
    for (void* block : blocks) SIFunctions::SI_VeskFree(block);
    EXPECT_EQ(vesk_test::CountingPages::Live(), before);
}

// A marker records how far the stack is used. Freeing to it drops what was allocated later, here b
// and the 5000 bytes, while a stays valid because it came earlier.
TEST_F(CoreMemory, StackRowsUseThePlayersStackAllocator) {
    PC_Object* core = MovieOf(player)->GetCore();
    void* a = SIFunctions::SI_StackAlloc(core, 10, nullptr, 0);
    void* marker = SIFunctions::SI_GetStackAllocMarker(core);
    void* b = SIFunctions::SI_StackAlloc(core, 10, nullptr, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);
    // Ten bytes are rounded up to 16 to keep the 8-byte alignment. Taking the marker in between
    // uses no space.
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 16);
    SIFunctions::SI_StackAlloc(core, 5000, nullptr, 0);
    SIFunctions::SI_FreeStackAllocMarker(core, marker);
    EXPECT_EQ(SIFunctions::SI_GetStackAllocMarker(core), marker);
    // Whatever the 5000 bytes needed has been given back too: a single block is left.
    EXPECT_EQ(player.GetPrivate()->stackAllocator.GetBlocks().Size(), 1u);
}

}  // namespace
