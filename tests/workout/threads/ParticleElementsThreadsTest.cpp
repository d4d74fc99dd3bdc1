// Particle elements are made, read and destroyed on loader threads while
// the main thread walks the effects manager's list: the list's one lock,
// held for the whole walk and while a system is rebuilt, keeps every element
// it reaches whole (ThreadSanitizer checks the rest).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/FastParticleSystem.h"
#include "engine/render/RenderEngine.h"
#include "engine/textures/TextureManager.h"
#include "workout/scene/FxManager.h"
#include "workout/scene/GeParticleSystem.h"

namespace {

TEST(ParticleElementsThreadsTest, FourLoadersMakeAndDestroyElementsWhileTheMainThreadWalks) {
    TextureManager::Instance()->Init();
    RenderEngine::Instance()->Init();
    FxManager* fx = FxManager::Instance();
    const size_t before = fx->GetParticleSystems().size();
    const std::string xml =
        "<Root><Section id=\"Object\"><Section id=\"particle system\"><V id=\"numParticles\" val=\"32\"/>"
        "<V id=\"emitter\" val=\"50\"/></Section><V id=\"Position\" x=\"1\" y=\"2\" z=\"3\"/></Section></Root>";
    std::atomic<int> running{4};
    std::atomic<int> made{0};
    std::atomic<int> walks{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        loaders.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                GameElement* element =
                    GenericFactory<GameElement, String>::Instance()->Create(String("GeParticleSystem"), true);
                std::vector<unsigned char> bytes(xml.begin(), xml.end());
                MemoryFile file(bytes.data(), u32(bytes.size()), false);
                XmlSerializerToObject reader(&file);
                reader.SectionBegin("Object");
                element->Serialize(&reader);
                reader.SectionEnd();
                if (i == 0) {
                    // The first element stays until a whole walk has run
                    // after it was made, so that the walks overlap the
                    // loaders however fast they are.
                    const int seen = walks.load();
                    while (walks.load() < seen + 2) std::this_thread::yield();
                }
                made.fetch_add(1);
                delete element;
            }
            running.fetch_sub(1);
        });
    }
    size_t most = 0;
    while (running.load() > 0) {
        fx->Render(nullptr);
        most = std::max(most, fx->GetParticleSystems().size());
        walks.fetch_add(1);
    }
    for (std::thread& loader : loaders) loader.join();
    EXPECT_EQ(made.load(), 160);
    EXPECT_GT(walks.load(), 1);
    EXPECT_GT(most, before);
    EXPECT_LE(most, before + 4);
    EXPECT_EQ(fx->GetParticleSystems().size(), before);
    RenderEngine::Instance()->Exit();
    TextureManager::Instance()->Exit();
}

}  // namespace
