#include "base/serialization/BinXmlReader.h"

#include <algorithm>
#include <cstring>

#include "base/files/File.h"
#include "base/files/FileBuffer.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"

namespace {

u32 ReadBigU32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

// What one name costs the name list beside its text: the name object, its
// key, its share of the hash table (at most half full, old and new table
// while it grows) and a block header. The text is kept as the name and in
// the keys' text, which may be twice its length while it grows.
constexpr u64 kBytesPerName = 128;
constexpr u64 kCopiesOfNameText = 3;

// True when bytes can be taken from the calling thread's heaps now and the
// default heap keeps its reserve after (the check of the serializers'
// containers).
bool HeapCanSpare(u64 bytes) {
    return bytes <= 0xFFFFFFFFull && MemoryAllocation::CanAllocate((unsigned long)(bytes)) &&
           ScratchArena::DefaultHeapHasRoom(bytes);
}

}  // namespace

BinXmlReader::BinXmlReader(File* file) : image(nullptr), length(0), stream(nullptr), valid(false) {
    const u32 fileLength = (file != nullptr && file->IsValid()) ? file->Length() : 0;
    const u64 rounded = (u64(fileLength) + 31u) & ~u64(31);
    if (rounded + 1 <= 0xFFFFFFFFull && ScratchArena::DefaultHeapHasRoom(rounded + 1)) {
        image = AllocFileBuffer(u32(rounded + 1));
    }
    refusedForRoom = image == nullptr && fileLength > 0;
    if (image != nullptr) {
        std::memset(image, 0, size_t(rounded + 1));
        const u32 got = fileLength > 0 ? file->Read(image, u32(rounded)) : 0;
        length = std::min(got, fileLength);
    }
    stream = new MemoryInputStream(image, int(length), false);
    stream->byteOrder = InputStream::BYTE_ORDER_BIG;
    // The magic is not compared: every file the program writes carries it.
    valid = image != nullptr && length >= 4 && length == fileLength && ExtractNameTags();
    if (!valid) {
        nameTags.Clear();
        sections.clear();
        index.clear();
    }
    Seek(length >= 4 ? 4 : length);
}

BinXmlReader::~BinXmlReader() {
    delete stream;
    FreeFileBuffer(image);
}

bool BinXmlReader::InitNode(bxNode& node) {
    if (length - std::min(Tell(), length) < 3) return false;
    node.id = stream->ReadU8();
    node.tag = stream->ReadU16();
    return true;
}

bool BinXmlReader::SkipToEndOfNode(const bxNode& node) {
    u32 size = GetSizeFromSerializationId(SerializationID(node.id));
    if (IsLengthPrefixed(node.id)) {
        if (length - Tell() < 4) return false;
        size = stream->ReadU32();
    }
    return stream->Skip(size);
}

u32 BinXmlReader::GetSectionEnd(u32 contentStart) const {
    auto it = std::lower_bound(sections.begin(), sections.end(), contentStart,
                               [](const SectionSpan& s, u32 start) { return s.contentStart < start; });
    return it != sections.end() && it->contentStart == contentStart ? it->end : 0;
}

bool BinXmlReader::CountNodes(Counts& counts) const {
    counts = Counts();
    for (u32 pos = 4; pos < length;) {
        if (length - pos < 3) return false;
        const u8 id = image[pos];
        pos += 3;
        u32 payload = GetSizeFromSerializationId(SerializationID(id));
        if (IsLengthPrefixed(id)) {
            if (length - pos < 4) return false;
            payload = ReadBigU32(image + pos);
            pos += 4;
        }
        if (payload > length - pos) return false;
        if (id == SID_TAG_DEFINITION) {
            ++counts.names;
            counts.nameBytes += std::min(payload, kMaxNameLength + 1);
        } else if (id != SID_SECTION_END) {
            ++counts.indexed;
        }
        if (id == SID_SECTION_BEGIN) ++counts.begins;
        pos += payload;
    }
    return true;
}

bool BinXmlReader::ExtractNameTags() {
    struct Open {
        u16 tag;
        size_t span;
    };
    // Nodes take as little as 3 bytes, so the index may need several times
    // the file's size: it is sized once, and only when the heap can spare it
    // (with the sections and the names) beside its reserve.
    Counts counts;
    if (!CountNodes(counts)) return false;
    const u64 indexBytes = u64(counts.indexed) * sizeof(IndexEntry);
    const u64 sectionBytes = u64(counts.begins) * (sizeof(SectionSpan) + sizeof(Open));
    const u64 nameBytes = u64(counts.names) * kBytesPerName + kCopiesOfNameText * counts.nameBytes;
    if (!HeapCanSpare(indexBytes + sectionBytes + nameBytes)) {
        refusedForRoom = true;
        return false;
    }
    index.reserve(counts.indexed);
    sections.reserve(counts.begins);
    std::vector<Open> open;
    open.reserve(counts.begins);
    u32 pos = 4;
    while (pos < length) {
        if (length - pos < 3) return false;
        const u32 header = pos;
        const u8 id = image[pos];
        const u16 tag = u16((image[pos + 1] << 8) | image[pos + 2]);
        pos += 3;
        u32 payload = GetSizeFromSerializationId(SerializationID(id));
        if (IsLengthPrefixed(id)) {
            if (length - pos < 4) return false;
            payload = ReadBigU32(image + pos);
            pos += 4;
        }
        if (payload > length - pos) return false;
        if (id == SID_TAG_DEFINITION) {
            // Names are numbered by definition order; the header's tag is not consulted.
            if (nameTags.Count() > 0xFFFFu) return false;  // tags are 16 bits
            const char* text = reinterpret_cast<const char*>(image + pos);
            const u32 textLength = u32(strnlen(text, payload));
            String name;
            name.CopyFrom(text, std::min(textLength, kMaxNameLength));
            nameTags.Add(name, textLength <= kMaxNameLength);
        } else {
            if (tag >= nameTags.Count()) return false;  // used before its definition
            if (id != SID_SECTION_END) {
                const u32 section = open.empty() ? 4u : sections[open.back().span].contentStart;
                index.push_back({IndexKey(section, id, tag), header});
            }
            if (id == SID_SECTION_BEGIN) {
                open.push_back({tag, sections.size()});
                sections.push_back({pos, 0});
            } else if (id == SID_SECTION_END) {
                if (open.empty() || open.back().tag != tag) return false;
                sections[open.back().span].end = pos;
                open.pop_back();
            }
        }
        pos += payload;
    }
    if (!open.empty()) return false;
    std::sort(index.begin(), index.end());
    return true;
}

bool BinXmlReader::FindInSection(u32 sectionStart, u8 id, u16 tag, u32 from, u32& header) const {
    const u64 key = IndexKey(sectionStart, id, tag);
    auto first = std::lower_bound(index.begin(), index.end(), IndexEntry{key, 0});
    if (first == index.end() || first->key != key) return false;
    auto at = std::lower_bound(first, index.end(), IndexEntry{key, from});
    header = (at != index.end() && at->key == key) ? at->header : first->header;
    return true;
}
