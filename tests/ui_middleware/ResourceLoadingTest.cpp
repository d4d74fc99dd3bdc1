// Loading: TickResource on recording resources, the manager's watches, and
// shared buffers, textures and gradients over the game doubles.
#include <functional>
#include <new>

#include <gtest/gtest.h>

#include "ui_middleware/MemoryStream.h"
#include "ui_middleware/ResourceDoubles.h"
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/SharedGradient.h"
#include "ui_middleware/SharedSound.h"
#include "ui_middleware/SharedTexture.h"

namespace {

using vesk::FileId;
using vesk::Player;
using vesk::ResourceLoader;
using vesk_test::Behaviour;
using vesk_test::CountingFactory;
using vesk_test::RunningEngine;

// Resolves names as Player does, except that "bad" fails with -5, which gives the tests a resource
// whose file id cannot be had.
class RefusingPlayer : public Player {
public:
    vesk::Result ResolveFileId(FileType type, const char* name, vesk::BasicStringInterface<char>& path) override {
        if (std::string(name) == "bad") return -5;
        return Player::ResolveFileId(type, name, path);
    }
};

// Records its steps; each step may ask for things through the loader.
class Recording : public vesk::SharedResource {
public:
    using Step = std::function<void(Recording&, ResourceLoader&)>;
    // The constructor is private, so objects are built here, with placement new in memory from the
    // middleware's allocator. The step for completion may be left out: both overrides test their
    // function first, since calling an empty std::function throws.
    static VeskGear::RefCountedPtr<Recording> Make(Step start, Step complete = {}) {
        void* memory = vesk::MemAllocStub::AllocAligned(sizeof(Recording), 8, nullptr, nullptr, 0);
        return VeskGear::RefCountedPtr<Recording>(new (memory) Recording(std::move(start), std::move(complete)));
    }
    void StartLoad(ResourceLoader& loader) override {
        ++starts;
        if (m_start) m_start(*this, loader);
    }
    // May run more than once for one resource. A step that asks for something still loading puts
    // the resource back to waiting, and completion is reported again afterwards.
    void OnLoadComplete(ResourceLoader& loader) override {
        ++completions;
        if (m_complete) m_complete(*this, loader);
    }
    void OnLoadError() override { ++errors; }

    int starts = 0, completions = 0, errors = 0;
    // Held by the resource itself so that what a step asked for outlives the step.
    vesk::AutoFactoryPtr<vesk::Texture> texture;
    VeskGear::RefCountedPtr<vesk::SharedTexture> shared;

private:
    Recording(Step start, Step complete) : m_start(std::move(start)), m_complete(std::move(complete)) {}
    Step m_start, m_complete;
};

// Resolves through a throwaway Player and as a texture whatever the path, also for the buffer
// tests below. The result of Resolve is not checked.
FileId Id(const char* path) {
    Player player;
    FileId id;
    FileId::Resolve(&player, Player::kTexture, path, id);
    return id;
}

// One row of the table below. The status is 2 for loaded and 3 for failed; with 0 ticks the state
// must be reached by AddResource alone.
struct TickCase {
    const char* name;
    Behaviour texture;
    bool makeNothing;
    Recording::Step start, complete;
    int ticks;  // manager ticks after adding
    int status, starts, completions, errors;
};

Recording::Step AskTexture() {
    return [](Recording& r, ResourceLoader& l) { r.texture = l.GetClientResource<vesk::Texture, FileId>(Id("t")); };
}
// The lambda keeps the bare pointer, so the name must outlive it; the callers pass string
// literals.
Recording::Step AskShared(const char* name) {
    return [name](Recording& r, ResourceLoader& l) {
        r.shared = l.GetSharedResource<vesk::SharedTexture>(name, Player::kTexture);
    };
}

TEST(TickResource, StepsRunAsOftenAsTheyMust) {
    Behaviour async;
    // A load result of 7 leaves the object loading in the background, to be polled until it is
    // done. The failing variant is copied from this one and differs just in how it ends.
    async.loadResult = 7;
    async.pollsUntilDone = 1;
    Behaviour asyncFails = async;
    asyncFails.asyncFails = true;
    Behaviour negative;
    negative.loadResult = -5;
    // Captured by reference in the last row, so it has to live as long as the table and is reset
    // before each case.
    bool once = false;
    // The numbers are ticks, status, starts, completions and errors. StartLoad runs once in every
    // row, whatever the outcome. A failure while loading skips completion (1, 0, 1), while a
    // failure set during completion counts both (1, 1, 1).
    const TickCase cases[] = {
        {"synchronous", {}, false, AskTexture(), {}, 0, 2, 1, 1, 0},
        {"background", async, false, AskTexture(), {}, 1, 2, 1, 1, 0},
        {"no object", {}, true, AskTexture(), {}, 1, 3, 1, 0, 1},
        {"negative load", negative, false, AskTexture(), {}, 1, 3, 1, 0, 1},
        {"background failure", asyncFails, false, AskTexture(), {}, 2, 3, 1, 0, 1},
        {"failed dependency", asyncFails, false, AskShared("t"), {}, 2, 3, 1, 0, 1},
        {"failed completion", {}, false, {}, [](Recording& r, ResourceLoader&) { r.SetLoadStatus(3); }, 1, 3, 1, 1,
         1},
        {"unresolved page", {}, false, AskShared("bad"), {}, 1, 3, 1, 0, 1},
        {"new requests", async, false, {},
         [&once](Recording& r, ResourceLoader& l) {
             // The first completion asks for a background texture, so the resource waits for it
             // and completes a second time. The flag stops that second run from asking again,
             // which is why the row expects 2 completions.
             if (!once) r.shared = l.GetSharedResource<vesk::SharedTexture>("t", Player::kTexture);
             once = true;
         },
         2, 2, 1, 2, 0},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        once = false;
        CountingFactory factory;
        factory.texture = c.texture;
        factory.makeNothing = c.makeNothing;
        RunningEngine engine(&factory);
        RefusingPlayer player;
        {
            // The inner block makes the resource pointer and the manager go before the player,
            // engine and factory they work with.
            vesk::ResourceManager manager(&player);
            auto r = Recording::Make(c.start, c.complete);
            manager.AddResource(r.GetPtr(), nullptr);
            for (int i = 0; i < c.ticks; ++i) manager.Tick();
            EXPECT_EQ(r->GetLoadStatus(), c.status);
            EXPECT_EQ(r->starts, c.starts);
            EXPECT_EQ(r->completions, c.completions);
            EXPECT_EQ(r->errors, c.errors);
            // Failed resources leave the pending list just as loaded ones do.
            EXPECT_EQ(manager.GetPendingCount(), 0u);
            // More ticks change nothing once finished.
            manager.Tick();
            // The error is reported a single time, not on each tick that finds the resource
            // failed.
            EXPECT_EQ(r->errors, c.errors);
            // Hands a directly requested texture back while the engine and the factory still
            // exist.
            r->texture.Reset();
        }
    }
}

// A clip that asks for resources is watched until the last of its background loads ends. Loads
// that finish within the request, and requests that fail at once, leave no watch.
TEST(ResourceManager, ClipsWaitForBackgroundLoadsOnly) {
    CountingFactory factory;
    factory.texture.loadResult = 7;
    factory.texture.pollsUntilDone = -1;  // until completed by hand
    RunningEngine engine(&factory);
    Player player;
    // A made-up address that serves as a key. No ScriptThread exists there, so nothing given it
    // may dereference it.
    auto* clip = reinterpret_cast<ScriptThread*>(0x10);
    {
        vesk::ResourceManager manager(&player);
        auto a = manager.GetSharedResource<vesk::SharedTexture>("a.png", Player::kTexture, clip);
        auto b = manager.GetSharedResource<vesk::SharedTexture>("b.png", Player::kTexture, clip);
        ASSERT_NE(a.GetPtr(), nullptr);
        EXPECT_EQ(a->GetLoadStatus(), 1);
        EXPECT_EQ(manager.GetWatchCount(), 1u);  // one watch for both
        EXPECT_TRUE(manager.IsWaitingForResource(clip));
        manager.Tick();
        EXPECT_TRUE(manager.IsWaitingForResource(clip));
        // The doubles are listed in the order they were made, so index 1 is b. Finishing it first
        // shows that one loaded resource does not release a clip that still waits for a.
        factory.textures[1]->Complete();  // b first
        manager.Tick();
        EXPECT_EQ(b->GetLoadStatus(), 2);
        EXPECT_EQ(a->GetLoadStatus(), 1);
        EXPECT_TRUE(manager.IsWaitingForResource(clip));
        factory.textures[0]->Complete();
        manager.Tick();
        EXPECT_EQ(a->GetLoadStatus(), 2);
        EXPECT_FALSE(manager.IsWaitingForResource(clip));
        EXPECT_EQ(manager.GetWatchCount(), 0u);
        EXPECT_EQ(factory.textures[0]->path, "a.png");
    }
    {
        // Back to the default behaviour, where the load is over before the request returns.
        factory.texture = {};
        vesk::ResourceManager manager(&player);
        auto now = manager.GetSharedResource<vesk::SharedTexture>("c.png", Player::kTexture, clip);
        EXPECT_EQ(now->GetLoadStatus(), 2);
        EXPECT_FALSE(manager.IsWaitingForResource(clip));
        RefusingPlayer refusing;
        vesk::ResourceManager other(&refusing);
        // An unresolved name gives a null pointer, and there is nothing for the clip to wait for.
        EXPECT_EQ(other.GetSharedResource<vesk::SharedTexture>("bad", Player::kTexture, clip).GetPtr(), nullptr);
        EXPECT_EQ(other.GetWatchCount(), 0u);
        // The cache is shared by all managers. It holds just c.png, kept by the pointer above: a
        // and b left with the first block, and "bad" was never entered.
        EXPECT_EQ(vesk::SharedTexture::Cache::GetInstance()->GetMap().Size(), 1u);
    }
}

TEST(ResourceManager, AFailedResourceIsAskedForAgainOnlyAfterItIsGone) {
    CountingFactory factory;
    factory.texture.loadResult = -5;
    RunningEngine engine(&factory);
    Player player;
    vesk::ResourceManager manager(&player);
    // Nobody keeps the failed resource, so it is gone when the call returns and the next line has
    // to ask the game afresh.
    EXPECT_EQ(manager.GetSharedResource<vesk::SharedTexture>("a", Player::kTexture, nullptr).GetPtr(), nullptr);
    EXPECT_EQ(manager.GetSharedResource<vesk::SharedTexture>("a", Player::kTexture, nullptr).GetPtr(), nullptr);
    EXPECT_EQ(factory.textures.size(), 2u);  // asked the game twice
    // The doubles of both failed loads were handed back.
    EXPECT_EQ(factory.Live(), 0);
}

// The last field tells whether the file reader must still be alive after the load, which is so
// when the buffer borrows the reader's bytes.
struct BufferCase {
    const char* name;
    Behaviour reader;
    int status;
    bool readerKept;
};

// A buffer either copies the file and lets the reader go, or borrows preloaded bytes and keeps the
// reader. A preload result of 0 borrows, -26 falls back to reading, and -5 fails the load without
// trying to read.
TEST(SharedBuffer, ReadsOrBorrowsTheFile) {
    Behaviour plain;
    plain.bytes = "KWZ data";
    Behaviour preloaded = plain;
    preloaded.preloadResult = 0;
    Behaviour noBuffer = plain;
    noBuffer.preloadResult = -26;
    Behaviour preloadFails = plain;
    preloadFails.preloadResult = -5;
    Behaviour shortRead = plain;
    // The read delivers 7 of the 8 bytes. A partial read counts as a failure, not as a smaller
    // buffer.
    shortRead.readShort = 1;
    Behaviour readFails = plain;
    readFails.readResult = -5;
    // No bytes at all: a file of size 0 ends as failed, not as an empty buffer.
    Behaviour empty;
    Behaviour sizeFails = plain;
    sizeFails.sizeResult = -1;
    Behaviour openFails = plain;
    openFails.loadResult = -5;
    Behaviour background = plain;
    background.loadResult = 7;
    // Done at the first poll, so the single tick below is enough.
    background.pollsUntilDone = 0;
    const BufferCase cases[] = {
        {"read", plain, 2, false},
        {"preloaded", preloaded, 2, true},
        {"no preloaded buffer (-26)", noBuffer, 2, false},
        {"preload fails (-5)", preloadFails, 3, false},
        {"one byte short", shortRead, 3, false},
        {"read fails", readFails, 3, false},
        {"empty", empty, 3, false},
        {"size fails", sizeFails, 3, false},
        {"open fails", openFails, 3, false},
        {"background open", background, 2, false},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingFactory factory;
        factory.reader = c.reader;
        RunningEngine engine(&factory);
        Player player;
        vesk::ResourceManager manager(&player);
        auto buffer = vesk::SharedBuffer::Get(Id("movie.kwz"));
        // The buffer was got without a loader, so it is handed to the manager to be loaded.
        manager.AddResource(buffer.GetPtr(), nullptr);
        manager.Tick();
        EXPECT_EQ(buffer->GetLoadStatus(), c.status);
        EXPECT_EQ(factory.Live(), c.readerKept ? 1 : 0);
        if (c.status == 2) {
            ASSERT_EQ(buffer->GetSize(), 8u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetDataPtr()), 8), "KWZ data");
            if (c.readerKept) {
                // Equal addresses show that the bytes were borrowed, where equal contents would
                // also fit a copy.
                EXPECT_EQ(buffer->GetDataPtr(),
                          reinterpret_cast<const unsigned char*>(factory.readers[0]->behaviour.bytes.data()));
            }
        } else {
            EXPECT_EQ(buffer->GetDataPtr(), nullptr);
            EXPECT_EQ(buffer->GetSize(), 0u);
        }
        // Dropping the buffer must also hand back a reader kept for borrowed bytes.
        buffer = {};
        EXPECT_EQ(factory.Live(), 0);
    }
}

// A stream that reads the buffer and wraps to its first byte at the end.
class TestStream : public vesk::MemoryStream {};

TEST(MemoryStream, ReadingPastTheEndStartsAgain) {
    CountingFactory factory;
    factory.reader.bytes = "abc";
    RunningEngine engine(&factory);
    Player player;
    vesk::ResourceManager manager(&player);
    auto buffer = vesk::SharedBuffer::Get(Id("f"));
    // No tick is needed, as a load that ends at once is complete when AddResource returns.
    manager.AddResource(buffer.GetPtr(), nullptr);
    TestStream stream;
    stream.SetData(buffer);
    char out[5] = {};
    // Five bytes from a three-byte buffer: a, b, c, then a and b again. The count returned is the
    // full 5, so a caller gets no sign of the end.
    EXPECT_EQ(stream.Read(out, 5), 5u);
    EXPECT_EQ(std::string(out, 5), "abcab");
}

TEST(SharedGameObjects, GradientsShareOneGameObjectAndFailuresHandItBack) {
    CountingFactory factory;
    RunningEngine engine(&factory);
    Player player;
    vesk::ResourceManager manager(&player);
    vesk::GradientInfo info;
    info.stopCount = 2;
    auto a = manager.GetSharedResource<vesk::SharedGradient>(info, nullptr);
    // With a stop count of 2, entry 5 is not part of the gradient. The cache must ignore it when
    // comparing, or b would become a second game object.
    info.ratio[5] = 9;  // beyond the count
    auto b = manager.GetSharedResource<vesk::SharedGradient>(info, nullptr);
    EXPECT_EQ(a.GetPtr(), b.GetPtr());
    EXPECT_EQ(factory.gradients.size(), 1u);
    EXPECT_EQ(a->GetLoadStatus(), 2);
    EXPECT_EQ(a->GetGradient(), factory.gradients[0]);

    factory.sound.loadResult = 7;
    // The sound loads until Complete is called by hand, and then reports failure.
    factory.sound.pollsUntilDone = -1;
    factory.sound.asyncFails = true;
    auto sound = manager.GetSharedResource<vesk::SharedSound>("s.wav", Player::kSound, nullptr);
    ASSERT_NE(sound.GetPtr(), nullptr);
    EXPECT_EQ(sound->GetLoadStatus(), 1);
    // The gradient and the sound that is still loading.
    EXPECT_EQ(factory.Live(), 2);
    factory.sounds[0]->Complete();
    // Completing the double does not change the resource by itself; the tick sees the failure and
    // hands the sound back, which leaves the gradient as the one live object.
    manager.Tick();
    EXPECT_EQ(sound->GetLoadStatus(), 3);
    EXPECT_EQ(sound->GetSound(), nullptr);
    EXPECT_EQ(factory.Live(), 1);
}

TEST(Resource, BackgroundPollsFailWithoutOverridesAndFailureWins) {
    // Overrides nothing, so this shows the base class's answer to a poll. GetLoadStatus polls
    // while the status is 1 and the resource is async, and here the poll turns 1 into 3.
    struct Bare : vesk::Resource {} bare;
    bare.SetLoadStatus(1);
    bare.SetAsync(true);
    EXPECT_EQ(bare.GetLoadStatus(), 3);
    Behaviour both;
    // Done and failed at the same time: the failure must be looked at first, or the status would
    // be 2.
    both.asyncFails = true;
    vesk_test::TestTexture t(both);
    t.SetLoadStatus(1);
    t.SetAsync(true);
    EXPECT_EQ(t.GetLoadStatus(), 3);
    vesk_test::TestTexture sync(Behaviour{});
    sync.SetLoadStatus(1);
    EXPECT_EQ(sync.GetLoadStatus(), 1);  // not async: never polled
    EXPECT_EQ(sync.polls, 0);
}

}  // namespace
