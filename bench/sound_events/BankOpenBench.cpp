// Opening a sound bank of N sounds, each with its marker set, whose sound
// names all fall in one bucket of the container's name table and share a
// long beginning (a file can choose such names): each marker set finds its
// sound and its own entry by name. N log N; the complexity row reads N^2 when every find walks the
// bucket.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "sound/events/BankFile.h"
#include "sound/events/SoundBank.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

soundbuild::bank_entry BankEntry(const std::string& name, const std::string& data) {
    soundbuild::bank_entry e;
    e.Name = name;
    e.FileName = name;
    e.Data.assign(data.begin(), data.end());
    e.AssetLength = data.size();
    e.Alignment = 1;
    return e;
}

void BM_OpenBankOfCollidingMarkups(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("bench-bank-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    DVDSetRoot(root.c_str());
    soundbuild::BankWriter w;
    std::vector<std::string> sounds;
    for (int i = 0; int(sounds.size()) < n; ++i) {
        const std::string name = "S/" + std::string(64, 'p') + std::to_string(i) + ".wav";
        if (BankNameBucket(name.c_str()) == 0) sounds.push_back(name);
    }
    for (const std::string& name : sounds) w.Add(BankEntry(name, "x"));
    for (const std::string& name : sounds) w.Add(BankEntry(name + ".markup", "# user markers=1\nAt=7\n"));
    const std::vector<u8> bytes = w.Write();
    std::ofstream(root / "B.SDSBNK", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (auto _ : state) {
        SDSSOUNDBANK* bank = SDR_open_soundbank("B.SDSBNK");
        if (bank == nullptr) {
            state.SkipWithError("the bank did not open");
            break;
        }
        SDR_close_soundbank(bank);
    }
    state.SetComplexityN(n);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_OpenBankOfCollidingMarkups)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 12)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
