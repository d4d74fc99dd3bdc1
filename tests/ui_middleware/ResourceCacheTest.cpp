// File ids, cache keys and the caches: hashes by hand, identity by resolved
// path, and the life of cache entries.
#include <gtest/gtest.h>

#include "ui_middleware/PlayerPrivate.h"

#include <thread>

#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/EngineState.h"
#include "ui_middleware/Localizer.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/SharedGradient.h"
#include "ui_middleware/ResourceDoubles.h"

namespace {

using vesk::FileId;
using vesk::Player;
using TextureCache = vesk::SharedResourceTemplate<FileId, vesk::SharedTexture>::Cache;

// Maps every name to a fixed prefix plus the name; refuses "bad".
class MappingPlayer : public Player {
public:
    // A null name is treated as "", and "bad" returns before path is written, so a caller's string
    // is untouched on failure. For example "a.png" becomes "/disc/a.png" and null becomes
    // "/disc/".
    vesk::Result ResolveFileId(FileType, const char* name, vesk::BasicStringInterface<char>& path) override {
        if (name != nullptr && std::string(name) == "bad") return -5;
        std::string mapped = std::string("/disc/") + (name != nullptr ? name : "");
        path = mapped.c_str();
        return 0;
    }
};

// Resolves through a plain Player, whose answer is the name itself, so the argument is the exact
// path under test. The player dies on return, so the id has to stand without it.
FileId PathId(const char* path) {
    Player player;
    FileId id;
    EXPECT_EQ(FileId::Resolve(&player, Player::kTexture, path, id), 0);
    return id;
}

TEST(FileId, BasePlayerResolvesToTheNameAndAFailureLeavesTheIdAlone) {
    vesk_test::CountingHooks hooks;
    {
        FileId id = PathId("menu/a.png");
        EXPECT_STREQ(id.CStr(), "menu/a.png");
        EXPECT_STREQ(id.GetRequestedName(), "menu/a.png");
        MappingPlayer mapping;
        // The mapping returns -5 here, and the id must still hold the path from the earlier
        // resolve.
        EXPECT_EQ(FileId::Resolve(&mapping, Player::kSound, "bad", id), -5);
        EXPECT_STREQ(id.CStr(), "menu/a.png");
        // A null name is a valid request: the path is the bare prefix, and the requested name
        // reads back as "" instead of null.
        EXPECT_EQ(FileId::Resolve(&mapping, Player::kSound, nullptr, id), 0);
        EXPECT_STREQ(id.CStr(), "/disc/");
        EXPECT_STREQ(id.GetRequestedName(), "");
    }
    // The inner block has destroyed the id and the players by now, so a block still counted here
    // would be a leak.
    EXPECT_EQ(hooks.Live(), 0);
}

TEST(ResourceKeys, FileIdHashesByHand) {
    vesk_test::CountingHooks hooks;
    struct Case {
        const char* path;
        std::uint32_t hash;
        std::uint32_t bucket;
    };
    // The expected hash starts at 0 and takes hash * 33 + character. For "abc": 97, then 97 * 33 +
    // 98 = 3299, then 3299 * 33 + 99 = 108966, and 108966 % 37 = 1. For "a\xE9" the second byte
    // counts as -23: 3201 - 23 = 3178, bucket 33.
    const Case cases[] = {
        {"abc", 108966, 1},
        {"", 0, 0},
        {"a\xE9", 3178, 33},  // bytes above 0x7F count as negative
        {"x.png", 0, 1},
    };
    vesk::HashingMethod<FileId> hash;
    for (const Case& c : cases) {
        FileId id = PathId(c.path);
        // A zero hash beside a non-empty path means "not listed", as for "x.png", where just the
        // bucket is compared. The empty path really does hash to 0, so it is still checked.
        if (c.hash != 0 || c.path[0] == 0) {
            EXPECT_EQ(hash(id), c.hash) << c.path;
        }
        EXPECT_EQ(hash(id) % 37, c.bucket) << c.path;
    }
    // A default id equals one resolved from "", so both must hash to 0 or equal keys could land in
    // different buckets.
    EXPECT_EQ(hash(FileId()), 0u);
}

TEST(ResourceKeys, FileIdEqualityIsThePathOnly) {
    vesk_test::CountingHooks hooks;
    vesk::EqualityComparer<FileId> equal;
    MappingPlayer mapping;
    FileId a, b;
    FileId::Resolve(&mapping, Player::kTexture, "a.png", a);
    // The plain player keeps "/disc/a.png" as given, which is what the mapping made of "a.png":
    // same path, different requested names.
    b = PathId("/disc/a.png");
    EXPECT_TRUE(equal(a, b));  // requested names differ
    EXPECT_FALSE(equal(PathId("A.png"), PathId("a.png")));
    EXPECT_TRUE(equal(FileId(), PathId("")));
    EXPECT_TRUE(equal(FileId(), FileId()));
    EXPECT_FALSE(equal(FileId(), PathId("a")));
}

TEST(ResourceKeys, GradientHashAndEqualityStopAtTheStopCount) {
    vesk::GradientInfo a;
    a.stopCount = 2;
    a.ratio[0] = 0;
    a.ratio[1] = 255;
    const std::uint8_t c0[4] = {1, 2, 3, 4}, c1[4] = {5, 6, 7, 8};
    std::memcpy(a.colour[0], c0, 4);
    std::memcpy(a.colour[1], c1, 4);
    vesk::GradientInfo b = a;
    // Fills stops 2 to 15 of b with values that differ from a. They lie past stopCount, so hash
    // and equality must not see them.
    for (unsigned i = 2; i < 16; ++i) {
        b.ratio[i] = std::uint8_t(i * 7);
        b.colour[i][2] = std::uint8_t(i);
    }
    vesk::HashingMethod<vesk::GradientInfo> hash;
    vesk::EqualityComparer<vesk::GradientInfo> equal;
    // 245 equals the XOR of the stop count, the ratios and the colour bytes: 2 ^ 0 ^ 255 = 253,
    // the bytes 1 to 8 XOR to 8, and 253 ^ 8 = 245.
    EXPECT_EQ(hash(a), 245u);
    EXPECT_EQ(hash(a) % 37, 23u);
    EXPECT_EQ(hash(b), 245u);
    EXPECT_TRUE(equal(a, b));
    // Stop 1 is the last one counted, so a change in its final colour byte must break equality.
    b.colour[1][3] = 9;
    EXPECT_FALSE(equal(a, b));
    b = a;
    b.mode = 1;
    EXPECT_FALSE(equal(a, b));
    // A count beyond the array reads no further than 16 stops.
    a.stopCount = 200;
    b = a;
    EXPECT_TRUE(equal(a, b));
    (void)hash(a);
}

TEST(SharedResourceCache, OneResourcePerPathWhileHeld) {
    // Declared first so that it is destroyed last: the texture handles must be gone before its
    // destructor shuts the engine down and expects no live blocks.
    vesk_test::RunningEngine engine;
    MappingPlayer mapping;
    FileId viaMapping;
    FileId::Resolve(&mapping, Player::kTexture, "x.png", viaMapping);
    auto first = vesk::SharedTexture::Get(viaMapping);
    auto same = vesk::SharedTexture::Get(PathId("/disc/x.png"));
    auto upper = vesk::SharedTexture::Get(PathId("/disc/X.png"));
    auto abc = vesk::SharedTexture::Get(PathId("abc"));  // bucket 1, like x.png below
    EXPECT_EQ(first.GetPtr(), same.GetPtr());
    EXPECT_NE(first.GetPtr(), upper.GetPtr());
    // Two handles give a count of 2, so the cache's own entry is not a counted reference and does
    // not keep the texture alive.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(first->GetLoadStatus(), 0);
    auto x = vesk::SharedTexture::Get(PathId("x.png"));
    // "x.png" has joined "abc" in bucket 1, so this lookup must tell the two apart by path, not by
    // bucket.
    auto abcAgain = vesk::SharedTexture::Get(PathId("abc"));
    EXPECT_EQ(abc.GetPtr(), abcAgain.GetPtr());
    EXPECT_STREQ(x->GetKey().CStr(), "x.png");
    // The four entries are "/disc/x.png", "/disc/X.png", "abc" and "x.png"; the two handles to the
    // first path share one.
    EXPECT_EQ(TextureCache::GetInstance()->GetMap().Size(), 4u);
    first = {};
    // The last handle to "/disc/x.png" goes here, and with it the entry, which takes the map from
    // 4 to 3.
    same = {};
    EXPECT_EQ(TextureCache::GetInstance()->GetMap().Size(), 3u);
}

TEST(SharedResourceCache, ADyingResourceIsNeverHandedOutAndKeepsItsSuccessor) {
    vesk_test::RunningEngine engine;
    FileId id = PathId("a.png");
    auto held = vesk::SharedTexture::Get(id);
    vesk::SharedTexture* dying = held.GetPtr();
    VeskGear::RefCountedPtr<vesk::SharedTexture> fresh;
    // The last release runs on another thread; its destructor waits for the
    // cache lock that this thread holds.
    VeskGear::BlockingLock& lock = TextureCache::GetInstance()->GetMutex();
    // Must be taken before the releaser starts; otherwise the destructor could finish first, and
    // the loop below would read a freed object.
    lock.Lock();
    std::thread releaser([&] { held = {}; });
    while (dying->GetRefCount() != 0) std::this_thread::yield();
    // The count is 0 but the old entry is still in the map, so Get has to pass it over and make a
    // new texture. This thread already holds the cache lock, so Get must be able to run under it.
    fresh = vesk::SharedTexture::Get(id);
    // The dying object is still allocated while its destructor waits, so its address cannot have
    // been reused and the comparison is meaningful.
    EXPECT_NE(fresh.GetPtr(), dying);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    EXPECT_EQ(fresh->GetLoadStatus(), 0);
    // Unlock has to come before join: the releaser is waiting for this lock, and joining first
    // would deadlock.
    lock.Unlock();
    releaser.join();
    // The dying one's destructor left its successor's entry in place.
    EXPECT_EQ(TextureCache::GetInstance()->Find(id), fresh.GetPtr());
    auto again = vesk::SharedTexture::Get(id);
    EXPECT_EQ(again.GetPtr(), fresh.GetPtr());
}

TEST(SharedResourceCache, EraseOfAnAbsentKeyOrBeforeTheFirstInsertDoesNothing) {
    vesk_test::RunningEngine engine;
    TextureCache* cache = TextureCache::GetInstance();
    cache->Erase(PathId("none"));
    // Erase ran on a map that has no bucket array yet, and it must not create one.
    EXPECT_FALSE(cache->GetMap().HasBuckets());
    auto held = vesk::SharedTexture::Get(PathId("a"));
    cache->Erase(PathId("b"));
    EXPECT_EQ(cache->Find(PathId("a")), held.GetPtr());
}

TEST(NullObjects, LocalizerAnswersTheIdInItsMarkerAndBridgeRefuses) {
    vesk_test::CountingHooks hooks;
    ASSERT_EQ(vesk::Engine::Start(), 0);
    {
        Player player;
        vesk::LocalizerPrivate route(&player);
        vesk::DefaultBasicString<char16_t> text;
        EXPECT_EQ(route.Localize(u"MENU_OK", 0, nullptr, text), 0);
        EXPECT_EQ(std::u16string(text.CStr()), u"{VESKLOC:MENU_OK}");
        // The same string is reused, so the result also shows that the old text is replaced, not
        // appended to.
        EXPECT_EQ(route.Localize(u"", 0, nullptr, text), 0);
        EXPECT_EQ(std::u16string(text.CStr()), u"{VESKLOC:}");
        EXPECT_EQ(vesk::NullObject::GetInstance<vesk::Localizer>().player, nullptr);
        // A marker value: a refused GetVariable must leave the caller's text as it was.
        text = u"kept";
        EXPECT_EQ(vesk::NullObject::GetInstance<vesk::ActionScriptBridge>().GetVariable(&player, 0, nullptr, text),
                  -18);
        EXPECT_EQ(std::u16string(text.CStr()), u"kept");
        EXPECT_EQ(vesk::NullObject::GetInstance<vesk::SoundMixer>().Play(nullptr, 1, 0), -18);
        EXPECT_EQ(vesk::Engine::GetFactory()->MakeDataProvider(&player, u"any"), nullptr);
    }
    vesk::Engine::Shutdown();
    EXPECT_EQ(hooks.Live(), 0);
}

TEST(NullObjects, RendererIsOneObjectThatDrawsNothing) {
    vesk::Renderer& renderer = vesk::NullObject::GetInstance<vesk::Renderer>();
    EXPECT_EQ(&renderer, &vesk::NullObject::GetInstance<vesk::Renderer>());
    unsigned long bytes = 0, capacity = 0;
    // Creating a cache yields null, while the drawing calls below answer 0, so a caller sees
    // success with nothing drawn.
    EXPECT_EQ(renderer.CreateVertexCache(4, vesk::Renderer::VERTEX_XY32, bytes), nullptr);
    EXPECT_EQ(renderer.RenderDirect(nullptr, 0, vesk::Renderer::VERTEX_XY32, vesk::Renderer::kTriangleList), 0);
    EXPECT_EQ(renderer.StartMask(), 0);
    // Base answers kept by the null renderer.
    EXPECT_EQ(renderer.GetBitmapListBuffer(capacity), nullptr);
    // Capacity started at 0, so 180 shows that it is written even though the buffer returned is
    // null.
    EXPECT_EQ(capacity, 180u);
    EXPECT_TRUE(renderer.IsVertexFormatSupported(vesk::Renderer::VERTEX_XY32UV32));
    EXPECT_FALSE(renderer.IsVertexFormatSupported(vesk::Renderer::VERTEX_XY32));
    EXPECT_EQ(renderer.GetXYVertexFormatThreshold(), 8u);
}

// The null localizer is one object shared by every player and thread: a
// request through it leaves the object as it was (the field is set by hand
// here, and put back, to show that nothing writes it).
TEST(NullObjects, RequestsThroughTheNullLocalizerNeverWriteIt) {
    vesk::Localizer& shared = vesk::NullObject::GetInstance<vesk::Localizer>();
    // Puts the field back on scope exit, also when an ASSERT leaves the test early. Without it the
    // shared object would carry a dangling player into other tests.
    struct Restore {
        vesk::Localizer& localizer;
        ~Restore() { localizer.player = nullptr; }
    } restore{shared};
    vesk_test::CountingHooks hooks;
    ASSERT_EQ(vesk::Engine::Start(), 0);
    {
        Player player, other;
        ASSERT_EQ(player.GetLocalizer(), &shared);
        // A different player from the one making the request, so both a write of &player and a
        // reset to null would show up in the final check.
        shared.player = &other;
        vesk::LocalizerPrivate route(&player);
        vesk::DefaultBasicString<char16_t> text;
        EXPECT_EQ(route.Localize(u"MENU_OK", 0, nullptr, text), 0);
        EXPECT_EQ(std::u16string(text.CStr()), u"{VESKLOC:MENU_OK}");
        EXPECT_EQ(shared.player, &other);
    }
    vesk::Engine::Shutdown();
    EXPECT_EQ(hooks.Live(), 0);
}

// The localizer sees its player only during the call.
TEST(NullObjects, GameLocalizerSeesThePlayerDuringTheCall) {
    struct Recording : vesk::Localizer {
        vesk::Result Localize(const char16_t*, unsigned short argc, const char16_t* const*,
                              vesk::BasicStringInterface<char16_t>& text) override {
            // Copies the inherited field while the call runs, since it is null again by the time
            // the test can look.
            seen = player;
            text = u"x";
            // Returning argc lets the test see that the argument count goes in and the result
            // comes out unchanged: 3 in, 3 back.
            return argc;
        }
        Player* seen = nullptr;
    } localizer;
    vesk_test::CountingHooks hooks;
    ASSERT_EQ(vesk::Engine::Start(), 0);
    {
        Player player;
        ASSERT_EQ(player.SetLocalizer(&localizer), 0);
        vesk::LocalizerPrivate route(&player);
        {
            vesk::DefaultBasicString<char16_t> text;
            EXPECT_EQ(route.Localize(u"id", 3, nullptr, text), 3);
        }
        EXPECT_EQ(localizer.seen, &player);
        EXPECT_EQ(localizer.player, nullptr);
    }
    vesk::Engine::Shutdown();
    EXPECT_EQ(hooks.Live(), 0);
}

// A player made while the engine is stopped has no private state: it answers
// -13 and keeps nothing. One made while it runs holds its lock in the private
// state; a reference taken by someone else keeps the lock alive after the player.
TEST(PlayerState, WithoutPrivateStateTheLocalizerIsRefused) {
    struct : vesk::Localizer {
        vesk::Result Localize(const char16_t*, unsigned short, const char16_t* const*,
                              vesk::BasicStringInterface<char16_t>&) override {
            return 0;
        }
    } localizer;
    vesk_test::CountingHooks hooks;
    {
        // Built before Engine::Start, which is what leaves it without private state; its block
        // ends before the engine starts.
        Player stopped;
        EXPECT_EQ(stopped.GetPrivate(), nullptr);
        EXPECT_EQ(stopped.SetLocalizer(&localizer), -13);
        // No state, no localizer: a movie's request answers -13.
        EXPECT_EQ(stopped.GetLocalizer(), nullptr);
        vesk::LocalizerPrivate route(&stopped);
        vesk::DefaultBasicString<char16_t> text;
        EXPECT_EQ(route.Localize(u"ID", 0, nullptr, text), -13);
    }
    ASSERT_EQ(vesk::Engine::Start(), 0);
    {
        // Outlives the player's block but ends before Shutdown, so the lock is released while the
        // engine still runs.
        VeskGear::RefCountedPtr<vesk::PlayerMutex::RefCountedMutex> kept;
        {
            Player running;
            ASSERT_NE(running.GetPrivate(), nullptr);
            EXPECT_EQ(running.SetLocalizer(&localizer), 0);
            EXPECT_EQ(running.GetLocalizer(), &localizer);
            // Null does not leave the player without a localizer; it brings back the shared null
            // one.
            EXPECT_EQ(running.SetLocalizer(nullptr), 0);
            EXPECT_EQ(running.GetLocalizer(), &vesk::NullObject::GetInstance<vesk::Localizer>());
            kept = running.GetPrivate()->lock;
            // One reference belongs to the player's private state and one to kept; the player's
            // end drops the count to 1.
            EXPECT_EQ(kept->GetRefCount(), 2);
        }
        EXPECT_EQ(kept->GetRefCount(), 1);
        // Using the lock now shows that it survives on the remaining reference alone.
        kept->Lock();
        kept->Unlock();
    }
    vesk::Engine::Shutdown();
    EXPECT_EQ(hooks.Live(), 0);
}

}  // namespace
