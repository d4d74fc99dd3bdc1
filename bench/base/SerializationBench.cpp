// Casts and the name tags of binary XML, each with a complexity fit over the
// count a file sets: the members of a cast, the names of a ".bml" file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/NameTags.h"

namespace {

// 2^bits names of blocks of six characters, all with the same FNV-1a hash: each
// block is one of two that take the hash from the same state to the same
// state. The names of a hostile file, and the worst case of a hash table.
std::vector<std::string> CollidingNames(unsigned bits) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto step = [](uint32_t h, const std::string& block) {
        for (char c : block) h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    };
    std::vector<std::string> names{""};
    uint32_t state = 2166136261u;
    auto blockOf = [&](uint32_t v) {
        v *= 2654435761u;  // every character varies, not just the first
        std::string block;
        for (int k = 0; k < 6; ++k, v /= 62) block += alphabet[v % 62];
        return block;
    };
    for (unsigned b = 0; b < bits; ++b) {
        // Two blocks with the same end state among the first 2^18 (a pair
        // is all but certain well before that).
        std::vector<std::pair<uint32_t, uint32_t>> ends;
        for (uint32_t v = 0; v < (1u << 18); ++v) ends.push_back({step(state, blockOf(v + b * 7919u)), v + b * 7919u});
        std::sort(ends.begin(), ends.end());
        std::string pair[2];
        for (size_t i = 1; i < ends.size(); ++i) {
            if (ends[i].first == ends[i - 1].first) {
                pair[0] = blockOf(ends[i - 1].second);
                pair[1] = blockOf(ends[i].second);
                state = ends[i].first;
                break;
            }
        }
        std::vector<std::string> longer;
        for (const std::string& name : names) {
            longer.push_back(name + pair[0]);
            longer.push_back(name + pair[1]);
        }
        names.swap(longer);
    }
    return names;
}

// The name table of a ".bml" file being read: every name is added, then each
// is looked up once. Linear-logarithmic in n; the complexity row reads N^2
// when names that share a hash are probed one after another.
void BM_NameTagsCollidingNames(benchmark::State& state) {
    unsigned bits = 0;
    while ((1u << bits) < unsigned(state.range(0))) ++bits;
    const std::vector<std::string> texts = CollidingNames(bits);
    std::vector<String> names;
    for (const std::string& text : texts) names.push_back(String(text.c_str()));
    for (auto _ : state) {
        NameTags tags;
        for (const String& name : names) tags.Add(name);
        unsigned found = 0;
        for (const String& name : names) {
            u16 tag = 0;
            found += tags.GetId(name.c_str(), tag) ? 1u : 0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(state.range(0));
}
// Up to 4,096 names: the colliding names of 16,384 (about 170 characters
// each, with the search that makes them) no longer fit the default heap.
BENCHMARK(BM_NameTagsCollidingNames)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity();

// A cast file of n members of type 0, read into a cast whose code added
// them (last named first in the file), as a game state configures its
// objects: each entry finds its member by name, and the cast's own objects
// are added one by one. Linear-logarithmic in n; the complexity row reads
// N^2 when each lookup or addition walks all members.
void BM_CastLoadConfiguresMembers(benchmark::State& state) {
    const unsigned n = unsigned(state.range(0));
    std::vector<Object> objects(n);
    for (unsigned i = 0; i < n; ++i) objects[i].SetName(String(("member" + std::to_string(i)).c_str()));
    std::vector<unsigned char> bytes;
    {
        CastTree* source = new CastTree();
        Cast* cast = source->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
        for (unsigned i = n; i-- > 0;) cast->AddMember(&objects[i], CAST_TYPE_EXTERNAL);
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("Cast");
        source->Serialize(&writer, cast);
        writer.SectionEnd();
        for (unsigned i = 0; i < n; ++i) cast->RemoveMember(&objects[i]);
        source->RemoveReference();
    }
    CastTree* tree = new CastTree();
    for (auto _ : state) {
        Cast* cast = tree->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
        for (unsigned i = 0; i < n; ++i) cast->AddMember(&objects[i], CAST_TYPE_EXTERNAL);
        MemoryFile file(bytes.data(), u32(bytes.size()), false);
        BinXmlSerializerToObject reader(&file);
        reader.SectionBegin("Cast");
        tree->Serialize(&reader, cast);
        reader.SectionEnd();
        state.PauseTiming();
        // Removed from the back, one step each.
        for (unsigned i = n; i-- > 0;) cast->RemoveMemberAt(i);
        tree->DestroyCast(cast);
        state.ResumeTiming();
    }
    tree->RemoveReference();
    state.SetComplexityN(state.range(0));
}
// Up to 4,096 members: the cast file, its reader and the members of 16,384
// do not fit the default heap beside what the benchmarks before it keep.
BENCHMARK(BM_CastLoadConfiguresMembers)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity();

// Destroying a cast of n owned members, as unloading a scene does: each
// member is told to observers and deleted in the order it was added.
// Linear in n; the complexity row reads N^2 when each removal moves the
// entries behind it.
void BM_CastDeleteAllMembers(benchmark::State& state) {
    const unsigned n = unsigned(state.range(0));
    CastTree* tree = new CastTree();
    for (auto _ : state) {
        state.PauseTiming();
        Cast* cast = tree->CreateCast(String("scene"), CAST_TYPE_EXTERNAL);
        for (unsigned i = 0; i < n; ++i) cast->AddMember(new Object(), CAST_TYPE_OWNED);
        state.ResumeTiming();
        cast->DeleteAllMembers();
        state.PauseTiming();
        tree->DestroyCast(cast);
        state.ResumeTiming();
    }
    tree->RemoveReference();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CastDeleteAllMembers)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Complexity();

}  // namespace
