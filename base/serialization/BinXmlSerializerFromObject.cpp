/*
 * Writes an object's members as a flat run of binary nodes, each a header of id and tag followed
 * by its payload, in the layout BinXmlReader walks. A name's text goes out once, in a definition
 * node ahead of the first node that uses it. Each Update starts with Header, and sections keep a
 * stack of open tags. Once failed is set nothing more is written; Update returns false on success
 * too, so its result does not tell a failure.
 */
#include "base/serialization/BinXmlSerializerFromObject.h"

#include <new>

#include "base/serialization/BufferedFileOutputStream.h"

BinXmlSerializerFromObject::BinXmlSerializerFromObject(File* file) : Serializer(FROM_OBJECT, 0), stream(nullptr) {
    // Without a stream failed gets set, and that flag keeps the later calls from using the null
    // pointer.
    if (CanHold(sizeof(BufferedFileOutputStream))) stream = new (std::nothrow) BufferedFileOutputStream(file);
    if (stream == nullptr) {
        RefuseForRoom();
        return;
    }
    // Set before the first write, so that the magic is big-endian too.
    stream->byteOrder = OutputStream::BYTE_ORDER_BIG;
    stream->WriteU32(BINXML_MAGIC);
}

// Both flags together mark a lack of memory; running out of tags sets failed alone.
void BinXmlSerializerFromObject::RefuseForRoom() {
    failed = true;
    leftUnreadForRoom = true;
}

BinXmlSerializerFromObject::~BinXmlSerializerFromObject() { delete stream; }

bool BinXmlSerializerFromObject::AddNameTag(const char* name, u16& tag) {
    if (failed) return false;
    if (nameTags.GetId(name, tag)) return true;
    // With 65535 names held one more fits; with 65536 the tags 0 to 65535 are all taken.
    if (nameTags.Count() > 0xFFFFu) {
        failed = true;  // the tag would wrap and name an earlier member
        return false;
    }
    // Tested before the name is added or written, so a refusal leaves no partial definition in the
    // file.
    if (!CanHold(nameTags.BytesToAdd(name))) {
        RefuseForRoom();
        return false;
    }
    nameTags.Add(String(name));
    UpdateTypeAndStringIds(SID_TAG_DEFINITION, tag);
    stream->WriteString(name);
    return true;
}

// Writes the 3-byte node header: the id, then the tag with its high byte first, so tag 258 gives
// the bytes 1 and 2.
void BinXmlSerializerFromObject::UpdateTypeAndStringIds(SerializationID id, u16 tag) {
    stream->WriteU8(id);
    stream->WriteU16(tag);
}

// After true the caller must write the payload at once, since the reader finds the next node by
// adding the payload's size to the end of this header.
bool BinXmlSerializerFromObject::Header(const char* name, SerializationID id) {
    u16 tag = 0;
    if (!AddNameTag(name, tag)) return false;
    UpdateTypeAndStringIds(id, tag);
    return true;
}

void BinXmlSerializerFromObject::SectionBegin(const char* name) {
    u16 tag = 0;
    if (!AddNameTag(name, tag)) return;
    // Kept for SectionEnd to write again: the reader rejects an end whose tag differs from that of
    // the innermost open section.
    sectionTags.push_back(tag);
    UpdateTypeAndStringIds(SID_SECTION_BEGIN, tag);
}

bool BinXmlSerializerFromObject::SectionEnd() {
    // Unmatched: writing it would make the file unreadable.
    if (failed || sectionTags.empty()) return false;
    const u16 tag = sectionTags.back();
    sectionTags.pop_back();
    UpdateTypeAndStringIds(SID_SECTION_END, tag);
    return false;
}

// Null data or length still writes a node, with size 0. Five bytes under a known name take 3 + 4 +
// 5 = 12 bytes.
bool BinXmlSerializerFromObject::Update(const char* name, char*& data, unsigned long* length) {
    if (!Header(name, SID_BLOB)) return false;
    const u32 size = (data != nullptr && length != nullptr) ? u32(*length) : 0;
    stream->WriteU32(size);
    if (size > 0) stream->WriteData(data, size);
    return false;
}

// Here and in the overloads below data must point to a value, as it is read without a null test.
bool BinXmlSerializerFromObject::Update(const char* name, bool* data) {
    if (!Header(name, SID_BOOL)) return false;
    stream->WriteU8(*data ? 1 : 0);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, unsigned char* data) {
    if (!Header(name, SID_UCHAR)) return false;
    stream->WriteU8(*data);
    return false;
}

// The id carries the sign: the byte 255 stands for -1 here but for 255 under SID_UCHAR.
bool BinXmlSerializerFromObject::Update(const char* name, signed char* data) {
    if (!Header(name, SID_SCHAR)) return false;
    stream->WriteS8(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, unsigned short* data) {
    if (!Header(name, SID_USHORT)) return false;
    stream->WriteU16(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, short* data) {
    if (!Header(name, SID_SHORT)) return false;
    stream->WriteS16(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, unsigned int* data) {
    if (!Header(name, SID_UINT)) return false;
    stream->WriteU32(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, int* data) {
    if (!Header(name, SID_INT)) return false;
    stream->WriteS32(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, float* data) {
    if (!Header(name, SID_FLOAT)) return false;
    stream->WriteF32(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, String* data) {
    if (!Header(name, SID_STRING)) return false;
    stream->WriteString(data->c_str());  // no text: the empty string
    return false;
}

// No length is written, so the bytes put out must match the size the reader derives from the id
// alone.
bool BinXmlSerializerFromObject::Update(const char* name, Vector2* data) {
    if (!Header(name, SID_VECTOR2)) return false;
    stream->WriteVector2(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Vector3* data) {
    if (!Header(name, SID_VECTOR3)) return false;
    stream->WriteVector3(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Vector4* data) {
    if (!Header(name, SID_VECTOR4)) return false;
    stream->WriteVector4(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IVector2* data) {
    if (!Header(name, SID_IVECTOR2)) return false;
    stream->WriteIVector2(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IVector3* data) {
    if (!Header(name, SID_IVECTOR3)) return false;
    stream->WriteIVector3(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IVector4* data) {
    if (!Header(name, SID_IVECTOR4)) return false;
    stream->WriteIVector4(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Quaternion* data) {
    if (!Header(name, SID_QUATERNION)) return false;
    stream->WriteQuaternion(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Color* data) {
    if (!Header(name, SID_COLOR)) return false;
    stream->WriteColor(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, FRect* data) {
    if (!Header(name, SID_FRECT)) return false;
    stream->WriteFRect(*data);
    return false;
}

// The id is part of the reader's search key, so a rectangle written here is not found by a search
// for SID_FRECT under the same name.
bool BinXmlSerializerFromObject::Update(const char* name, IRect* data) {
    if (!Header(name, SID_IRECT)) return false;
    stream->WriteIRect(*data);
    return false;
}
