// The player's character table: any order of definitions, repeats, two
// movies, and a heap that refuses any one block.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/swf/CharacterDictionary.h"
#include "platform/swf/RecordingHost.h"

namespace {

using swf::Character;
using swf::CharacterDictionary;

struct Definition {
    uint32_t movie;
    uint16_t id;
};

// Definitions in the given order; the dictionary keeps the first of each key.
struct Filled {
    std::deque<Character> characters;
    std::vector<Character*> kept;  // expected, in key order
    std::vector<bool> added;
};

void Fill(CharacterDictionary& dictionary, const std::vector<Definition>& order, Filled& out) {
    for (const Definition& d : order) {
        Character& c = out.characters.emplace_back(d.id, swf::CharacterKind::Shape);
        c.movie = d.movie;
        const bool first = std::none_of(out.kept.begin(), out.kept.end(), [&](const Character* k) {
            return k->movie == d.movie && k->id == d.id;
        });
        out.added.push_back(dictionary.Add(&c));
        EXPECT_EQ(out.added.back(), first) << d.movie << ":" << d.id;
        if (first) {
            out.kept.push_back(&c);
        }
    }
    std::sort(out.kept.begin(), out.kept.end(), [](const Character* a, const Character* b) {
        return CharacterDictionary::Key(a->movie, a->id) < CharacterDictionary::Key(b->movie, b->id);
    });
}

std::vector<Character*> Walked(const CharacterDictionary& dictionary) {
    std::vector<Character*> out;
    dictionary.ForEach([&out](Character* c) { out.push_back(c); });
    return out;
}

std::vector<Definition> Order(const std::string& what) {
    std::vector<Definition> order;
    if (what == "ascending") {
        for (int id = 0; id < 500; ++id) order.push_back({0, uint16_t(id)});
    } else if (what == "descending") {
        for (int id = 0xFFFF; id > 0xFFFF - 500; --id) order.push_back({0, uint16_t(id)});
    } else {  // two movies, shuffled, each key up to three times
        std::mt19937 random(7);
        for (int i = 0; i < 900; ++i) order.push_back({uint32_t(random() % 2), uint16_t(random() % 300)});
        order.push_back({1, 0});
        order.push_back({1, 0xFFFF});
        order.push_back({2, 0});
    }
    return order;
}

TEST(SwfCharacterDictionaryTest, AnyOrderFindsTheFirstDefinitionInKeyOrder) {
    swf::RecordingHost host;
    for (const char* what : {"ascending", "descending", "shuffled"}) {
        SCOPED_TRACE(what);
        CharacterDictionary dictionary(nullptr);
        Filled filled;
        Fill(dictionary, Order(what), filled);
        EXPECT_EQ(dictionary.Size(), filled.kept.size());
        EXPECT_EQ(Walked(dictionary), filled.kept);
        for (const Character* c : filled.kept) {
            EXPECT_EQ(dictionary.Find(c->movie, c->id), c);
        }
        EXPECT_EQ(dictionary.Find(3, 0), nullptr);
        // One movie's characters go, in id order; the others stay found. A
        // released character is as good as freed: it is scrawled over.
        std::vector<Character*> rest;
        std::vector<uint16_t> releasedIds, expectedIds;
        for (Character* c : filled.kept) {
            (c->movie == 1 ? expectedIds.push_back(c->id) : rest.push_back(c));
        }
        dictionary.RemoveMovie(1, [&releasedIds](Character* c) {
            releasedIds.push_back(c->id);
            c->movie = 0;
            c->id = 0;
        });
        EXPECT_EQ(releasedIds, expectedIds);
        EXPECT_EQ(Walked(dictionary), rest);
        for (const uint16_t id : releasedIds) {
            EXPECT_EQ(dictionary.Find(1, id), nullptr);
        }
        dictionary.Clear();
        EXPECT_EQ(dictionary.Size(), 0u);
        EXPECT_EQ(dictionary.Find(0, filled.kept.front()->id), nullptr);
    }
    EXPECT_EQ(host.liveBlocks, 0);
}

// Whichever block the heap refuses, the addition that asked for it throws or
// succeeds whole, and every character added before stays found.
TEST(SwfCharacterDictionaryTest, ARefusedBlockLosesNothingAlreadyAdded) {
    const std::vector<Definition> order = Order("descending");
    swf::RecordingHost host;
    std::size_t failures = 0;
    for (int64_t fail = 0;; ++fail) {
        std::deque<Character> characters;
        std::vector<Character*> added;
        bool refused = false;
        {
            CharacterDictionary dictionary(nullptr);
            host.failAllocation = int64_t(host.allocations) + fail;
            for (const Definition& d : order) {
                Character& c = characters.emplace_back(d.id, swf::CharacterKind::Shape);
                try {
                    ASSERT_TRUE(dictionary.Add(&c));
                    added.push_back(&c);
                } catch (const std::bad_alloc&) {
                    refused = true;
                    EXPECT_EQ(dictionary.Find(0, d.id), nullptr);
                }
            }
            host.failAllocation = -1;
            EXPECT_EQ(dictionary.Size(), added.size());
            for (const Character* c : added) {
                ASSERT_EQ(dictionary.Find(0, c->id), c) << "refused block " << fail;
            }
        }
        EXPECT_EQ(host.liveBlocks, 0);
        if (added.size() == order.size() && !refused) {
            if (++failures > 8) break;  // past the last block, a few times over
        }
    }
}

}  // namespace
