// Movie elements of a player: the registry's keys (CRC-32 of the UTF-16
// units high byte first), sharing, binding through the port's rows and
// through _veskDPSId, hidden counts, slot reuse and handles that outlive
// their player. Element memory is watched on the counting hook.
#include <string>
#include <vector>

#include "platform/swf/SwfTestHooks.h"
#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/MovieElement.h"
#include "ui_middleware/SIFunctions.h"

namespace {

using vesk::MovieElement;
using vesk::MovieElementPrivate;
using vesk::SIFunctions;
using vesk_test::Bytes;
using vesk_test::RecordingPlayer;
using vesk_test::TestMovie;

// Adds a loaded movie with two clips to bind to. Tests that only need the registry skip LoadClips
// and work on a bare player.
class MovieElementTest : public vesk_test::PlayerTest {
protected:
    // Two clips "c" and "d" on the stage.
    void LoadClips(RecordingPlayer& player, const std::string& script = "") {
        const Bytes clip = TestMovie().ShowFrame().End().Tags();
        // The script's tag stands in the same frame as the two placements and after them, so the
        // script can name c and d. Both are instances of the one sprite 5.
        ASSERT_EQ(Load(player, TestMovie()
                                   .Sprite(5, 1, clip)
                                   .Place(1, 5, 0, 0, "c")
                                   .Place(2, 5, 0, 0, "d")
                                   .Tag(12, vesk_test::Script(script))
                                   .ShowFrame()
                                   .Finish()),
                  0);
        core = MovieOf(player)->GetCore();
        c = SwfTest_FindClip(core, "_root.c");
        d = SwfTest_FindClip(core, "_root.d");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(d, nullptr);
    }
    // Null until LoadClips has run. All three point into the player's movie and are not owned
    // here, so they must not be used once that movie is unloaded.
    PC_Object* core = nullptr;
    ScriptThread* c = nullptr;
    ScriptThread* d = nullptr;
};

// The third name is not empty and still has the key 0, so a key of 0 cannot be used to mark a
// missing name or a free slot. The next test builds on it.
TEST_F(MovieElementTest, KeysAreTheCrcOfTheUnitsHighByteFirst) {
    const struct {
        std::u16string name;
        std::uint32_t key;
    } cases[] = {
        {u"box", 0x4F65F09Du},  // crc32 of 00 62 00 6F 00 78 (not 62 00 6F 00 78 00: 0x705D1B59)
        {u"", 0x00000000u},
        {u"\u0061\uAC49\uB516", 0x00000000u},
    };
    // Inside this loop c is the table row and hides the fixture's clip of the same name.
    for (const auto& c : cases) EXPECT_EQ(MovieElementPrivate::NameKey(c.name.c_str()), c.key);
}

// A slot counts as free when its element is null, whatever its key says. Otherwise the second name
// would take over the slot of the first, whose key is 0.
TEST_F(MovieElementTest, ANameWhoseKeyIsZeroKeepsItsElement) {
    RecordingPlayer player;
    vesk::PlayerPrivate* state = player.GetPrivate();
    {
        MovieElement zero(&player, u"\u0061\uAC49\uB516");
        MovieElement other(&player, u"box");
        EXPECT_NE(zero.GetPrivate(), other.GetPrivate());
        EXPECT_EQ(MovieElementPrivate::Get(state, u"\u0061\uAC49\uB516"), zero.GetPrivate());
        EXPECT_EQ(MovieElementPrivate::Get(state, u"box"), other.GetPrivate());
        EXPECT_EQ(state->movieElementSlots.Size(), 2u);
    }
    // Both went with their handles and their slots are free again.
    EXPECT_EQ(state->movieElementSlots[0].element, nullptr);
    EXPECT_EQ(state->movieElementSlots[1].element, nullptr);
    MovieElement again(&player, u"box");
    // The first free slot is used again, so the new element lands in slot 0.
    EXPECT_EQ(state->movieElementSlots[0].element, again.GetPrivate());
}

TEST_F(MovieElementTest, HandlesShareAnElementThatGoesWithTheLastOne) {
    RecordingPlayer player;
    MovieElement probe(&player, u"probe");  // the slot array exists
    const long before = vesk_test::CountingHooks::Live();
    {
        MovieElement a(&player, u"list");
        MovieElement b(&player, u"list");
        // The second handle finds the element by name and only raises its handle count, which is
        // why two handles cost two blocks and not four.
        EXPECT_EQ(a.GetPrivate(), b.GetPrivate());
        EXPECT_EQ(a.GetPrivate()->GetHandleCount(), 2);
        EXPECT_EQ(vesk_test::CountingHooks::Live(), before + 2);  // the element and its name
    }
    EXPECT_EQ(vesk_test::CountingHooks::Live(), before);
    // Empty handles.
    EXPECT_EQ(MovieElement(&player, u"").GetPrivate(), nullptr);
    // A null name is treated like an empty one: the handle has no element, and IsValid can still
    // be asked and answers false.
    EXPECT_EQ(MovieElement(&player, nullptr).GetPrivate(), nullptr);
    EXPECT_FALSE(MovieElement(&player, nullptr).IsValid());
}

TEST_F(MovieElementTest, ABindingMakesTheHandleValidAndOutlivesNothing) {
    RecordingPlayer player;
    LoadClips(player);
    MovieElement handle(&player, u"box");
    // The handle already has its element. What makes it valid is a bound clip.
    EXPECT_FALSE(handle.IsValid());
    void* bound = SIFunctions::SI_RegisterMovieElement(core, c, u"box");
    // The pointer handed to the core is the element itself, so the later calls can pass it back
    // without a lookup by name.
    EXPECT_EQ(bound, handle.GetPrivate());
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(std::u16string(SIFunctions::SI_GetMovieElementId(core, bound)), u"box");
    // Binding to another clip moves the element.
    SIFunctions::SI_RegisterMovieElement(core, d, u"box");
    EXPECT_EQ(handle.GetPrivate()->GetClip(), d);
    SIFunctions::SI_UnregisterMovieElement(core, bound);
    EXPECT_FALSE(handle.IsValid());
    // Unbinding takes only the clip away. The element stays because the handle still counts.
    EXPECT_EQ(handle.GetPrivate()->GetHandleCount(), 1);
    // Null is accepted by both calls: nothing to unbind, and no name to return.
    SIFunctions::SI_UnregisterMovieElement(core, nullptr);
    EXPECT_EQ(SIFunctions::SI_GetMovieElementId(core, nullptr), nullptr);
}

TEST_F(MovieElementTest, TheElementIdPropertyBindsAndReads) {
    RecordingPlayer player;
    // An empty string releases c, and the property then reads as undefined. A number does the same
    // for d. The last line binds c again, so one binding is left for the handle below.
    LoadClips(player,
              "c._veskDPSId = \"box\"; trace(c._veskDPSId);"
              "c._veskDPSId = \"\"; trace(typeof c._veskDPSId);"
              "d._veskDPSId = \"box\"; d._veskDPSId = 5; trace(typeof d._veskDPSId);"
              "c._veskDPSId = \"box\";");
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"box", "undefined", "undefined"}));
    // Made after the script has run: it joins the element that the binding alone has kept alive.
    MovieElement handle(&player, u"box");
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetPrivate()->GetClip(), c);
}

TEST_F(MovieElementTest, HiddenBindingsCountAndAClipGoingReleasesThemAll) {
    RecordingPlayer player;
    LoadClips(player);
    // Two hidden registrations of one name on one clip give the same element and a count of 2. No
    // handle exists yet, so the bindings are what keeps it.
    auto* element = static_cast<MovieElementPrivate*>(SIFunctions::SI_RegisterHiddenMovieElement(core, c, u"Vesk0"));
    SIFunctions::SI_RegisterHiddenMovieElement(core, c, u"Vesk0");
    EXPECT_EQ(element->GetHiddenCount(), 2);
    // Needed before the counts are given back: with no handle, the element could go with its last
    // binding and the raw pointer would dangle.
    MovieElement handle(&player, u"Vesk0");
    // The count drops from 2 to 1 and the clip stays bound. Only the second call reaches 0 and
    // releases it.
    SIFunctions::SI_UnregisterHiddenMovieElement(core, element, false);
    EXPECT_TRUE(handle.IsValid());
    SIFunctions::SI_UnregisterHiddenMovieElement(core, element, false);
    EXPECT_FALSE(handle.IsValid());
    // A visible binding has no hidden count to give back.
    SIFunctions::SI_RegisterMovieElement(core, d, u"Vesk0");
    // The count has to stay at 0, not drop below it, and the visible binding to d must survive the
    // call.
    SIFunctions::SI_UnregisterHiddenMovieElement(core, element, false);
    EXPECT_EQ(element->GetHiddenCount(), 0);
    EXPECT_TRUE(handle.IsValid());
    // The clip going takes every hidden count at once; the handle keeps the
    // element.
    SIFunctions::SI_UnregisterMovieElement(core, element);
    SIFunctions::SI_RegisterHiddenMovieElement(core, c, u"Vesk0");
    SIFunctions::SI_RegisterHiddenMovieElement(core, c, u"Vesk0");
    EXPECT_TRUE(handle.IsValid());
    // Unloading destroys the clip, and the count goes from 2 to 0 without any unregister call.
    // From here on core, c and d are stale.
    ASSERT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(element->GetHiddenCount(), 0);
    EXPECT_FALSE(handle.IsValid());
}

// Looking a name up can change the registry: the search passes the free slot 0, finds the element
// in slot 1 and moves it forward. A slot index is therefore not a lasting way to refer to an
// element.
TEST_F(MovieElementTest, AFoundElementMovesIntoTheFirstFreeSlot) {
    RecordingPlayer player;
    vesk::PlayerPrivate* state = player.GetPrivate();
    // On the heap so that it can go before b and leave a gap in front of it.
    auto* a = new MovieElement(&player, u"a");
    MovieElement b(&player, u"b");
    ASSERT_EQ(state->movieElementSlots.Size(), 2u);
    delete a;
    EXPECT_EQ(state->movieElementSlots[0].element, nullptr);
    EXPECT_EQ(MovieElementPrivate::Get(state, u"b"), b.GetPrivate());
    EXPECT_EQ(state->movieElementSlots[0].element, b.GetPrivate());
    // The key must move along with the element, or the next search by key would miss it.
    EXPECT_EQ(state->movieElementSlots[0].crc, MovieElementPrivate::NameKey(u"b"));
    EXPECT_EQ(state->movieElementSlots[1].element, nullptr);
}

TEST_F(MovieElementTest, AHandleOutlivesItsPlayer) {
    auto* player = new RecordingPlayer;
    MovieElement handle(player, u"box");
    EXPECT_NE(handle.GetPrivate(), nullptr);
    // The player lets go of its elements, but the one with a handle stays in memory with its
    // player pointer cleared. That is why the handle can still be asked afterwards.
    delete player;
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.GetPrivate()->GetPlayerState(), nullptr);
    // Destroyed with the fixture's check that every block is back.
}

}  // namespace
