// The texture streamer's worker publishing textures to a main thread that
// polls them, as the host and the backgrounds do: a state of 3 always comes
// with its texture, and textures marked on the way end failed with nothing
// held. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/OSTime.h"
#include "tests/ui/UiSceneFixture.h"

namespace {

class TextureStreamerThreadsTest : public uiscene::UiSceneTest {};

INSTANTIATE_TEST_SUITE_P(Workers, TextureStreamerThreadsTest, ::testing::Values(1u), uidraw::WorkerName);

TEST_P(TextureStreamerThreadsTest, TheWorkerPublishesToAPollingMainThread) {
    OSSetVirtualTime(false);  // the worker runs beside the polling thread
    constexpr int kCount = 64;
    TextureBase<TextureImpl>* pictures[kCount];
    for (int i = 0; i < kCount; ++i) {
        pictures[i] = uiscene::MakeFlat(GXColor{u8(i), 0, 0, 255});
        uiscene::Cache(pictures[i], ("icons/a_" + std::to_string(i) + ".png").c_str());
        pictures[i]->AddReference();  // ours, to compare counts at the end
    }
    std::vector<CVesk::CVeskTexture*> textures;
    for (int i = 0; i < kCount; ++i) {
        auto* texture = new CVesk::CVeskTexture();
        ASSERT_EQ(7, int(texture->Load(("icons/a_" + std::to_string(i) + ".png").c_str())));
        textures.push_back(texture);
        // Every third one is deleted on the way, queued or taken.
        if (i % 3 == 2) texture->MarkForDelete();
    }
    int done = 0;
    std::vector<bool> seen(kCount, false);
    for (int spin = 0; done < kCount && spin < 5000000; ++spin) {
        for (int i = 0; i < kCount; ++i) {
            if (seen[i]) continue;
            CVesk::CVeskTexture* texture = textures[i];
            if (texture->HasAsyncLoadCompleted()) {
                // Published texture first: it is there and it is the right one.
                TextureBase<TextureImpl>* got = texture->GetTexture();
                ASSERT_EQ(pictures[i], got) << i;
                EXPECT_EQ(4u, got->GetImpl()->GetWidth());
                seen[i] = true;
                ++done;
            } else if (texture->HasAsyncLoadFailed()) {
                EXPECT_EQ(2, i % 3) << i;
                EXPECT_EQ(nullptr, texture->GetTexture()) << i;
                seen[i] = true;
                ++done;
            }
        }
    }
    ASSERT_EQ(kCount, done);
    for (int i = 0; i < kCount; ++i) {
        if (i % 3 == 2) {
            // A taken request of a marked texture may also have finished
            // before the mark: then it holds the picture like the others.
            EXPECT_TRUE(textures[i]->HasAsyncLoadFailed() || textures[i]->GetTexture() == pictures[i]) << i;
        }
        delete textures[i];
        // The cache's reference and ours are all that is left.
        EXPECT_EQ(2, pictures[i]->GetReferenceCount()) << i;
        pictures[i]->RemoveReference();
    }
    OSSetVirtualTime(true);
}

}  // namespace
