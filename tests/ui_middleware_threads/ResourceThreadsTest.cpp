// Resources used from several threads at once (run under the thread
// sanitizer as well): releases racing lookups, one font ticked by two
// players while a third thread finishes its pages, concurrent starts.
#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/ResourceDoubles.h"

namespace {

using vesk::FileId;
using vesk::Player;

// A resource that counts its constructions and destructions.
class Counted : public vesk::SharedResourceTemplate<FileId, Counted> {
public:
    explicit Counted(const FileId& id) : SharedResourceTemplate(id) { ++s_made; }
    ~Counted() override {
        EXPECT_FALSE(m_gone.exchange(true)) << "destroyed twice";
        ++s_destroyed;
    }
    void StartLoad(vesk::ResourceLoader&) override {}
    void OnLoadError() override {}

    static inline std::atomic<long> s_made{0}, s_destroyed{0};

private:
    std::atomic<bool> m_gone{false};
};

TEST(ResourceThreads, LastReleaseRacingGetOfItsKey) {
    vesk_test::RunningEngine engine;
    Counted::Cache cache;
    Counted::Cache::ms_instance = &cache;
    Player player;
    FileId id;
    FileId::Resolve(&player, Player::kTexture, "race", id);
    constexpr int kRounds = 10000;
    // One releaser thread for all rounds: each round hands it the last
    // reference while this thread looks the key up.
    std::atomic<Counted*> toRelease{nullptr};
    std::atomic<int> released{0};
    std::thread releaser([&] {
        for (int round = 0; round < kRounds; ++round) {
            Counted* last;
            while ((last = toRelease.exchange(nullptr)) == nullptr) std::this_thread::yield();
            last->Release();
            ++released;
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        auto held = Counted::Get(id);
        Counted* last = held.GetPtr();
        last->AddRef();
        held = {};
        toRelease = last;
        auto other = Counted::Get(id);
        EXPECT_GT(other->GetRefCount(), 0);
        while (released.load() != round + 1) std::this_thread::yield();
        other = {};
    }
    releaser.join();
    EXPECT_EQ(Counted::s_made.load(), Counted::s_destroyed.load());
    EXPECT_GE(Counted::s_made.load(), kRounds);
    EXPECT_EQ(cache.GetMap().Size(), 0u);
    Counted::Cache::ms_instance = nullptr;
}

TEST(ResourceThreads, TwoPlayersTickOneFontWhileAThirdThreadFinishesItsPages) {
    vesk_test::CountingFactory factory;
    factory.texture.loadResult = 7;
    factory.texture.pollsUntilDone = -1;
    // Version 1, two pages "p" and "q", no glyphs.
    factory.reader.bytes = std::string("\x01\x10\x00\x02\x00\x00p\0q\0", 10);
    vesk_test::RunningEngine engine(&factory);
    for (int round = 0; round < 50; ++round) {
        Player a, b;
        VeskGear::RefCountedPtr<vesk::FontDescriptor> fontA, fontB;
        std::atomic<int> ready{0};
        auto tick = [&](Player* player, VeskGear::RefCountedPtr<vesk::FontDescriptor>* out) {
            vesk::ResourceManager manager(player);
            *out = manager.GetSharedResource<vesk::FontDescriptor>("f.vfd", Player::kFontDescriptor, nullptr);
            ++ready;
            while ((*out)->GetLoadStatus() == 1) manager.Tick();
        };
        std::thread first(tick, &a, &fontA), second(tick, &b, &fontB);
        std::thread finisher([&] {
            // Pages are made by whichever player parsed the font.
            while (factory.TexturesMade() < std::size_t(2 * (round + 1))) std::this_thread::yield();
            factory.CompleteTextures(std::size_t(2 * round));
        });
        first.join();
        second.join();
        finisher.join();
        ASSERT_EQ(fontA.GetPtr(), fontB.GetPtr());
        EXPECT_EQ(fontA->GetLoadStatus(), 2);
        EXPECT_EQ(factory.readers.size(), std::size_t(round + 1));  // StartLoad ran once
        EXPECT_EQ(factory.textures.size(), std::size_t(2 * (round + 1)));  // pages asked for once
        // The two pages load side by side, on whichever thread ticks them
        // first, so they are made in either order; each page must hold the
        // texture loaded from its own name.
        for (unsigned char page = 0; page < 2; ++page) {
            const std::string name = page == 0 ? "p" : "q";
            const vesk_test::TestTexture* made = nullptr;
            for (std::size_t i = std::size_t(2 * round); i < factory.textures.size(); ++i) {
                const std::string& path = factory.textures[i]->path;
                if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
                    made = factory.textures[i];
                }
            }
            ASSERT_NE(made, nullptr) << name;
            EXPECT_EQ(fontA->GetTexture(page), made) << name;
        }
    }
}

// A waiting texture is polled without its lock; the player that sees its
// load fail hands the game object back while the other may still poll it.
TEST(ResourceThreads, TwoPlayersPollTexturesWhoseLoadsFailOnAThirdThread) {
    vesk_test::CountingFactory factory;
    factory.texture.loadResult = 7;
    factory.texture.pollsUntilDone = -1;
    factory.texture.asyncFails = true;
    vesk_test::RunningEngine engine(&factory);
    constexpr int kTextures = 16;
    for (int round = 0; round < 100; ++round) {
        Player a, b;
        std::atomic<int> started{0};
        auto tick = [&](Player* player) {
            vesk::ResourceManager manager(player);
            std::vector<VeskGear::RefCountedPtr<vesk::SharedTexture>> held;
            for (int i = 0; i < kTextures; ++i) {
                const std::string name = "t" + std::to_string(round) + "_" + std::to_string(i);
                held.push_back(manager.GetSharedResource<vesk::SharedTexture>(name.c_str(), Player::kTexture, nullptr));
            }
            ++started;
            while (manager.GetPendingCount() != 0) manager.Tick();
            for (auto& texture : held) {
                if (texture.GetPtr() == nullptr) continue;  // failed before it was handed out
                EXPECT_EQ(texture->GetLoadStatus(), vesk::Resource::kFailed);
                EXPECT_EQ(texture->GetTexture(), nullptr);
            }
        };
        std::thread first(tick, &a), second(tick, &b);
        while (started.load() != 2) std::this_thread::yield();
        factory.CompleteTextures(std::size_t(kTextures * round));
        first.join();
        second.join();
        EXPECT_EQ(factory.textures.size(), std::size_t(kTextures * (round + 1)));
        EXPECT_EQ(factory.Live(), 0);
    }
}

TEST(ResourceThreads, StartAndShutdownFromFourThreads) {
    vesk_test::CountingHooks hooks;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                ASSERT_EQ(vesk::Engine::Start(), 0);
                EXPECT_NE(vesk::SharedBuffer::Cache::GetInstance(), nullptr);
                vesk::Engine::Shutdown();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(vesk::Engine::IsInitialized());
    EXPECT_EQ(hooks.Live(), 0);
}

}  // namespace
