/*
 * Parses an XML document up front, then answers the calls of a Serialize method by copying
 * attribute values into the object's members. A stack of entries follows the open sections:
 * SectionBegin pushes the matching child, an Update searches the top entry, and SectionEnd pops it
 * and passes the changed flag outward. Between ContainerBegin and ContainerEnd children are handed
 * out by position instead of by id. A member whose element is not found keeps its value, and the
 * notification goes out either way. Begin and end calls have to be paired, because the lookups
 * depend on the top of the stack.
 */
#include "base/serialization/XmlSerializerToObject.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/core/Base64.h"
#include "base/memory/MemoryAllocation.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlReader.h"

namespace {

const char* Attribute(XmlElement* element, const char* name) { return element->GetAttributeValue(name); }

// Decimal integer: leading blanks and a sign allowed, stops at the first
// other character, no digits gives 0.
long long ToInteger(const char* text) {
    errno = 0;
    return std::strtoll(text, nullptr, 10);
}

// Parsing goes through long long, so the full unsigned int range fits, and the cast then keeps
// only the low bits of T: "300" read as unsigned char gives 44.
template <class T>
T Integer(XmlElement* element, const char* name) {
    return static_cast<T>(ToInteger(Attribute(element, name)));
}

// Locale-independent decimal number; text that is not a number reads as 0.
float Float(XmlElement* element, const char* name) {
    const char* text = Attribute(element, name);
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    // Text after the number is ignored: "+1.5px" reads as 1.5.
    if (*text == '+') ++text;
    float value = 0.0f;
    const auto result = std::from_chars(text, text + std::strlen(text), value);
    // A number outside the float range, such as "1e99", is also an error here and reads as 0.
    return result.ec == std::errc() ? value : 0.0f;
}

// An element with no more children than this is searched child by child.
constexpr u32 kChildrenSearchedInTurn = 16;

bool IsSection(const XmlElement* element) { return std::strcmp(element->GetName(), "Section") == 0; }

}  // namespace

XmlSerializerToObject::XmlSerializerToObject(File* file) : Serializer(TO_OBJECT, 0), document(nullptr), valid(false) {
    XmlReader reader;
    document = reader.Read(file, false);
    if (document->HasParseError()) {
        // The parser keeps what it built before the error: half a document
        // must not be read as if it were whole.
        delete document;
        // Keeps document non-null, since the lines below, GetRootElement and the destructor use it
        // without a check.
        document = XmlReader().Read("");
    }
    XmlElement* root = document->GetRootElement();
    valid = root != nullptr && root->GetName()[0] != '\0';
    // The bottom entry stays until destruction: SectionEnd pops only what a SectionBegin pushed,
    // so elements.back() has an entry to refer to.
    elements.push_back({root, false, false, 0, 0});
}

XmlElement* XmlSerializerToObject::GetRootElement() const { return document->GetRootElement(); }

XmlSerializerToObject::~XmlSerializerToObject() {
    // StackEntry has no destructor, so the indexes of entries still on the stack, the root's
    // included, must be released by hand.
    for (StackEntry& entry : elements) FreeIndex(entry);
    elements.clear();
    delete document;
}

void XmlSerializerToObject::FreeIndex(StackEntry& entry) {
    if (entry.byId != nullptr) MemoryAllocation::Free(entry.byId, false);
    entry.byId = nullptr;
}

// Searches by index or child by child, with the same answer either way. The index is made once per
// entry and holds positions, so the children must not change while the entry is on the stack.
XmlElement* XmlSerializerToObject::FindChild(StackEntry& entry, const char* name, bool sectionsOnly) {
    XmlElement* element = entry.element;
    const u32 children = element->GetNumChildren();
    if (entry.byId == nullptr && children > kChildrenSearchedInTurn &&
        CanHold(u64(children) * sizeof(u32))) {
        entry.byId = static_cast<u32*>(MemoryAllocation::TryAlloc(u64(children) * sizeof(u32), alignof(u32)));
        if (entry.byId != nullptr) {
            for (u32 i = 0; i < children; ++i) entry.byId[i] = i;
            // Sections after values, then by id, then in document order.
            std::sort(entry.byId, entry.byId + children, [element](u32 a, u32 b) {
                const XmlElement* x = element->GetChild(a);
                const XmlElement* y = element->GetChild(b);
                const bool xs = IsSection(x), ys = IsSection(y);
                // With one section and one value, a goes first exactly when b is the section.
                if (xs != ys) return ys;
                const int byId = std::strcmp(x->GetAttributeValue("id"), y->GetAttributeValue("id"));
                // std::sort is not stable, so position breaks ties and equal ids stay in document
                // order. Children 0 Section "b", 1 value "b", 2 value "a", 3 value "b" would sort
                // to 2, 1, 3, 0.
                return byId != 0 ? byId < 0 : a < b;
            });
        }
    }
    if (entry.byId == nullptr) {
        for (u32 i = 0; i < children; ++i) {
            XmlElement* child = element->GetChild(i);
            if ((!sectionsOnly || IsSection(child)) && std::strcmp(child->GetAttributeValue("id"), name) == 0) {
                return child;
            }
        }
        return nullptr;
    }
    // The first child of this id among the values or among the sections.
    auto first = [&](bool sections) -> u32 {
        const u32* end = entry.byId + children;
        const u32* begin = entry.byId;
        // This comparison must follow the same order as the sort above, or the binary search lands
        // in the wrong place.
        const u32* at = std::lower_bound(begin, end, name, [element, sections](u32 i, const char* id) {
            const XmlElement* child = element->GetChild(i);
            const bool s = IsSection(child);
            // A child of the other kind lies before the target only if it is a value and a section
            // is wanted.
            if (s != sections) return !s;
            return std::strcmp(child->GetAttributeValue("id"), id) < 0;
        });
        if (at == end) return children;
        const XmlElement* child = element->GetChild(*at);
        // lower_bound gives the first child not ordered before the target, which may have another
        // id or be of the other kind, so both are checked. The child count stands for "not found",
        // as valid positions are below it.
        return IsSection(child) == sections && std::strcmp(child->GetAttributeValue("id"), name) == 0 ? *at : children;
    };
    const u32 section = first(true);
    // The lower position is the earlier child in the document. With 20 children, a section at 5
    // and no matching value, min(5, 20) picks 5.
    const u32 found = sectionsOnly ? section : std::min(section, first(false));
    return found < children ? element->GetChild(found) : nullptr;
}

XmlElement* XmlSerializerToObject::FindElement(const char* name) {
    StackEntry& current = elements.back();
    XmlElement* element = current.element;
    const u32 children = element->GetNumChildren();
    if (children == 0) return nullptr;
    // The name is not compared here, so the calls must come in the order of the stored elements.
    // Each call uses up one child, and past the last one the result is null.
    if (current.inContainer) {
        // Elements of a container are handed out in document order.
        return current.containerIndex < children ? element->GetChild(current.containerIndex++) : nullptr;
    }
    return FindChild(current, name, false);
}

// Only ever sets the flag, so an unchanged member read later does not hide an earlier change.
bool XmlSerializerToObject::Changed(bool changed) {
    if (changed) elements.back().changed = true;
    return changed;
}

template <class T, class Read>
bool XmlSerializerToObject::UpdateValue(const char* name, T* data, Read read) {
    // The old value is copied first because read overwrites the member in place.
    const T old = *data;
    XmlElement* element = FindElement(name);
    if (element != nullptr) read(element, *data);
    SendUpdateNotification(name, element);
    return Changed(element != nullptr && old != *data);
}

void XmlSerializerToObject::SectionBegin(const char* name) {
    sectionPath.Push(name);
    StackEntry& current = elements.back();
    XmlElement* element = current.element;
    XmlElement* section = nullptr;
    const u32 children = element->GetNumChildren();
    if (children > 0 && current.inContainer) {
        // A section opened directly in a container takes the next child whatever its id. Its own
        // entry starts outside container mode, so the members inside it are found by id again.
        if (current.containerIndex < children) section = element->GetChild(current.containerIndex++);
    } else {
        section = FindChild(current, name, true);
    }
    // Recorded for missing sections too, so that SectionEnd knows whether there is an entry to
    // pop.
    sectionFound.push_back(section != nullptr);
    // push_back may move the entries, so the reference current must not be used after this line.
    if (section != nullptr) elements.push_back({section, false, false, 0, 0});
}

bool XmlSerializerToObject::SectionEnd() {
    if (sectionFound.empty()) return false;  // unmatched: the root stays
    sectionPath.Pop();
    const bool found = sectionFound.back();
    sectionFound.pop_back();
    // Must be read before the pop, which removes the entry holding the flag.
    const bool changed = elements.back().changed;
    if (found) {
        FreeIndex(elements.back());
        elements.pop_back();
    }
    if (changed) elements.back().changed = true;
    return changed;
}

// A container is read inside its own section: when that section is missing
// the container is empty (the enclosing section's children are not its
// elements), and the enclosing entry is left as it was.
bool XmlSerializerToObject::InMissingSection() const { return !sectionFound.empty() && !sectionFound.back(); }

// The caller's count is ignored; the document decides how many elements there are. Starting again
// at index 0 lets the same children be read a second time.
unsigned int XmlSerializerToObject::ContainerBegin(unsigned int) {
    if (InMissingSection()) return 0;
    StackEntry& current = elements.back();
    current.inContainer = true;
    current.containerIndex = 0;
    current.containerCount = current.element->GetNumChildren();
    return current.containerCount;
}

void XmlSerializerToObject::ContainerEnd() {
    // Uses the same test as ContainerBegin, so it has to run before the container's section is
    // closed. Otherwise the flag of a different entry would be cleared.
    if (!InMissingSection()) elements.back().inContainer = false;
}

// Replaces the caller's buffer, so data must be null or come from new[]. The caller owns the new
// buffer afterwards.
bool XmlSerializerToObject::Update(const char* name, char*& data, unsigned long* length) {
    XmlElement* element = FindElement(name);
    bool changed = false;
    if (element != nullptr) {
        char* decoded = nullptr;
        unsigned int size = 0;
        Base64::Decode(decoded, size, String(Attribute(element, "val")));
        // Without a length pointer the old size counts as 0, so any non-empty decoded data is
        // reported as a change.
        const unsigned long oldLength = length != nullptr ? *length : 0;
        // The sizes are compared first, so memcmp runs only on equal lengths and does not read
        // past the old buffer. The comparison also has to come before the delete.
        changed = data == nullptr || oldLength != size || (size > 0 && std::memcmp(data, decoded, size) != 0);
        delete[] data;
        data = decoded;
        if (length != nullptr) *length = size;
    }
    SendUpdateNotification(name, element);
    return Changed(changed);
}

bool XmlSerializerToObject::Update(const char* name, bool* data) {
    // Only the number 1 means true: "2" and "true" both read as false.
    return UpdateValue(name, data, [](XmlElement* e, bool& v) { v = ToInteger(Attribute(e, "val")) == 1; });
}

bool XmlSerializerToObject::Update(const char* name, unsigned char* data) {
    return UpdateValue(name, data, [](XmlElement* e, unsigned char& v) { v = Integer<unsigned char>(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, signed char* data) {
    return UpdateValue(name, data, [](XmlElement* e, signed char& v) { v = Integer<signed char>(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, unsigned short* data) {
    return UpdateValue(name, data, [](XmlElement* e, unsigned short& v) { v = Integer<unsigned short>(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, short* data) {
    return UpdateValue(name, data, [](XmlElement* e, short& v) { v = Integer<short>(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, unsigned int* data) {
    return UpdateValue(name, data, [](XmlElement* e, unsigned int& v) { v = Integer<unsigned int>(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, int* data) {
    return UpdateValue(name, data, [](XmlElement* e, int& v) { v = Integer<int>(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, float* data) {
    return UpdateValue(name, data, [](XmlElement* e, float& v) { v = Float(e, "val"); });
}

bool XmlSerializerToObject::Update(const char* name, String* data) {
    // A copy taken before the overwrite, so that Compare can tell whether the text differs.
    const String old = *data;
    XmlElement* element = FindElement(name);
    if (element != nullptr) data->CopyFrom(Attribute(element, "val"));
    SendUpdateNotification(name, element);
    return Changed(element != nullptr && old.Compare(*data) != 0);
}

bool XmlSerializerToObject::Update(const char* name, Vector2* data) {
    // The whole vector is rebuilt from the element, so a component whose attribute is absent does
    // not keep its old value.
    return UpdateValue(name, data, [](XmlElement* e, Vector2& v) { v = Vector2(Float(e, "x"), Float(e, "y")); });
}

bool XmlSerializerToObject::Update(const char* name, Vector3* data) {
    return UpdateValue(name, data, [](XmlElement* e, Vector3& v) {
        v = Vector3(Float(e, "x"), Float(e, "y"), Float(e, "z"));
    });
}

bool XmlSerializerToObject::Update(const char* name, Vector4* data) {
    return UpdateValue(name, data, [](XmlElement* e, Vector4& v) {
        v = Vector4(Float(e, "x"), Float(e, "y"), Float(e, "z"), Float(e, "w"));
    });
}

bool XmlSerializerToObject::Update(const char* name, IVector2* data) {
    return UpdateValue(name, data, [](XmlElement* e, IVector2& v) {
        v = IVector2(Integer<s32>(e, "x"), Integer<s32>(e, "y"));
    });
}

bool XmlSerializerToObject::Update(const char* name, IVector3* data) {
    return UpdateValue(name, data, [](XmlElement* e, IVector3& v) {
        v = IVector3(Integer<s32>(e, "x"), Integer<s32>(e, "y"), Integer<s32>(e, "z"));
    });
}

bool XmlSerializerToObject::Update(const char* name, IVector4* data) {
    return UpdateValue(name, data, [](XmlElement* e, IVector4& v) {
        v = IVector4(Integer<s32>(e, "x"), Integer<s32>(e, "y"), Integer<s32>(e, "z"), Integer<s32>(e, "w"));
    });
}

bool XmlSerializerToObject::Update(const char* name, Quaternion* data) {
    return UpdateValue(name, data, [](XmlElement* e, Quaternion& q) {
        // The constructor is given w first, unlike Vector4, where w comes last.
        q = Quaternion(Float(e, "w"), Float(e, "x"), Float(e, "y"), Float(e, "z"));
    });
}

bool XmlSerializerToObject::Update(const char* name, Color* data) {
    return UpdateValue(name, data, [](XmlElement* e, Color& c) {
        c = Color(Float(e, "r"), Float(e, "g"), Float(e, "b"), Float(e, "a"));
    });
}

bool XmlSerializerToObject::Update(const char* name, FRect* data) {
    const FRect old = *data;
    XmlElement* element = FindElement(name);
    if (element != nullptr)
        *data = FRect(Float(element, "x"), Float(element, "y"), Float(element, "width"), Float(element, "height"));
    SendUpdateNotification(name, element);
    // Compares bytes rather than numbers, so reading "-0" over 0.0 counts as a change although the
    // two floats compare equal.
    return Changed(element != nullptr && std::memcmp(&old, data, sizeof old) != 0);
}

bool XmlSerializerToObject::Update(const char* name, IRect* data) {
    const IRect old = *data;
    XmlElement* element = FindElement(name);
    if (element != nullptr)
        *data = IRect(Integer<s32>(element, "x"), Integer<s32>(element, "y"), Integer<s32>(element, "width"),
                      Integer<s32>(element, "height"));
    SendUpdateNotification(name, element);
    // The element test comes first, so a missing element is reported as unchanged without
    // comparing the bytes.
    return Changed(element != nullptr && std::memcmp(&old, data, sizeof old) != 0);
}
