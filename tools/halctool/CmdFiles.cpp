// halctool hash / dat / block / image: path hashes, packed data archives,
// packed blocks and image conversion, all through the program's own readers.
//
// The disc is the host's file system with the current directory as the
// disc's current directory and "[PP]", so relative arguments resolve there.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "base/files/Compressor.h"
#include "base/files/DataArchiveWriter.h"
#include "base/files/DataFileSystem.h"
#include "base/files/Decompressor.h"
#include "base/files/Depack.h"
#include "base/files/FileBuffer.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "base/image/Image.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageWriter.h"
#include "base/image/ImageWriterManager.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file through the file system (archives first, then the disc).
bool ReadProgramFile(const char* path, std::vector<u8>& out) {
    StdFile file(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (!file.IsValid()) return false;
    const u32 length = file.Length();
    // The buffer size is rounded up to a multiple of 32 (33 bytes get 64, 64 stay 64); the read
    // below still asks for the exact length.
    u8* buffer = AllocFileBuffer((length + 31u) & ~31u);
    if (buffer == nullptr) return false;
    const u32 got = length > 0 ? file.Read(buffer, length) : 0;
    // The copy lets the file buffer be freed here, so callers own nothing but the vector.
    out.assign(buffer, buffer + std::min(got, length));
    FreeFileBuffer(buffer);
    // A short read counts as failure, although out then holds the bytes that did arrive.
    return got == length;
}

// --- hash ----------------------------------------------------------------

int HashCommand(int argc, char** argv) {
    // Needs no disc: the text is hashed as typed, and no file of that name has to exist.
    if (argc != 1) return halctool::Usage("hash");
    std::printf("0x%08X\n", PathUtil::CalcPathHash(argv[0]));
    return 0;
}

// --- dat -----------------------------------------------------------------

int DatCreate(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc < 2 || argc > 3) return halctool::Usage("dat");
    bool compress = false;
    if (argc == 3) {
        if (std::strcmp(argv[2], "--compress") != 0) return halctool::Usage("dat");
        compress = true;
    }
    const fs::path dir(argv[0]);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return halctool::Fail("'%s' is not a directory", argv[0]);
    const fs::path outPath = fs::absolute(fs::path(argv[1]), ec);

    std::vector<fs::path> files;
    // The error_code overloads keep the walk from throwing. An error in the walk ends the loop and
    // is reported after it, so a partly listed directory is never packed.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Errors on a single entry go to their own code; put into ec they would end the whole
        // walk.
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        // When OUT does not exist yet the comparison is simply false and nothing is skipped; it
        // matters when an earlier archive lies inside DIR.
        if (fs::equivalent(it->path(), outPath, sec)) continue;  // never pack the archive into itself
        files.push_back(it->path());
    }
    if (ec) return halctool::Fail("cannot list '%s': %s", argv[0], ec.message().c_str());
    // Directory iteration has no defined order; sorting hands the members to the writer in the
    // same order for the same tree.
    std::sort(files.begin(), files.end());

    DataArchiveWriter writer;
    for (const fs::path& file : files) {
        std::vector<u8> data;
        if (!halctool::ReadHostFile(file.c_str(), data)) return halctool::Fail("cannot read '%s'", file.c_str());
        // Sizes are 32-bit fields in the archive's entries, as DatList reads them, so anything
        // larger cannot be recorded.
        if (data.size() > 0xFFFFFFFFu) return halctool::Fail("'%s' is too large", file.c_str());
        // Members are named relative to DIR with forward slashes on every host: with DIR "data",
        // the file data/a/b.txt becomes "a/b.txt".
        writer.AddMember(fs::relative(file, dir, ec).generic_string(), data, compress);
    }
    // The archive is built completely in memory, so a failure up to here leaves an existing OUT
    // untouched.
    std::vector<u8> archive;
    if (!writer.Build(archive)) return halctool::Fail("cannot build the archive");
    if (archive.size() > 0xFFFFFFFFu) return halctool::Fail("archive too large");
    if (!halctool::WriteHostFile(argv[1], archive.data(), archive.size())) return halctool::Fail("cannot write '%s'", argv[1]);
    return 0;
}

// The disc has to be set up before the archive is opened. A caller that gets true must also create
// an Unmount with the same name.
bool Mount(const char* archive) {
    halctool::SetUpDisc();
    return DataFileSystem::Instance()->Open(archive, DataFileSystem::OPEN_MODE_FILE, 0, 0);
}

// Unmounts at the end of a command, so the next one in the same process
// (a fuzzing harness) finds its archive in slot 0 again.
struct Unmount {
    // Borrowed, not copied: it points at the command's argv[0], which outlives the guard.
    const char* archive;
    ~Unmount() { DataFileSystem::Instance()->Close(archive); }
};

int DatList(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("dat");
    if (!Mount(argv[0])) return halctool::Fail("cannot mount '%s': missing or not a valid archive", argv[0]);
    // Created only after a successful mount, so a failed one is never closed. From here every
    // return unmounts.
    const Unmount unmount{argv[0]};
    // Slot 0 is the archive just mounted, which holds only while no other archive is open; Unmount
    // keeps that true from one command to the next.
    const DataFileSystem::DataFileInfo& info = DataFileSystem::Instance()->GetDataFileInfo(0);
    // Entry fields are big-endian. Reading byte by byte works on any host and at any alignment: 00
    // 00 01 2C gives 300.
    auto big32 = [](const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); };
    for (u32 i = 0; i < info.entryCount; ++i) {
        const u8* entry = info.Entry(i);
        // The word at offset 4 is the directory's offset in the shared directory table; the file
        // name follows the entry's fixed part. Both are printed as zero-terminated strings, one
        // after the other, to form the path.
        const char* directory = reinterpret_cast<const char*>(info.directoryTable + big32(entry + 4));
        const char* name = reinterpret_cast<const char*>(entry + DataFileSystem::ENTRY_FIXED_SIZE);
        // The words at 0, 12, 16 and 20 are the hash, stored size, unpacked size and flags, in the
        // order the help text gives.
        std::printf("%08x %u %u %u %s%s\n", big32(entry), big32(entry + 12), big32(entry + 16), big32(entry + 20),
                    directory, name);
    }
    return 0;
}

int DatCat(int argc, char** argv) {
    if (argc != 2) return halctool::Usage("dat");
    if (!Mount(argv[0])) return halctool::Fail("cannot mount '%s': missing or not a valid archive", argv[0]);
    // Declared before the StdFile below, so it is destroyed after it: the member is closed before
    // its archive is unmounted.
    const Unmount unmount{argv[0]};
    // Membership is asked with the path exactly as the file system hands it
    // to the archives (shortcuts decoded, separators unified and collapsed),
    // so the tool finds a member by every path the mounted archive answers
    // and never falls through to a disc file of that name.
    const String decoded = FileSystem::Instance()->DecodePath(String(argv[1]));
    u32 slot = 0;
    if (DataFileSystem::Instance()->Find(decoded.c_str(), slot) < 0) {
        return halctool::Fail("no member '%s' in '%s'", argv[1], argv[0]);
    }
    // Opened by the path as typed, not by decoded, because the file system does that decoding
    // itself on open.
    StdFile file(argv[1], File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (!file.IsValid()) return halctool::Fail("cannot open member '%s'", argv[1]);
    const u32 length = file.Length();
    constexpr u32 kChunk = 1u << 16;
    u8* buffer = AllocFileBuffer(kChunk);
    if (buffer == nullptr) return halctool::Fail("out of memory");
    u32 total = 0;
    while (total < length) {
        // A member of 150000 bytes is read as 65536, 65536 and 18928, so memory use stays at one
        // chunk whatever the member's size.
        const u32 want = std::min(kChunk, length - total);
        const u32 got = file.Read(buffer, want);
        // A read of nothing before the full length would otherwise loop forever; the total check
        // below turns it into an error.
        if (got == 0) break;
        std::fwrite(buffer, 1, got, stdout);
        total += got;
    }
    FreeFileBuffer(buffer);
    std::fflush(stdout);
    // Checked only after the output: the bytes that could be read are already on stdout when this
    // error is reported.
    if (total != length) return halctool::Fail("member '%s' is corrupt (%u of %u bytes)", argv[1], total, length);
    return 0;
}

int DatCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("dat");
    // The verb is dropped, so each handler sees its own first argument as argv[0] and counts only
    // its own arguments.
    if (std::strcmp(argv[0], "create") == 0) return DatCreate(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "list") == 0) return DatList(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "cat") == 0) return DatCat(argc - 1, argv + 1);
    return halctool::Usage("dat");
}

// --- block ---------------------------------------------------------------

// The 1-based algorithm index for a decompressor or compressor factory name.
u32 AlgorithmIndex(const char* name) {
    for (u32 i = 0; i < Depack::ALGORITHM_COUNT; ++i) {
        std::string decompressor = Depack::ALGORITHM[i];
        // Dropping "Dec" and putting "C" in front turns DecompressorZLib into CompressorZLib;
        // BlockPack builds its factory name the same way.
        std::string compressor = "C" + decompressor.substr(3);  // Decompressor... -> Compressor...
        // The result is the number stored in the block header, one above the position in
        // ALGORITHM, which leaves 0 free to mean an unknown name.
        if (decompressor == name || compressor == name) return i + 1;
    }
    return 0;
}

int BlockPack(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc != 3) return halctool::Usage("block");
    const u32 algorithm = AlgorithmIndex(argv[0]);
    if (algorithm == 0) return halctool::Fail("unknown algorithm '%s'", argv[0]);
    std::string compressorName = "C" + std::string(Depack::ALGORITHM[algorithm - 1]).substr(3);
    // A name may be in the ALGORITHM table without a compressor registered for it; the factory
    // then gives null, which gets its own message below.
    std::unique_ptr<Compressor> compressor(
        GenericFactory<Compressor, String>::Instance()->Create(String(compressorName.c_str()), false));
    if (!compressor) return halctool::Fail("no compressor for '%s' in this program", argv[0]);
    std::vector<u8> input;
    if (!halctool::ReadHostFile(argv[1], input)) return halctool::Fail("cannot read '%s'", argv[1]);
    // This limit also keeps compressBound's result, slightly larger than the input, within the 32
    // bits of capacity.
    if (input.size() > 0x7FFFFFFFu) return halctool::Fail("'%s' is too large", argv[1]);
    u32 capacity = u32(compressBound(uLong(input.size())));
    // Room for the header is left in front so that the compressor can write its output straight
    // behind it.
    std::vector<u8> block(Depack::HEADER_SIZE + capacity);
    // capacity goes in as the room available and comes back as the compressed size, which the
    // resize and the header below rely on.
    if (!compressor->CompressBlock(input.data(), u32(input.size()), block.data() + Depack::HEADER_SIZE, capacity)) {
        return halctool::Fail("cannot compress '%s'", argv[1]);
    }
    block.resize(Depack::HEADER_SIZE + capacity);
    const u32 fields[4] = {Depack::MAGIC, algorithm, u32(input.size()), capacity};
    // Writes the four words big-endian into bytes 0 to 15. Algorithm 1 becomes 00 00 00 01 in
    // bytes 4 to 7, where BlockUnpack reads it back; an input of 300 bytes puts 00 00 01 2C in
    // bytes 8 to 11.
    for (int f = 0; f < 4; ++f) {
        for (int b = 0; b < 4; ++b) block[size_t(4 * f + b)] = u8(fields[f] >> (24 - 8 * b));
    }
    if (!halctool::WriteHostFile(argv[2], block.data(), block.size())) return halctool::Fail("cannot write '%s'", argv[2]);
    return 0;
}

int BlockUnpack(int argc, char** argv) {
    if (argc != 2) return halctool::Usage("block");
    halctool::SetUpDisc();
    std::vector<u8> block;
    if (!ReadProgramFile(argv[0], block)) return halctool::Fail("cannot read '%s'", argv[0]);
    // An algorithm this program does not build gets its own message.
    if (block.size() >= Depack::HEADER_SIZE) {
        const u32 algorithm = (u32(block[4]) << 24) | (u32(block[5]) << 16) | (u32(block[6]) << 8) | block[7];
        // A number outside the table has no name to report, so it goes on to Unpack and its
        // general message.
        if (algorithm >= 1 && algorithm <= Depack::ALGORITHM_COUNT) {
            // Created only to learn whether the factory knows the name, and deleted at once;
            // Unpack is handed just the block, not this object.
            Decompressor* probe = GenericFactory<Decompressor, String>::Instance()->Create(
                String(Depack::ALGORITHM[algorithm - 1]), false);
            if (probe == nullptr) {
                return halctool::Fail("'%s' uses %s, which this program does not have", argv[0],
                                      Depack::ALGORITHM[algorithm - 1]);
            }
            delete probe;
        }
    }
    unsigned char* out = nullptr;
    u32 outSize = 0;
    if (!Depack::Unpack(block.data(), u32(block.size()), out, outSize) || out == nullptr) {
        return halctool::Fail("'%s' is not a valid packed block", argv[0]);
    }
    // The result is kept so that the buffer is released on failure too. It comes from Unpack and
    // goes back through Depack::FreeBuffer, not delete.
    const bool written = halctool::WriteHostFile(argv[1], out, outSize);
    Depack::FreeBuffer(out);
    if (!written) return halctool::Fail("cannot write '%s'", argv[1]);
    return 0;
}

int BlockCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("block");
    if (std::strcmp(argv[0], "pack") == 0) return BlockPack(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "unpack") == 0) return BlockUnpack(argc - 1, argv + 1);
    return halctool::Usage("block");
}

// --- image ---------------------------------------------------------------

int ImageConvert(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc != 2) return halctool::Usage("image");
    halctool::SetUpDisc();
    String extension = PathUtil::GetExtension(String(argv[1]));
    // Looked up before the input is read, so an unsupported output extension fails without
    // decoding anything. The pointer is not deleted here, unlike the image, which this function
    // owns.
    ImageWriter* writer = ImageWriterManager::Instance()->FindWriter(extension.c_str());
    if (writer == nullptr) return halctool::Fail("no image writer for '%s'", argv[1]);
    std::unique_ptr<Image> image(ImageReaderManager::Instance()->ReadImage(argv[0]));
    if (!image) return halctool::Fail("cannot read image '%s'", argv[0]);
    // The program's files are read-only: encode into memory, then write.
    const size_t capacity = size_t(image->width) * size_t(image->height) * 8 + (1u << 20);
    if (capacity > 0xFFFFFFFFu) return halctool::Fail("image too large");
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    MemoryFile memory(buffer.get(), u32(capacity), false);
    if (!writer->Write(image.get(), &memory)) return halctool::Fail("cannot encode '%s'", argv[1]);
    // Only the bytes up to the write position are saved, not the whole buffer. An encoding failure
    // returns earlier and leaves OUT as it was.
    if (!halctool::WriteHostFile(argv[1], buffer.get(), memory.Tell())) return halctool::Fail("cannot write '%s'", argv[1]);
    return 0;
}

int ImageCommand(int argc, char** argv) {
    // The argc test has to come first, since argv[0] may only be read when there is an argument.
    if (argc >= 1 && std::strcmp(argv[0], "convert") == 0) return ImageConvert(argc - 1, argv + 1);
    return halctool::Usage("image");
}

}  // namespace

HALCTOOL_COMMAND("hash", "  hash TEXT                       prints the path hash of TEXT as 0x%08X", HashCommand);
HALCTOOL_COMMAND("dat",
                 "  dat create DIR OUT [--compress]  packs every file under DIR into an archive\n"
                 "  dat list ARCHIVE                 one line per entry: hash, stored, unpacked, flags, path\n"
                 "  dat cat ARCHIVE PATH             writes the member PATH to stdout",
                 DatCommand);
// ALGO may also be given as the compressor's name, since AlgorithmIndex accepts both forms.
HALCTOOL_COMMAND("block",
                 "  block pack ALGO IN OUT           packs IN into a packed block (ALGO: DecompressorZLib)\n"
                 "  block unpack IN OUT              unpacks a packed block",
                 BlockCommand);
HALCTOOL_COMMAND("image", "  image convert IN OUT            converts an image (readers and writers by extension)",
                 ImageCommand);
