#pragma once
// Reads the member structure of Serialize methods from an XML text: sections
// are "Section" elements with the section name in "id", members are child
// elements with the member name in "id" and the value in "val" (or in "x",
// "y", "z", "w", "r", "g", "b", "a", "width", "height"). Every Update returns
// whether the member's value changed, and sections collect that flag.
#include <vector>

#include "base/serialization/Serializer.h"

class File;
class XmlDocument;
class XmlElement;

class XmlSerializerToObject : public Serializer {
public:
    struct StackEntry {
        XmlElement* element;
        bool changed;
        bool inContainer;
        unsigned int containerIndex;
        unsigned int containerCount;
        // The children's positions ordered by (is a section, id, position),
        // made on the first look-up by id in an element of many children;
        // null while not made (or when the heap could not spare it: the
        // look-up then walks the children). Freed when the entry goes.
        u32* byId = nullptr;
    };

    // Parses the whole file (TinyXML); the file stays the caller's.
    explicit XmlSerializerToObject(File* file);
    ~XmlSerializerToObject() override;

    // False when the text did not parse (cut short, malformed) or has no root
    // element: such a serializer finds nothing and must not be relied on.
    bool IsValid() const { return valid; }
    // The document's root element, for a caller that walks the structure
    // itself (never null; an empty element when not valid).
    XmlElement* GetRootElement() const;

    using Serializer::Update;
    void SectionBegin(const char* name) override;
    // The changed flag of the closed section (also ORed into the enclosing one).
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
    // The child count of the current element (every child counts); 0 when
    // the container's own section is missing.
    unsigned int ContainerBegin(unsigned int count) override;
    void ContainerEnd() override;

private:
    XmlElement* FindElement(const char* name);
    // The first child (in document order) with this id, of any element name
    // or only "Section" elements; null when none.
    XmlElement* FindChild(StackEntry& entry, const char* name, bool sectionsOnly);
    static void FreeIndex(StackEntry& entry);
    // Finds the element, converts it with read(element) when found, notifies
    // and records the change.
    template <class T, class Read>
    bool UpdateValue(const char* name, T* data, Read read);
    bool Changed(bool changed);
    // The innermost open section was not found.
    bool InMissingSection() const;

    XmlDocument* document;
    std::vector<StackEntry> elements;
    std::vector<bool> sectionFound;
    bool valid;
};
