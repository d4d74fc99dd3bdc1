/*
 * Turns a lookup by name and type into a stream position, then decodes the payload found there
 * into the caller's variable. An Update goes through SeekInCurrentSection, which maps the name to
 * a tag, searches the section and leaves the stream on the payload; a failed search returns before
 * the output is touched. SectionBegin and SectionEnd keep contentStarts and sectionTags in step
 * and must be paired, since the top of contentStarts decides where these searches run.
 */
#include "base/serialization/BinXmlSerializerToObject.h"

#include <algorithm>
#include <cstring>

#include "base/memory/MemoryAllocation.h"

BinXmlSerializerToObject::BinXmlSerializerToObject(File* file) : Serializer(TO_OBJECT, 0), BinXmlReader(file) {}

// Scans forward only. After a match the stream is on the payload; after a failure it stays
// wherever the scan stopped, so a caller that needs its old place must save it.
bool BinXmlSerializerToObject::SeekFwdInCurrentSection(SerializationID id, unsigned short tag, unsigned int limit) {
    if (!IsValid()) return false;
    const u32 end = limit == 0 ? GetLength() : std::min<u32>(limit, GetLength());
    bxNode node{};
    while (Tell() < end) {
        if (!InitNode(node)) return false;
        // Tested before the child skip below, so a search for SID_SECTION_BEGIN can match the
        // child itself.
        if (node.id == id && node.tag == tag) return true;
        if (node.id == SID_SECTION_BEGIN) {
            // A child section is skipped whole: its nodes never match here.
            const u32 after = GetSectionEnd(Tell());
            // Seeking to 0 would start the scan over from the top of the data.
            if (after == 0) return false;
            Seek(after);
        } else if (node.id == SID_SECTION_END) {
            return false;
        } else if (!SkipToEndOfNode(node)) {
            return false;
        }
    }
    return false;
}

bool BinXmlSerializerToObject::SeekInCurrentSection(SerializationID id, unsigned short tag) {
    if (!IsValid() || InMissingSection()) return false;
    // Same result as scanning forward from here to the section's end and then
    // from its start up to here (see FindInSection).
    u32 header = 0;
    if (!FindInSection(CurrentContentStart(), id, tag, Tell(), header)) return false;
    // A node header is one id byte and a two-byte tag: a node at 40 has its payload at 43.
    Seek(header + 3);
    return true;
}

bool BinXmlSerializerToObject::SeekInCurrentSection(SerializationID id, const char* name) {
    u16 tag = 0;
    if (!GetNameTagId(name, tag)) return false;
    return SeekInCurrentSection(id, tag);
}

// A section that is not found still pushes an entry, so its SectionEnd has something to pop.
// Lookups inside it fail, which makes sections nested in it missing as well.
void BinXmlSerializerToObject::SectionBegin(const char* name) {
    u16 tag = 0;
    if (GetNameTagId(name, tag) && SeekInCurrentSection(SID_SECTION_BEGIN, tag)) {
        contentStarts.push_back(Tell());
        sectionTags.push_back(tag);
    } else {
        contentStarts.push_back(kMissingPosition);
        sectionTags.push_back(kMissingTag);
    }
}

// With contentStarts holding 20 and 80, closing the inner section moves the stream back to 20;
// closing the outer one moves it to 4, where the nodes begin.
bool BinXmlSerializerToObject::SectionEnd() {
    if (contentStarts.empty()) return false;  // unmatched: nothing to close
    contentStarts.pop_back();
    sectionTags.pop_back();
    // Back to the start of the enclosing section (a missing one has no
    // position: the next lookup fails there anyway).
    if (!InMissingSection() && IsValid()) Seek(CurrentContentStart());
    return false;
}

// Ignores the argument and counts by walking the nodes: a tag definition, an int and a child
// section of five nodes give 2.
unsigned int BinXmlSerializerToObject::ContainerBegin(unsigned int) {
    if (!IsValid() || InMissingSection()) return 0;
    const u32 start = Tell();
    unsigned int count = 0;
    bxNode node{};
    while (InitNode(node)) {
        if (node.id == SID_SECTION_END) break;
        if (node.id == SID_SECTION_BEGIN) {
            const u32 after = GetSectionEnd(Tell());
            // An unusable child end discards the count, so the caller is told of no entries; a
            // node that cannot be skipped keeps the count reached before it.
            if (after == 0) {
                count = 0;
                break;
            }
            Seek(after);
        } else if (!SkipToEndOfNode(node)) {
            break;
        }
        if (node.id != SID_TAG_DEFINITION) ++count;
    }
    // Counting must not consume the nodes: the caller reads them next from the same place.
    Seek(start);
    return count;
}

bool BinXmlSerializerToObject::Update(const char* name, char*& data, unsigned long* length) {
    if (!SeekInCurrentSection(SID_BLOB, name)) return false;
    // The check at construction guarantees the block lies inside the file.
    const u32 size = GetStream().ReadU32();
    // Compared with the bytes left rather than as a sum, which could wrap: at position 32 a size
    // of 0xFFFFFFF0 would add up to 16.
    if (size > GetLength() - Tell()) return false;
    // Sized by the file: a block the heap cannot spare beside its reserve
    // is refused for room, and data stays as it was.
    char* block = CanHold(size) ? static_cast<char*>(MemoryAllocation::TryAlloc(size == 0 ? 1 : size, 16)) : nullptr;
    // An empty blob still asks for one byte, so null here means a refusal and not an empty block.
    if (block == nullptr) {
        leftUnreadForRoom = true;
        return false;
    }
    delete[] data;
    data = block;
    if (size > 0) GetStream().ReadData(data, size);
    if (length != nullptr) *length = size;
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, bool* data) {
    if (!SeekInCurrentSection(SID_BOOL, name)) return false;
    *data = GetStream().ReadU8() != 0;
    return true;
}

// The id must match exactly, with no conversion between widths or signs: a value stored as
// SID_UCHAR is not found through the signed char overload.
bool BinXmlSerializerToObject::Update(const char* name, unsigned char* data) {
    if (!SeekInCurrentSection(SID_UCHAR, name)) return false;
    *data = GetStream().ReadU8();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, signed char* data) {
    if (!SeekInCurrentSection(SID_SCHAR, name)) return false;
    *data = GetStream().ReadS8();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, unsigned short* data) {
    if (!SeekInCurrentSection(SID_USHORT, name)) return false;
    *data = GetStream().ReadU16();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, short* data) {
    if (!SeekInCurrentSection(SID_SHORT, name)) return false;
    *data = GetStream().ReadS16();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, unsigned int* data) {
    if (!SeekInCurrentSection(SID_UINT, name)) return false;
    *data = GetStream().ReadU32();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, int* data) {
    if (!SeekInCurrentSection(SID_INT, name)) return false;
    *data = GetStream().ReadS32();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, float* data) {
    if (!SeekInCurrentSection(SID_FLOAT, name)) return false;
    *data = GetStream().ReadF32();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, String* data) {
    if (!SeekInCurrentSection(SID_STRING, name)) return false;
    const u32 size = GetStream().ReadU32();
    // Unlike a blob, a text whose size runs past the data is shortened to what is left.
    const u32 available = std::min(size, GetLength() - Tell());
    // At most 255 characters and the NUL, as the reader's buffer holds.
    char buffer[kMaxNameLength + 1] = {};
    const u32 taken = std::min<u32>(available, kMaxNameLength);
    GetStream().ReadData(buffer, taken);
    // Steps over the part that was cut, so the next read in writing order starts at the following
    // node: of 300 bytes, 255 are taken and 45 skipped.
    GetStream().Skip(available - taken);
    data->CopyFrom(buffer, u32(strnlen(buffer, taken)));
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, Vector2* data) {
    if (!SeekInCurrentSection(SID_VECTOR2, name)) return false;
    *data = GetStream().ReadVector2();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, Vector3* data) {
    if (!SeekInCurrentSection(SID_VECTOR3, name)) return false;
    *data = GetStream().ReadVector3();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, Vector4* data) {
    if (!SeekInCurrentSection(SID_VECTOR4, name)) return false;
    *data = GetStream().ReadVector4();
    return true;
}

// Integer vectors have ids of their own, so a Vector2 stored under this name does not satisfy the
// call.
bool BinXmlSerializerToObject::Update(const char* name, IVector2* data) {
    if (!SeekInCurrentSection(SID_IVECTOR2, name)) return false;
    *data = GetStream().ReadIVector2();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, IVector3* data) {
    if (!SeekInCurrentSection(SID_IVECTOR3, name)) return false;
    *data = GetStream().ReadIVector3();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, IVector4* data) {
    if (!SeekInCurrentSection(SID_IVECTOR4, name)) return false;
    *data = GetStream().ReadIVector4();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, Quaternion* data) {
    if (!SeekInCurrentSection(SID_QUATERNION, name)) return false;
    *data = GetStream().ReadQuaternion();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, Color* data) {
    if (!SeekInCurrentSection(SID_COLOR, name)) return false;
    *data = GetStream().ReadColor();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, FRect* data) {
    if (!SeekInCurrentSection(SID_FRECT, name)) return false;
    *data = GetStream().ReadFRect();
    return true;
}

bool BinXmlSerializerToObject::Update(const char* name, IRect* data) {
    if (!SeekInCurrentSection(SID_IRECT, name)) return false;
    *data = GetStream().ReadIRect();
    return true;
}
