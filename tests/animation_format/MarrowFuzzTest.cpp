#include <gtest/gtest.h>

#include <random>

#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using namespace marrow_test;

// Mutated writer output must load or fail cleanly, and a loaded file must
// dump or fail cleanly: the sanitizers turn any stray read into a failure.
TEST(MarrowFuzzTest, MutatedFilesNeverCrashTheReaderOrTheDumper) {
    struct seed_file {
        std::vector<u8> Bytes;
        bool Big;
    };
    std::vector<seed_file> seeds;
    for (bool big : {false, true}) {
        seeds.push_back({WriteSample("sample", Options(64, big)), big});
    }
    seeds.push_back({WriteSample("sample", Options(32, true)), true});
    file_writer_options old = Options(64, true);
    old.SectionArrayOffset = 48;
    seeds.push_back({WriteSample("sample", old), true});

    const u32 interesting[] = {0,          1,          2,          3,          4,          7,          8,
                               44,         72,         0x7F,       0x80,       0xFF,       0x100,      0xFFFF,
                               0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFC, 0xFFFFFFF0};
    log_recorder quiet;
    std::mt19937 random(20261213);
    int loaded = 0;
    for (int iteration = 0; iteration < 6000; ++iteration) {
        const seed_file& seed = seeds[iteration % seeds.size()];
        std::vector<u8> bytes = seed.Bytes;
        int mutations = 1 + int(random() % 4);
        for (int m = 0; m < mutations; ++m) {
            switch (random() % 4) {
                case 0:
                    bytes[random() % bytes.size()] ^= u8(1u << (random() % 8));
                    break;
                case 1: {
                    if (bytes.size() < 8) {
                        break;
                    }
                    // A word of the container or the data set to an edge value.
                    std::size_t at = (random() % (bytes.size() / 4)) * 4;
                    bool header = random() % 2 == 0;
                    if (header) {
                        at = (random() % 60) * 4 % (bytes.size() - 4);
                    }
                    PutWord(bytes, at, interesting[random() % std::size(interesting)] + u32(random() % 3),
                            seed.Big);
                    break;
                }
                case 2:
                    bytes[random() % bytes.size()] = u8(random());
                    break;
                case 3:
                    bytes.resize(random() % bytes.size());
                    if (bytes.empty()) {
                        bytes.push_back(0);
                    }
                    break;
            }
        }
        file* file = Load(bytes);
        if (file) {
            ++loaded;
            std::string text;
            std::string error;
            DumpMarrowFile(*file, &text, &error);
            FreeFile(file);
        }
        quiet.Clear();
    }
    // Most single flips land in data, so a good share of the files still load.
    EXPECT_GT(loaded, 100);
}
