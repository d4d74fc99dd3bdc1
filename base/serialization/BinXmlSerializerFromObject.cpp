#include "base/serialization/BinXmlSerializerFromObject.h"

#include "base/serialization/BufferedFileOutputStream.h"

BinXmlSerializerFromObject::BinXmlSerializerFromObject(File* file)
    : Serializer(FROM_OBJECT, 0), stream(new BufferedFileOutputStream(file)) {
    stream->byteOrder = OutputStream::BYTE_ORDER_BIG;
    stream->WriteU32(BINXML_MAGIC);
}

BinXmlSerializerFromObject::~BinXmlSerializerFromObject() { delete stream; }

u16 BinXmlSerializerFromObject::AddNameTag(const char* name) {
    u16 tag = 0;
    if (nameTags.GetId(name, tag)) return tag;
    nameTags.Add(String(name));
    UpdateTypeAndStringIds(SID_TAG_DEFINITION, tag);
    stream->WriteString(name);
    return tag;
}

void BinXmlSerializerFromObject::UpdateTypeAndStringIds(SerializationID id, u16 tag) {
    stream->WriteU8(id);
    stream->WriteU16(tag);
}

void BinXmlSerializerFromObject::SectionBegin(const char* name) {
    const u16 tag = AddNameTag(name);
    sectionTags.push_back(tag);
    UpdateTypeAndStringIds(SID_SECTION_BEGIN, tag);
}

bool BinXmlSerializerFromObject::SectionEnd() {
    if (sectionTags.empty()) return false;  // unmatched: writing it would make the file unreadable
    const u16 tag = sectionTags.back();
    sectionTags.pop_back();
    UpdateTypeAndStringIds(SID_SECTION_END, tag);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, char*& data, unsigned long* length) {
    Header(name, SID_BLOB);
    const u32 size = (data != nullptr && length != nullptr) ? u32(*length) : 0;
    stream->WriteU32(size);
    if (size > 0) stream->WriteData(data, size);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, bool* data) {
    Header(name, SID_BOOL);
    stream->WriteU8(*data ? 1 : 0);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, unsigned char* data) {
    Header(name, SID_UCHAR);
    stream->WriteU8(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, signed char* data) {
    Header(name, SID_SCHAR);
    stream->WriteS8(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, unsigned short* data) {
    Header(name, SID_USHORT);
    stream->WriteU16(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, short* data) {
    Header(name, SID_SHORT);
    stream->WriteS16(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, unsigned int* data) {
    Header(name, SID_UINT);
    stream->WriteU32(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, int* data) {
    Header(name, SID_INT);
    stream->WriteS32(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, float* data) {
    Header(name, SID_FLOAT);
    stream->WriteF32(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, String* data) {
    Header(name, SID_STRING);
    stream->WriteString(data->c_str());  // no text: the empty string
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Vector2* data) {
    Header(name, SID_VECTOR2);
    stream->WriteVector2(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Vector3* data) {
    Header(name, SID_VECTOR3);
    stream->WriteVector3(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Vector4* data) {
    Header(name, SID_VECTOR4);
    stream->WriteVector4(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IVector2* data) {
    Header(name, SID_IVECTOR2);
    stream->WriteIVector2(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IVector3* data) {
    Header(name, SID_IVECTOR3);
    stream->WriteIVector3(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IVector4* data) {
    Header(name, SID_IVECTOR4);
    stream->WriteIVector4(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Quaternion* data) {
    Header(name, SID_QUATERNION);
    stream->WriteQuaternion(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, Color* data) {
    Header(name, SID_COLOR);
    stream->WriteColor(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, FRect* data) {
    Header(name, SID_FRECT);
    stream->WriteFRect(*data);
    return false;
}

bool BinXmlSerializerFromObject::Update(const char* name, IRect* data) {
    Header(name, SID_IRECT);
    stream->WriteIRect(*data);
    return false;
}
