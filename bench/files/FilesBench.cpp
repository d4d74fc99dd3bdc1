// Archive lookups, compressed-member reads against plain zlib, and PNG decode
// against libpng's simplified API, measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "base/files/DataArchiveWriter.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileBuffer.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "base/image/Image.h"
#include "base/image/ImageReader.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageWriter.h"
#include "base/image/ImageWriterManager.h"
#include "platform/dvd/DVD.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<u8>;

// Text-like data that compresses about as well as the game's definitions.
Bytes Content(size_t n) {
    Bytes v(n);
    u32 x = 7;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = u8("<item name=\"a\" value=\"1\"/>\n"[i % 27] + ((x >> 28) == 0 ? 1 : 0));
    }
    return v;
}

// One disc folder for the whole run, with the archives the benchmarks use.
struct Disc {
    Disc() {
        root = fs::temp_directory_path() / ("bench-files-" + std::to_string(getpid()));
        fs::create_directories(root);
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        FileSystem::Instance()->AddFileDevice(new DataFileDevice(), 1);
        DataFileSystem::Instance()->Init();

        DataArchiveWriter many;
        for (int i = 0; i < 10000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "dir%02d/file%05d.bin", i % 37, i);
            many.AddMember(name, Bytes(16, u8(i)), false);
            names.push_back(name);
        }
        Write("many.dat", many);

        member = Content(2u << 20);  // fits the console-sized default heap
        DataArchiveWriter big;
        big.AddMember("big.txt", member, true);
        Write("big.dat", big);
        uLongf size = compressBound(uLong(member.size()));
        packed.resize(size);
        compress(packed.data(), &size, member.data(), uLong(member.size()));
        packed.resize(size);
    }
    ~Disc() {
        DataFileSystem::Instance()->Exit();
        fs::remove_all(root);
    }
    void Write(const char* name, const DataArchiveWriter& writer) {
        Bytes bytes;
        writer.Build(bytes);
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }

    fs::path root;
    std::vector<std::string> names;
    Bytes member;
    Bytes packed;
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

void BM_ArchiveLookup(benchmark::State& state) {
    Disc& disc = TheDisc();
    DataFileSystem* dfs = DataFileSystem::Instance();
    dfs->Open("many.dat", DataFileSystem::OPEN_MODE_LOAD, 0, 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileSystem::Instance()->FileExists(disc.names[i].c_str()));
        i = (i + 7919) % disc.names.size();
    }
    dfs->Close("many.dat");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveLookup);

// An archive of N members whose paths all have one hash, each in a
// directory of its own: mounted, every member looked up once and N paths of
// that hash that it lacks looked for. Linear per lookup (the run of one hash
// walked name by name, the directory table walked per miss) the row reads
// N^2; N lg N when runs are searched by halves in their names' order.
// A path of two equal 32-character halves hashes to 0.
std::string OneHashPath(const char* kind, int i) {
    std::string half = std::string(kind) + "/" + std::to_string(i);
    half.resize(32, '_');
    return half + half;
}

void BM_ArchiveLookupOfOneHash(benchmark::State& state) {
    Disc& disc = TheDisc();
    const int n = int(state.range(0));
    const std::string name = "onehash" + std::to_string(n) + ".dat";
    std::vector<std::string> present;
    std::vector<std::string> absent;
    DataArchiveWriter writer;
    for (int i = 0; i < n; ++i) {
        present.push_back(OneHashPath("m", i));
        absent.push_back(OneHashPath("z", i));
        writer.AddMember(present.back(), Bytes(4, u8(i)), false);
    }
    disc.Write(name.c_str(), writer);
    DataFileSystem* dfs = DataFileSystem::Instance();
    for (auto _ : state) {
        if (!dfs->Open(name.c_str(), DataFileSystem::OPEN_MODE_LOAD, 0, 0)) state.SkipWithError("not mounted");
        int found = 0;
        for (const std::string& path : present) found += dfs->FileExists(path.c_str()) ? 1 : 0;
        for (const std::string& path : absent) found += dfs->FileExists(path.c_str()) ? 1 : 0;
        if (found != n) state.SkipWithError("wrong answers");
        dfs->Close(name.c_str());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ArchiveLookupOfOneHash)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity()->Unit(benchmark::kMillisecond);

// An index-only archive of N members in one directory whose name is N
// characters long, laid out here (the writer keeps a copy of the directory
// per member), listed under another directory (nothing listed). Reading
// every entry's directory name whole, the row reads N^2; comparing no
// further than the listed directory's length, N.
void PutBig32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = u8(v >> (24 - 8 * i));
}

Bytes LongDirectoryIndex(int n) {
    const std::string directory = std::string(size_t(n), 'x') + "/";
    std::vector<std::pair<u32, int>> members;
    for (int i = 0; i < n; ++i) {
        members.push_back({PathUtil::CalcPathHash((directory + "m" + std::to_string(i)).c_str()), i});
    }
    std::sort(members.begin(), members.end());
    const u32 stride = 32;
    const u32 directoryBytes = u32(directory.size()) + 1;
    Bytes archive(96 + directoryBytes + size_t(n) * stride, 0);
    PutBig32(archive, 0, DataFileSystem::MAGIC);
    PutBig32(archive, 68, u32(n));
    PutBig32(archive, 72, DataFileSystem::FLAG_INDEX_ONLY);
    PutBig32(archive, 76, u32(n) * stride);
    PutBig32(archive, 80, stride);
    PutBig32(archive, 84, directoryBytes);
    std::memcpy(&archive[96], directory.data(), directory.size());
    size_t at = 96 + directoryBytes;
    for (const auto& [hash, i] : members) {
        PutBig32(archive, at, hash);
        const std::string file = "m" + std::to_string(i);
        std::memcpy(&archive[at + 24], file.data(), file.size());
        at += stride;
    }
    return archive;
}

void BM_ArchiveListingBesideALongDirectoryName(benchmark::State& state) {
    Disc& disc = TheDisc();
    const int n = int(state.range(0));
    const std::string name = "longdir" + std::to_string(n) + ".dat";
    {
        const Bytes archive = LongDirectoryIndex(n);
        std::ofstream(disc.root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    }
    DataFileSystem* dfs = DataFileSystem::Instance();
    if (!dfs->Open(name.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0)) state.SkipWithError("not mounted");
    for (auto _ : state) {
        if (!dfs->EnumerateFiles("menu", "*", false, false).empty()) state.SkipWithError("wrong answers");
    }
    dfs->Close(name.c_str());
    state.SetComplexityN(n);
}
BENCHMARK(BM_ArchiveListingBesideALongDirectoryName)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

void ReadMember(benchmark::State& state, DataFileSystem::OpenMode mode) {
    Disc& disc = TheDisc();
    DataFileSystem* dfs = DataFileSystem::Instance();
    dfs->Open("big.dat", mode, 0, 0);
    u8* out = AllocFileBuffer(u32(disc.member.size()) + 32);
    for (auto _ : state) {
        StdFile file("big.txt", File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
        u32 got = file.Read(out, file.Length());
        if (got != disc.member.size()) state.SkipWithError("short read");
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out, disc.member.data(), disc.member.size()) != 0) state.SkipWithError("wrong bytes");
    FreeFileBuffer(out);
    dfs->Close("big.dat");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.member.size()));
}

void BM_CompressedMemberFromDisc(benchmark::State& state) { ReadMember(state, DataFileSystem::OPEN_MODE_FILE); }
BENCHMARK(BM_CompressedMemberFromDisc)->Unit(benchmark::kMillisecond);

void BM_CompressedMemberFromMemory(benchmark::State& state) { ReadMember(state, DataFileSystem::OPEN_MODE_LOAD); }
BENCHMARK(BM_CompressedMemberFromMemory)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressReference(benchmark::State& state) {
    Disc& disc = TheDisc();
    Bytes out(disc.member.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, disc.packed.data(), uLong(disc.packed.size())) != Z_OK) {
            state.SkipWithError("uncompress failed");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.member.size()));
}
BENCHMARK(BM_ZlibUncompressReference)->Unit(benchmark::kMillisecond);

Bytes SamplePng() {
    static Bytes png = [] {
        std::unique_ptr<Image> image(new Image(512, 512, 32));
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) {
                image->SetPixelRGBA(x, y, ColorRGBA(u8(x), u8(y), u8(x ^ y), u8(255 - (x & y))));
            }
        }
        Bytes buffer(4u << 20);
        MemoryFile file(buffer.data(), u32(buffer.size()), false);
        ImageWriterManager::Instance()->FindWriter("png")->Write(image.get(), &file);
        buffer.resize(file.Tell());
        return buffer;
    }();
    return png;
}

// A disc folder of n small files, an hour old (a copied disc), made once.
std::string BigFolder(int n) {
    const std::string name = "pics" + std::to_string(n);
    const fs::path dir = TheDisc().root / name;
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        for (int i = 0; i < n; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "pic%05d.png", i);
            std::ofstream(dir / file) << 'x';
        }
        fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    return name;
}

// n lookups that miss (another extension) in a folder of n files, from a
// fresh drive table: what a movie naming every picture of a big folder asks
// of the disc, as the texture manager tries its spellings.
void BM_DVDMissesInABigFolder(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string folder = BigFolder(n);
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "/PIC%05d.tex", i);
        paths.push_back(folder + file);
    }
    for (auto _ : state) {
        DVDSetRoot(TheDisc().root.c_str());
        s32 found = 0;
        for (const std::string& p : paths) found += DVDConvertPathToEntrynum(p.c_str()) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DVDMissesInABigFolder)->RangeMultiplier(4)->Range(256, 4096)->Complexity()->Unit(
    benchmark::kMillisecond);

// Reference: reading the folder once.
void BM_DVDBigFolderReadOnceReference(benchmark::State& state) {
    const int n = int(state.range(0));
    const fs::path dir = TheDisc().root / BigFolder(n);
    for (auto _ : state) {
        size_t names = 0;
        for (const auto& e : fs::directory_iterator(dir)) names += e.path().filename().native().size();
        benchmark::DoNotOptimize(names);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DVDBigFolderReadOnceReference)->RangeMultiplier(4)->Range(256, 4096)->Complexity()->Unit(
    benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
    Bytes png = SamplePng();
    ImageReader* reader = ImageReaderManager::Instance()->FindReader("png");
    for (auto _ : state) {
        MemoryFile file(png.data(), u32(png.size()), false);
        std::unique_ptr<Image> image(reader->Read(&file));
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512 * 512 * 4);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_PngDecodeLibpngSimplifiedReference(benchmark::State& state) {
    Bytes png = SamplePng();
    Bytes out(512 * 512 * 4);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) state.SkipWithError("begin failed");
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512 * 512 * 4);
}
BENCHMARK(BM_PngDecodeLibpngSimplifiedReference)->Unit(benchmark::kMillisecond);

}  // namespace
