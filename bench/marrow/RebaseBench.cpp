// Rebasing a raw image whose bulk is plain data: one byte array and one float
// array of the same size in bytes, behind a root with a name. Against memcpy
// of the image in the same run: the rebasing should not depend on how much
// plain data the image holds. The images come from the C library, not the
// program's heaps, which could not hold the larger ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTreeConversion.h"
#include "platform/marrow/MarrowLog.h"

namespace {

using namespace marrow;

// { Name, Bytes -> UInt8[], Floats -> Real32[] }: 8 + 12 + 12 bytes.
const data_type_definition PlainArraysType[] = {DefineMember(StringMember, "Name"),
                                                DefineMember(ReferenceToArrayMember, "Bytes", UInt8Type),
                                                DefineMember(ReferenceToArrayMember, "Floats", Real32Type),
                                                EndOfDefinition()};

struct raw_image {
    std::unique_ptr<u8, decltype(&std::free)> Bytes{nullptr, &std::free};
    std::size_t Size = 0;
    u8* data() const { return Bytes.get(); }
    std::size_t size() const { return Size; }
};

raw_image NewImage(std::size_t Size) {
    raw_image result;
    result.Bytes.reset(static_cast<u8*>(std::calloc(Size, 1)));
    result.Size = result.Bytes ? Size : 0;
    return result;
}

raw_image PlainImage(u64 ArrayBytes) {
    constexpr u64 Name = 32, Bytes = 64;
    const u64 floats = Bytes + ArrayBytes;
    raw_image image = NewImage(floats + ArrayBytes);
    if (!image.data()) {
        return image;
    }
    auto put = [&](u64 At, const void* Value, std::size_t Size) { std::memcpy(image.data() + At, Value, Size); };
    const u64 name = Name, bytes = Bytes;
    const s32 byteCount = s32(ArrayBytes), floatCount = s32(ArrayBytes / 4);
    put(0, &name, 8);
    put(8, &byteCount, 4);
    put(12, &bytes, 8);
    put(20, &floatCount, 4);
    put(24, &floats, 8);
    put(Name, "big", 4);
    for (u64 i = Bytes; i < image.size(); ++i) {
        image.data()[i] = u8(i * 7);
    }
    return image;
}

// Offset 0 leaves every pointer as it was, so the same image serves each pass.
void BM_RebasePlainArrays(benchmark::State& State) {
    SetLogCallback(log_callback{nullptr, nullptr});
    raw_image image = PlainImage(u64(State.range(0)));
    if (!image.data()) {
        State.SkipWithError("no memory for the image");
        return;
    }
    for (auto _ : State) {
        if (!RebasePointers(PlainArraysType, image.data(), image.size(), 0, true)) {
            State.SkipWithError("the image did not rebase");
            break;
        }
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(s64(State.iterations()) * s64(image.size()));
}
BENCHMARK(BM_RebasePlainArrays)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void BM_MemcpyPlainImage(benchmark::State& State) {
    raw_image image = PlainImage(u64(State.range(0)));
    raw_image copy = NewImage(image.size());
    if (!image.data() || !copy.data()) {
        State.SkipWithError("no memory for the image");
        return;
    }
    for (auto _ : State) {
        std::memcpy(copy.data(), image.data(), image.size());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(s64(State.iterations()) * s64(image.size()));
}
BENCHMARK(BM_MemcpyPlainImage)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
