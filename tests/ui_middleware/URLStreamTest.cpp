// URL streams end to end: the stand-in core opens streams as it would, the
// stream manager serves shared buffers and external textures, and every
// buffer handed to the core comes back once.
#include <gtest/gtest.h>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/URLStreams.h"
#include "ui_middleware/ExternalTexture.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/ResourceDoubles.h"
#include "platform/swf/TestMovie.h"

namespace {

using vesk::Player;

// "t" and names ending in ".png" are textures; "untyped" has no type.
class StreamPlayer : public Player {
public:
    vesk::Result ResolveFileType(FileType type, const char* name, const char* path, FileType& out) override {
        std::string p = path;
        (void)name;
        if (p == "untyped") return -1;
        out = p == "t" || (p.size() > 4 && p.substr(p.size() - 4) == ".png") ? kTexture : type;
        return 0;
    }
    vesk::Result ResolveFileId(FileType type, const char* name, vesk::BasicStringInterface<char>& path) override {
        if (std::string(name) == "bad") return -5;
        return Player::ResolveFileId(type, name, path);
    }
};

class URLStreams : public ::testing::Test {
protected:
    URLStreams() : engine(&factory) {
        // Every stream of the core loads a movie: the files serve one.
        factory.reader.bytes = std::string(childMovie.begin(), childMovie.end());
        table = host.Table();
        table.SI_OpenURLStream = &vesk::SIFunctions::SI_OpenURLStream;
        table.SI_CancelURLStream = &vesk::SIFunctions::SI_CancelURLStream;
        table.SI_ReleaseURLStreamDataBuffer = &vesk::SIFunctions::SI_ReleaseURLStreamDataBuffer;
        table.SI_CreateVeskFileBuffer = &vesk::SIFunctions::SI_CreateVeskFileBuffer;
        SI_SetCalloutTable(&table);
        EXPECT_EQ(player.GetPrivate()->LoadMovie(movieBytes.data(), movieBytes.size(), false), 0);
        core = player.GetPrivate()->movie->GetCore();
    }
    ~URLStreams() override {
        DestroyCore();
        SI_SetCalloutTable(&host.Table());
    }
    void DestroyCore() {
        if (core == nullptr) return;
        EXPECT_EQ(player.UnloadMovie(), 0);
        core = nullptr;
    }
    vesk::StreamManager& Streams() { return player.GetPrivate()->streamManager; }
    vesk::ResourceManager& Resources() { return player.GetPrivate()->resourceManager; }
    std::size_t Addresses() { return vesk::StreamManager::AddressTable::ms_instance->GetMap().Size(); }

    vesk_test::CountingFactory factory;
    vesk_test::RunningEngine engine;
    swf::RecordingHost host;
    SI_CalloutTable table{};
    swftest::Bytes movieBytes = swftest::TestMovie().ShowFrame().Finish();
    swftest::Bytes childMovie = swftest::TestMovie().Background(1, 2, 3).ShowFrame().End().Finish();
    StreamPlayer player;
    PC_Object* core = nullptr;
};

TEST_F(URLStreams, ALoadedFileIsServedAtOnceAndComesBackWithItsTarget) {
    EXPECT_EQ(SwfTest_OpenURLStream(core, "child.zwk", 3, SwfTestTargetPresent), 1);
    EXPECT_EQ(Streams().GetPendingCount(), 0u);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 1u);
    EXPECT_FALSE(SwfTest_IsURLStreamOpen(core, 3));
    EXPECT_EQ(Addresses(), 1u);
    EXPECT_EQ(player.GetPrivate()->movie->GetCallDepth(), 0);
    SwfTest_RemoveURLStreamTarget(core, 3);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 0u);
    EXPECT_EQ(Addresses(), 0u);  // the buffer died with the core's reference
    EXPECT_EQ(vesk::SharedBuffer::Cache::GetInstance()->GetMap().Size(), 0u);
}

TEST_F(URLStreams, CoreAnswersDecideWhoKeepsTheReference) {
    // Target gone: 3, nothing kept.
    EXPECT_EQ(SwfTest_OpenURLStream(core, "child.zwk", 1, SwfTestTargetGone), 0);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 0u);
    EXPECT_EQ(vesk::SharedBuffer::Cache::GetInstance()->GetMap().Size(), 0u);
    // Other content: the core holds it and answers 2, the manager answers 0
    // and the reference stays with the core.
    factory.reader.bytes = "hello";
    EXPECT_EQ(SwfTest_OpenURLStream(core, "data.txt", 6, SwfTestTargetPresent), 0);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 1u);
    EXPECT_EQ(vesk::SharedBuffer::Cache::GetInstance()->GetMap().Size(), 1u);
    // A movie: 1, the buffer's reference stays with the core, so the buffer lives.
    factory.reader.bytes = std::string(childMovie.begin(), childMovie.end());
    EXPECT_EQ(SwfTest_OpenURLStream(core, "child.zwk", 2, SwfTestTargetPresent), 1);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 2u);
    EXPECT_EQ(Addresses(), 2u);
    EXPECT_EQ(vesk::SharedBuffer::Cache::GetInstance()->GetMap().Size(), 2u);
    // An ordinary movie fails the header check: 0, nothing kept. ("KWZ"
    // data skips that check.)
    factory.reader.bytes = std::string("FWS\x08\x02\x00\x00\x00", 8);
    EXPECT_EQ(SwfTest_OpenURLStream(core, "movie.swf", 4, SwfTestTargetPresent), 0);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 2u);
    // Unresolvable, or of no type: 0, nothing loaded for it.
    EXPECT_EQ(SwfTest_OpenURLStream(core, "bad", 5, SwfTestTargetPresent), 0);
    const std::size_t readers = factory.readers.size();
    EXPECT_EQ(SwfTest_OpenURLStream(core, "untyped", 9, SwfTestTargetPresent), 0);
    EXPECT_EQ(factory.readers.size(), readers);
    EXPECT_EQ(Streams().GetPendingCount(), 0u);
    // The core dies holding a buffer: given back once.
    DestroyCore();
    EXPECT_EQ(Addresses(), 0u);
    EXPECT_EQ(vesk::SharedBuffer::Cache::GetInstance()->GetMap().Size(), 0u);
}

TEST_F(URLStreams, PendingStreamsAreServedOrClosedByTick) {
    factory.reader.loadResult = 7;
    factory.reader.pollsUntilDone = -1;
    EXPECT_EQ(SwfTest_OpenURLStream(core, "late.txt", 7, SwfTestTargetPresent), 1);
    EXPECT_EQ(SwfTest_OpenURLStream(core, "fails.txt", 8, SwfTestTargetPresent), 1);
    EXPECT_EQ(Streams().GetPendingCount(), 2u);
    Streams().CancelStream(99);  // not pending: nothing changes
    Streams().ReleaseStream(nullptr);
    EXPECT_EQ(Streams().GetPendingCount(), 2u);
    factory.readers[0]->Complete();
    factory.readers[1]->behaviour.asyncFails = true;
    factory.readers[1]->Complete();
    Resources().Tick();
    Streams().Tick();
    EXPECT_EQ(Streams().GetPendingCount(), 0u);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 1u);
    // The failed stream was closed with mode 0: destroyed, its id names none.
    EXPECT_FALSE(SwfTest_IsURLStreamOpen(core, 8));
    EXPECT_EQ(SwfTest_URLStreamCloseStatus(core, 8), -1);
    EXPECT_EQ(FI_URLStreamClosed(core, 8, 1, 0), 0);
}

TEST_F(URLStreams, CancellingAPendingStreamForgetsItAndReleasesItsResource) {
    factory.reader.loadResult = 7;
    factory.reader.pollsUntilDone = -1;
    EXPECT_EQ(SwfTest_OpenURLStream(core, "dropped.txt", 7, SwfTestTargetPresent), 1);
    EXPECT_EQ(SwfTest_OpenURLStream(core, "kept.txt", 8, SwfTestTargetPresent), 1);
    ASSERT_EQ(Streams().GetPendingCount(), 2u);
    vesk::SIFunctions::SI_CancelURLStream(core, 7);
    EXPECT_EQ(Streams().GetPendingCount(), 1u);
    // Both loads end: the cancelled one's buffer has no holder left and goes;
    // only the other stream is served.
    for (auto* r : factory.readers) r->Complete();
    Resources().Tick();
    EXPECT_EQ(vesk::SharedBuffer::Cache::GetInstance()->GetMap().Size(), 1u);
    Streams().Tick();
    EXPECT_EQ(Streams().GetPendingCount(), 0u);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 1u);
}

TEST_F(URLStreams, UnloadingTheMovieClosesPendingStreams) {
    factory.reader.loadResult = 7;
    factory.reader.pollsUntilDone = -1;
    EXPECT_EQ(SwfTest_OpenURLStream(core, "a.txt", 1, SwfTestTargetPresent), 1);
    EXPECT_EQ(SwfTest_OpenURLStream(core, "b.txt", 2, SwfTestTargetPresent), 1);
    Streams().OnMovieUnloaded();
    EXPECT_EQ(Streams().GetPendingCount(), 0u);
    EXPECT_FALSE(SwfTest_IsURLStreamOpen(core, 1));
    EXPECT_FALSE(SwfTest_IsURLStreamOpen(core, 2));
    // Closed with mode 0: destroyed.
    EXPECT_EQ(FI_URLStreamClosed(core, 1, 1, 0), 0);
    EXPECT_EQ(FI_URLStreamClosed(core, 2, 1, 0), 0);
    for (auto* r : factory.readers) r->Complete();
    Resources().Tick();
}

TEST_F(URLStreams, ATextureURLIsServedAsAGeneratedMovieSharedByItsStreams) {
    EXPECT_EQ(SwfTest_OpenURLStream(core, "t", 1, SwfTestTargetPresent), 1);
    EXPECT_EQ(SwfTest_OpenURLStream(core, "t", 2, SwfTestTargetPresent), 1);
    EXPECT_EQ(SwfTest_HeldURLBuffers(core), 2u);
    EXPECT_EQ(Addresses(), 1u);
    vesk::FileId id;
    vesk::FileId::Resolve(&player, Player::kURLStream, "t", id);
    {
        auto texture = vesk::ExternalTexture::Get(id);
        EXPECT_EQ(texture->GetRefCount(), 3);  // two streams and this one
        EXPECT_EQ(texture->GetSize(), 86u);  // the one-texel texture movie, which has no end tag
        const unsigned char* data = texture->GetDataPtr();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 3), "KWZ");
        FI_SwfInfo info{};
        EXPECT_NE(FI_GetSwfInfo(data, texture->GetSize(), &info), 0);
        EXPECT_EQ(info.xMax - info.xMin, 20);
    }
    SwfTest_RemoveURLStreamTarget(core, 1);
    EXPECT_EQ(Addresses(), 1u);
    SwfTest_RemoveURLStreamTarget(core, 2);
    EXPECT_EQ(Addresses(), 0u);
    EXPECT_EQ(factory.Live(), 0);
}

TEST_F(URLStreams, ATextureWithoutASizeFailsItsStream) {
    factory.texture.sizeAnswer = -1;
    EXPECT_EQ(SwfTest_OpenURLStream(core, "t.png", 1, SwfTestTargetPresent), 0);
    EXPECT_EQ(factory.Live(), 0);
}

}  // namespace
