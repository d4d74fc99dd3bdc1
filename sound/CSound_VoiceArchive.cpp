#include "sound/CSound_VoiceArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/files/StdFile.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"

namespace CSound {
namespace {

constexpr u32 kNameBytes = 24;
// A name and its size in the archive's tables.
constexpr u64 kEntryBytes = kNameBytes + 4;
// The sub-file names state offsets and sizes in 32 bits.
constexpr u64 kLastNamedByte = 0xFFFFFFFFu;

u32 ArchiveBe32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }

}  // namespace

u32 VoiceArchive::Key(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    u32 h = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        h = (h << 4) + u32(s32(static_cast<signed char>(*c)));
        const u32 g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    if (h == 0) return 1;
    return ((h >> 16) + (h << 16)) * 1812433253u;
}

bool VoiceArchive::ReadIndex(File& archive, VoiceIndex& index) {
    index.Clear();
    if (!archive.IsValid()) return false;
    const u64 length = archive.Length();
    u8 word[4];
    if (archive.Read(word, 4) != 4) return true;
    const u64 count = ArchiveBe32(word);
    const u64 tableBytes = kEntryBytes * count;
    if (4 + tableBytes > length) return true;
    // The tables, and the index they make, are sized by the archive: one the
    // heaps cannot hold now beside the default heap's reserve leaves the
    // index empty (no voices), and the program plays on. The index is taken
    // once, beside the tables.
    u8* tables = nullptr;
    if (count <= VoiceIndex::kMaxEntries &&
        ScratchArena::DefaultHeapHasRoom(tableBytes + u64(VoiceIndex::kEntryBytes) * count)) {
        tables = static_cast<u8*>(MemoryAllocation::TryAlloc((unsigned long)(tableBytes ? tableBytes : 1), 16));
    }
    const bool held = tables != nullptr && index.Reserve(count);
    if (!held) {
        std::fprintf(stderr, "VoiceArchive: no room for the index of %llu voices; no voices\n",
                     (unsigned long long)count);
    }
    const bool read = held && archive.Read(tables, u32(tableBytes)) == tableBytes;
    const u8* names = tables;
    const u8* sizes = tables + kNameBytes * count;
    u64 offset = 4 + tableBytes;
    for (u64 i = 0; read && i < count; ++i) {
        // A name without its NUL ends with its 24 bytes.
        char name[kNameBytes + 1];
        std::memcpy(name, names + kNameBytes * i, kNameBytes);
        name[kNameBytes] = '\0';
        const u32 size = ArchiveBe32(sizes + 4 * i);
        if (offset + size <= std::min(length, kLastNamedByte)) {
            index.Add(Key(name), SNonDlcVoiceHelper{u32(offset), size});
        }
        offset += size;
    }
    // Offsets grow in archive order, so the greatest place of a key is its last file.
    if (read) {
        index.Finish();
    } else {
        index.Clear();
    }
    if (tables != nullptr) MemoryAllocation::Free(tables, true);
    return true;
}

bool VoiceArchive::ReadIndex(const char* path, VoiceIndex& index) {
    StdFile file;
    file.Open(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    const bool open = ReadIndex(file, index);
    file.Close();
    return open;
}

String VoiceArchive::SubFileName(const String& archivePath, const SNonDlcVoiceHelper& entry) {
    return String::Create("*%s*%u*%u.VORNA", archivePath.c_str(), entry.size, entry.offset);
}

}  // namespace CSound
