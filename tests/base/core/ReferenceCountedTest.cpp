/*
 * Tests a reference count that starts at one and deletes its object when the last reference goes,
 * also under concurrent use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/core/ReferenceCounted.h"

namespace {
struct Counted : ReferenceCounted {
    // The counter belongs to the test and has to outlive the object, whose destructor raises it.
    explicit Counted(int* d) : deaths(d) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};
}  // namespace

TEST(ReferenceCountedTest, LastReferenceDeletes) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    EXPECT_EQ(1, object->GetReferenceCount());
    object->AddReference();
    object->RemoveReference();
    EXPECT_EQ(0, deaths);
    object->RemoveReference();
    EXPECT_EQ(1, deaths);
}

TEST(ReferenceCountedTest, ReferencesFromManyThreadsDeleteExactlyOnce) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Taken before the thread starts, so the object cannot go away under it; the thread gives
        // this reference back when its loop is done.
        object->AddReference();
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                object->AddReference();
                object->RemoveReference();
            }
            object->RemoveReference();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, object->GetReferenceCount());
    object->RemoveReference();
    EXPECT_EQ(1, deaths);
}

TEST(ReferenceCountedTest, CopyStartsWithOneReference) {
    int deaths = 0;
    Counted original(&deaths);
    original.AddReference();
    Counted* copy = new Counted(original);
    EXPECT_EQ(1, copy->GetReferenceCount());
    copy->RemoveReference();
    // Only the heap copy has died; the original lives on the stack and must never drop its last
    // reference.
    EXPECT_EQ(1, deaths);
}
