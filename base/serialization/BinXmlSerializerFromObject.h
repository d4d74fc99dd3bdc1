#pragma once
// Writes the members an object shows into the binary XML format ".bml"
// (big-endian; the magic, then nodes {u8 id, u16 tag, payload}; each name is
// defined by a node of its own right before its first use).
#include <vector>

#include "base/serialization/NameTags.h"
#include "base/serialization/SerializationID.h"
#include "base/serialization/Serializer.h"

class File;
class BufferedFileOutputStream;

class BinXmlSerializerFromObject : public Serializer {
public:
    // Writes from the file's current position; the file stays the caller's
    // and holds the whole output once the serializer is destroyed.
    explicit BinXmlSerializerFromObject(File* file);
    ~BinXmlSerializerFromObject() override;

    using Serializer::Update;
    void SectionBegin(const char* name) override;
    bool SectionEnd() override;
    bool Update(const char* name, char*& data, unsigned long* length) override;
    bool Update(const char* name, bool* data) override;
    bool Update(const char* name, unsigned char* data) override;
    bool Update(const char* name, signed char* data) override;
    bool Update(const char* name, unsigned short* data) override;
    bool Update(const char* name, short* data) override;
    bool Update(const char* name, unsigned int* data) override;
    bool Update(const char* name, int* data) override;
    bool Update(const char* name, float* data) override;
    bool Update(const char* name, String* data) override;
    bool Update(const char* name, Vector2* data) override;
    bool Update(const char* name, Vector3* data) override;
    bool Update(const char* name, Vector4* data) override;
    bool Update(const char* name, IVector2* data) override;
    bool Update(const char* name, IVector3* data) override;
    bool Update(const char* name, IVector4* data) override;
    bool Update(const char* name, Quaternion* data) override;
    bool Update(const char* name, Color* data) override;
    bool Update(const char* name, FRect* data) override;
    bool Update(const char* name, IRect* data) override;
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}

    // False once a name found no free tag (tags are 16 bits, so a file holds
    // at most 65,536 names), or once the writer's own lists (its buffer, the
    // names) could not be had beside the default heap's reserve, which
    // WasRefusedForRoom then reports; nothing is written from then on, and the
    // output is not a usable file.
    bool IsValid() const { return !failed; }

private:
    // Nothing more is written: the heap could not spare what writing takes.
    void RefuseForRoom();
    // False when the name has no tag (or an earlier one had none).
    bool AddNameTag(const char* name, u16& tag);
    void UpdateTypeAndStringIds(SerializationID id, u16 tag);
    // Writes the node header; false when nothing may be written.
    bool Header(const char* name, SerializationID id);

    // Gathers the many small node writes; the file has them all once the
    // serializer is gone.
    BufferedFileOutputStream* stream;
    NameTags nameTags;
    std::vector<u16> sectionTags;
    bool failed = false;
};
