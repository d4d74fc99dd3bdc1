// String against std::string on the same inputs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/core/String.h"

namespace {

// Texts in writable memory, so String copies them as std::string does.
std::vector<std::string> MakeTexts() {
    // Pairs each String operation with the same one on std::string, so that neighbouring results
    // can be compared directly. The copy, append and compare cases take their input from one
    // static set of texts, fetched before the timed loop. The literal cases use a constant
    // instead. Handing each result to DoNotOptimize keeps the compiler from dropping the work.
    std::vector<std::string> texts;
    for (int i = 0; i < 256; ++i) {
        // A prefix of 27 characters and 1 to 7 digits: 28 to 34 in all, too long for the inline
        // buffer of the common std::string implementations.
        texts.push_back("Halcyrum/Wii/BackBuffer/key" + std::to_string(i * 7919));
    }
    return texts;
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = MakeTexts();
    return texts;
}

void BM_StringConstructCopy(benchmark::State& state) {
    const auto& texts = Texts();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index because there are exactly 256 texts; another count would need
        // another mask.
        String s(texts[i++ & 255].c_str());
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_StringConstructCopy);

void BM_StdStringConstructCopy(benchmark::State& state) {
    const auto& texts = Texts();
    size_t i = 0;
    for (auto _ : state) {
        std::string s(texts[i++ & 255].c_str());
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_StdStringConstructCopy);

// The case String is built for: a literal costs no allocation.
void BM_StringConstructLiteral(benchmark::State& state) {
    for (auto _ : state) {
        String s("Halcyrum/Wii/BackBuffer/format");
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_StringConstructLiteral);

void BM_StdStringConstructLiteral(benchmark::State& state) {
    for (auto _ : state) {
        // Copies 30 characters on every pass.
        std::string s("Halcyrum/Wii/BackBuffer/format");
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_StdStringConstructLiteral);

void BM_StringAppend(benchmark::State& state) {
    const auto& texts = Texts();
    for (auto _ : state) {
        // Starts empty on each pass, so growth is timed too: 32 appends reach 1,038 characters.
        String s;
        for (int i = 0; i < 32; ++i) s.Append(texts[i].c_str());
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_StringAppend);

void BM_StdStringAppend(benchmark::State& state) {
    const auto& texts = Texts();
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 32; ++i) s.append(texts[i].c_str());
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_StdStringAppend);

void BM_StringCompare(benchmark::State& state) {
    const auto& texts = Texts();
    std::vector<String> strings;
    // Converted before the loop, so that only Compare is timed.
    for (const auto& t : texts) strings.emplace_back(t.c_str());
    size_t i = 0;
    for (auto _ : state) {
        // Neighbours share their first 27 characters, so the difference lies at the end. Index 255
        // is paired with 0.
        int r = strings[i & 255].Compare(strings[(i + 1) & 255]);
        benchmark::DoNotOptimize(r);
        ++i;
    }
}
BENCHMARK(BM_StringCompare);

void BM_StdStringCompare(benchmark::State& state) {
    const auto& texts = Texts();
    size_t i = 0;
    for (auto _ : state) {
        int r = texts[i & 255].compare(texts[(i + 1) & 255]);
        benchmark::DoNotOptimize(r);
        ++i;
    }
}
BENCHMARK(BM_StdStringCompare);

}  // namespace
