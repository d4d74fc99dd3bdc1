// Reading a ~1 MB document through the binary XML reader against reading the
// same data from XML through the XML-to-object serializer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/memory/MemoryHint.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/XmlSerializerToObject.h"

namespace {

struct Entry {
    int id = 0;
    String name;
    Vector3 position;
    float weight = 0;
    bool active = false;
    // One function serves both directions: the serializer gets a pointer to each field and either
    // reads or fills it. The names must stay the same as the ids written by hand in XmlData, or
    // the two cases no longer read the same data.
    void Serialize(Serializer* s) {
        s->Update("id", &id);
        s->Update("name", &name);
        s->Update("position", &position);
        s->Update("weight", &weight);
        s->Update("active", &active);
    }
};

constexpr int kEntries = 5000;  // the XML text is about 1 MB

std::vector<Entry> MakeEntries() {
    std::vector<Entry> entries(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        entries[i].id = i;
        entries[i].name = String::Create("entry-%d", i);
        entries[i].position = Vector3(float(i), float(i) * 0.5f, -1.0f);
        // Sevenths mostly have no short decimal form, so the text reader has long numbers to
        // parse.
        entries[i].weight = float(i) / 7.0f;
        entries[i].active = (i & 1) != 0;
    }
    return entries;
}

const std::vector<unsigned char>& BmlData() {
    // Built once on the first call, before the timed loop, so writing the document is not
    // measured.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes;
        std::vector<Entry> entries = MakeEntries();
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.Update("Entries", &entries);
        return bytes;
    }();
    return data;
}

const std::string& XmlData() {
    static const std::string text = [] {
        std::string xml = "<Document><Section id=\"Entries\">\n";
        char line[512];
        for (const Entry& e : MakeEntries()) {
            // Nine significant digits are enough to restore the same 32-bit float: the weight of
            // entry 1 is written as 0.142857149. A new field in Entry needs its own element here.
            std::snprintf(line, sizeof line,
                          "<Section id=\"Entries_%d\"><V id=\"id\" val=\"%d\"/><V id=\"name\" val=\"%s\"/>"
                          "<V id=\"position\" x=\"%.9g\" y=\"%.9g\" z=\"%.9g\"/><V id=\"weight\" val=\"%.9g\"/>"
                          "<V id=\"active\" val=\"%d\"/></Section>\n",
                          e.id, e.id, e.name.c_str(), double(e.position.x), double(e.position.y),
                          double(e.position.z), double(e.weight), e.active ? 1 : 0);
            xml += line;
        }
        xml += "</Section></Document>\n";
        return xml;
    }();
    return text;
}

MemoryFile Over(const void* data, size_t size) {
    // Each call gets its own copy, so the cached document stays untouched. Both cases pay for this
    // copy inside the timed loop.
    unsigned char* copy = new unsigned char[size];
    std::memcpy(copy, data, size);
    return MemoryFile(copy, u32(size), true);
}

void BM_BinXmlRead(benchmark::State& state) {
    const auto& data = BmlData();
    for (auto _ : state) {
        MemoryFile file = Over(data.data(), data.size());
        BinXmlSerializerToObject reader(&file);
        // A new, empty vector each time, so the cost of growing it and making the strings counts
        // in both cases.
        std::vector<Entry> entries;
        reader.Update("Entries", &entries);
        benchmark::DoNotOptimize(entries.data());
        // A reader that stopped early would look fast, so a wrong count marks the run as an error.
        if (entries.size() != size_t(kEntries)) state.SkipWithError("wrong count");
    }
    // Each case counts the bytes of its own format, so compare the times per iteration; the byte
    // rates refer to documents of different sizes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["file_bytes"] = double(data.size());
}
BENCHMARK(BM_BinXmlRead)->Unit(benchmark::kMillisecond);

void BM_XmlRead(benchmark::State& state) {
    const auto& text = XmlData();
    // The text's tree (TinyXML's nodes, some megabytes) in the second bank: the
    // default heap refuses a tree it cannot hold beside its reserve, and the
    // loop would time the refusal.
    const MemoryHint secondBank(1, 0);
    for (auto _ : state) {
        MemoryFile file = Over(text.data(), text.size());
        XmlSerializerToObject reader(&file);
        std::vector<Entry> entries;
        reader.Update("Entries", &entries);
        benchmark::DoNotOptimize(entries.data());
        if (entries.size() != size_t(kEntries)) state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["file_bytes"] = double(text.size());
}
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

}  // namespace
