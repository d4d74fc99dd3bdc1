#include "sound/CSound_VoiceArchive.h"

#include <vector>

#include "base/files/StdFile.h"

namespace CSound {
namespace {

constexpr u32 kNameBytes = 24;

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
    index.clear();
    if (!archive.IsValid()) return false;
    const u64 length = archive.Length();
    u8 word[4];
    if (archive.Read(word, 4) != 4) return true;
    const u64 count = ArchiveBe32(word);
    const u64 dataStart = 4 + 28 * count;
    if (dataStart > length) return true;

    std::vector<u8> names(size_t(count * kNameBytes));
    std::vector<u8> sizes(size_t(count * 4));
    if (archive.Read(names.data(), u32(names.size())) != names.size() ||
        archive.Read(sizes.data(), u32(sizes.size())) != sizes.size()) {
        return true;
    }
    u64 offset = dataStart;
    for (u64 i = 0; i < count; ++i) {
        // A name without its NUL ends with its 24 bytes.
        String name;
        name.CopyFrom(reinterpret_cast<const char*>(&names[size_t(i * kNameBytes)]), kNameBytes);
        const u32 size = ArchiveBe32(&sizes[size_t(i * 4)]);
        if (offset + size <= length) index[Key(name.c_str())] = SNonDlcVoiceHelper{u32(offset), size};
        offset += size;
    }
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
