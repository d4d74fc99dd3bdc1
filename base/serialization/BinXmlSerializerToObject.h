#pragma once
// Reads members from a ".bml" file into an object. Members are found by name
// and type inside the current section, in any order: a member read in writing
// order is found at the current position, any other by wrapping round to the
// section's start. A member that is missing, of another type or inside a
// missing section keeps its value and its Update returns false.
#include <vector>

#include "base/serialization/BinXmlReader.h"
#include "base/serialization/Serializer.h"

class BinXmlSerializerToObject : public Serializer, public BinXmlReader {
public:
    // Reads the whole file; the file may be closed right after.
    explicit BinXmlSerializerToObject(File* file);
    ~BinXmlSerializerToObject() override = default;

    using Serializer::Update;
    // The file (its image or index) or a container of it the heap could not spare.
    bool WasRefusedForRoom() const override {
        return Serializer::WasRefusedForRoom() || BinXmlReader::WasRefusedForRoom();
    }
    void SectionBegin(const char* name) override;
    bool SectionEnd() override;
    // Replaces data (array delete) with a block the caller owns, freed by
    // array delete. A block the heap cannot spare beside its reserve is not
    // read: false, data kept, WasRefusedForRoom.
    bool Update(const char* name, char*& data, unsigned long* length) override;
    bool Update(const char* name, bool* data) override;
    bool Update(const char* name, unsigned char* data) override;
    bool Update(const char* name, signed char* data) override;
    bool Update(const char* name, unsigned short* data) override;
    bool Update(const char* name, short* data) override;
    bool Update(const char* name, unsigned int* data) override;
    bool Update(const char* name, int* data) override;
    bool Update(const char* name, float* data) override;
    // Texts longer than 255 characters are cut to 255.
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
    // The number of nodes of the current section from the current position
    // (tag definitions not counted, child sections counted once); 0 in a
    // missing section.
    unsigned int ContainerBegin(unsigned int count) override;
    void ContainerEnd() override {}

    bool SeekInCurrentSection(SerializationID id, const char* name);
    bool SeekInCurrentSection(SerializationID id, unsigned short tag);
    // limit 0: the end of the data.
    bool SeekFwdInCurrentSection(SerializationID id, unsigned short tag, unsigned int limit);

private:
    static constexpr u32 kMissingPosition = 0xFFFFFFFFu;
    static constexpr u16 kMissingTag = 0xFFFFu;

    bool InMissingSection() const { return !contentStarts.empty() && contentStarts.back() == kMissingPosition; }
    u32 CurrentContentStart() const { return contentStarts.empty() ? 4u : contentStarts.back(); }

    std::vector<u32> contentStarts;  // parallel to sectionTags
};
