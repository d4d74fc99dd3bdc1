/*
 * Turns an XML model description into the big-endian bytes of a model image, then has the importer
 * check them. GimgWriter::Build parses the text and runs a Builder, which goes through the element
 * tree, validates what it reads and appends records to one shared Writer, so the order of the
 * calls is the layout of the image. Materials are written first because batches refer to them by
 * index. A mistake in the description throws description_error from whatever depth it is found,
 * and Build turns that into the returned reason.
 */
#include "tools/gimgbuild/GimgWriter.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

#include "base/xml/XmlDocument.h"
#include "engine/models/GimgImporter.h"

namespace {

// A type of its own, so that the catch in GimgWriter::Build takes only mistakes in the
// description; other exceptions, such as a failed allocation, pass through to the caller.
struct description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& why) { throw description_error(why); }

// Names an element for a message, as in: mesh 'body'. The test of the first character relies on a
// missing attribute reading as an empty string, not null; Text and Numbers rely on it too.
std::string Where(const XmlElement& e) {
    const char* name = e.GetAttributeValue("name");
    return std::string(e.GetName()) + (*name ? std::string(" '") + name + "'" : std::string());
}

// Keeps document order, which fixes the order of records in the image and the material indices.
// The pointers belong to the XML tree and last no longer than it does.
std::vector<const XmlElement*> Children(const XmlElement& e, const char* name) {
    std::vector<const XmlElement*> list;
    for (u32 i = 0; i < e.GetNumChildren(); ++i) {
        const XmlElement* c = e.GetChild(i);
        if (std::strcmp(c->GetName(), name) == 0) list.push_back(c);
    }
    return list;
}

// Refuses child elements the description does not know (a typo drops nothing silently).
void OnlyChildren(const XmlElement& e, std::initializer_list<const char*> names) {
    for (u32 i = 0; i < e.GetNumChildren(); ++i) {
        const char* n = e.GetChild(i)->GetName();
        if (!*n) continue;  // text
        bool known = false;
        for (const char* k : names) known = known || std::strcmp(n, k) == 0;
        if (!known) Fail(Where(e) + ": unknown element '" + n + "'");
    }
}

// Required means present, not filled in: name="" passes and gives an empty string.
std::string Text(const XmlElement& e, const char* name, bool required = true) {
    if (required && !e.HasAttribute(name)) Fail(Where(e) + " needs '" + name + "'");
    return e.GetAttributeValue(name);
}

// A missing or blank attribute gives an empty list, so callers that need a certain count must
// check the size themselves.
std::vector<double> Numbers(const XmlElement& e, const char* name) {
    std::vector<double> values;
    const char* p = e.GetAttributeValue(name);
    while (true) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (!*p) break;
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would refuse a good number. The test below also refuses "inf" and "nan", which strtod
        // accepts as numbers.
        errno = 0;
        const double v = std::strtod(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(v)) Fail(Where(e) + " '" + name + "': not a number list");
        values.push_back(v);
        p = end;
    }
    return values;
}

// The fallback stands in only for an absent attribute; one that is present but blank holds no
// number and fails.
double Number(const XmlElement& e, const char* name, double fallback) {
    if (!e.HasAttribute(name)) return fallback;
    const std::vector<double> v = Numbers(e, name);
    if (v.size() != 1) Fail(Where(e) + " '" + name + "': expected one number");
    return v[0];
}

// Goes through double, which holds whole numbers of 32 bits exactly, so bounds up to 0xFFFFFFFF
// compare without rounding. "4.0" is accepted as 4, "4.5" is refused. The fallback passes the same
// range check, so one outside lo to hi makes the attribute required in effect.
s64 Integer(const XmlElement& e, const char* name, s64 fallback, s64 lo, s64 hi) {
    const double v = Number(e, name, double(fallback));
    if (v != std::floor(v) || v < double(lo) || v > double(hi)) {
        Fail(Where(e) + " '" + name + "': expected a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi));
    }
    return s64(v);
}

struct Box {
    float v[6];
};

// False, with the box untouched, when neither attribute is there. Giving just one of them fails,
// since the other then reads as an empty list.
bool OptionalBox(const XmlElement& e, Box* box) {
    if (!e.HasAttribute("min") && !e.HasAttribute("max")) return false;
    const std::vector<double> lo = Numbers(e, "min"), hi = Numbers(e, "max");
    if (lo.size() != 3 || hi.size() != 3) Fail(Where(e) + ": 'min' and 'max' need three numbers each");
    for (int i = 0; i < 3; ++i) {
        box->v[i] = float(lo[size_t(i)]);
        box->v[3 + i] = float(hi[size_t(i)]);
    }
    return true;
}

// An inside-out box, minimum above maximum, so the first point given to Grow replaces both ends.
// If no point follows, it stays inside out and is written that way.
Box EmptyBox() {
    const float m = std::numeric_limits<float>::max();
    return Box{{m, m, m, -m, -m, -m}};
}

// Widens the box by one point of n components. Missing ones count as 0 and those past the third
// are ignored: the two-component point (5, -2) is taken as (5, -2, 0).
void Grow(Box& b, const double* p, u32 n) {
    for (u32 i = 0; i < 3; ++i) {
        const float c = i < n ? float(p[i]) : 0.0f;
        b.v[i] = std::min(b.v[i], c);
        b.v[3 + i] = std::max(b.v[3 + i], c);
    }
}

// Appends to a byte buffer with the high byte first, by shifting, so the result does not depend on
// the host's byte order.
struct Writer {
    std::vector<u8> b;
    void U8(u32 v) { b.push_back(u8(v)); }
    void U32(u32 v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(u8(v >> s));
    }
    void F32(float f) { U32(std::bit_cast<u32>(f)); }
    // The length counts the closing zero: "ab" becomes 00 00 00 03 61 62 00.
    void Str(const std::string& s) {
        U32(u32(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    void Box(const ::Box& box) {
        for (float f : box.v) F32(f);
    }
    // Pad count and zero pad bytes: what follows starts at a multiple of 32.
    void Pad() {
        // The count byte itself takes up a place, hence the + 1. At size 70 the count is 25, and
        // 70 + 1 + 25 = 96; at size 95 it is 0, as the count byte alone reaches 96.
        const u32 p = u32((32 - (b.size() + 1) % 32) % 32);
        U8(p);
        b.insert(b.end(), p, 0);
    }
};

// Component bytes of the description's types.
constexpr u32 kTypeSize[] = {4, 1, 1, 2, 2, 4, 4};

// Writes one component. Integer types hold v x 2^fraction, rounded: type 4 with fraction 8 turns
// 1.5 into 384, bytes 01 80, and -1.5 into -384, bytes FE 80. The range is checked after scaling,
// so a larger fraction leaves less room for v.
void WriteValue(Writer& w, const XmlElement& e, u32 type, u32 fraction, double v) {
    if (type == 0) {
        w.F32(float(v));
        return;
    }
    const double scaled = std::nearbyint(std::ldexp(v, int(fraction)));
    // Both tables are indexed by type, in the order of kTypeSize. Entry 0 is never read, because
    // floats have returned above.
    static const double lo[] = {0, 0, -128, 0, -32768, 0, -2147483648.0};
    static const double hi[] = {0, 255, 127, 65535, 32767, 4294967295.0, 2147483647.0};
    if (scaled < lo[type] || scaled > hi[type]) Fail(Where(e) + ": a value does not fit its type");
    // The step through s64 keeps negative values defined; the cut to u32 then leaves their two's
    // complement bits.
    const u32 bits = u32(s64(scaled));
    const u32 size = kTypeSize[type];
    for (int s = int(size) * 8 - 8; s >= 0; s -= 8) w.U8(bits >> s);
}

// One attribute of a mesh as read. The values lie flat, element after element, so element i starts
// at values[i * count], and elements is values.size() / count.
struct Attribute {
    s32 usage;
    u32 type, count, index, fraction;
    std::vector<double> values;
    u32 elements;
};

// The processor's attribute for a drawn usage; refuses what it cannot index.
u32 Slot(const XmlElement& e, const Attribute& a) {
    // Usage 11 takes slots 11 and 12, and usage 13 takes 13 to 20, so adding the index below
    // cannot run into another usage's slot.
    const bool ok = (a.usage == 9 && a.index == 0) || (a.usage == 10 && a.index == 0) ||
                    (a.usage == 11 && a.index <= 1) || (a.usage == 13 && a.index <= 7) ||
                    (a.usage == 25 && a.index == 0);
    if (!ok) Fail(Where(e) + ": usage " + std::to_string(a.usage) + " index " + std::to_string(a.index) +
                  " is not drawable");
    // Normals and combined normals share the processor's normal slot.
    return a.usage == 25 ? 10u : u32(a.usage) + a.index;
}

class Builder {
public:
    // Materials must be written before models: Batch looks up the names that Material enters in
    // materialIndex. The buffer is moved out at the end, so a Builder serves for one call.
    std::vector<u8> Build(const XmlElement& root) {
        if (std::strcmp(root.GetName(), "gimg") != 0) Fail("the root element must be 'gimg'");
        OnlyChildren(root, {"material", "model", "option"});
        w.U32(GimgImporter::kMagic);
        const auto materials = Children(root, "material");
        w.U32(u32(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i) Material(*materials[i], u32(i));
        const auto models = Children(root, "model");
        w.U32(u32(models.size()));
        for (const XmlElement* m : models) Model(*m);
        const auto options = Children(root, "option");
        w.U32(u32(options.size()));
        for (const XmlElement* o : options) Option(*o);
        return std::move(w.b);
    }

private:
    void Material(const XmlElement& e, u32 index) {
        OnlyChildren(e, {"texture"});
        const std::string name = Text(e, "name");
        materialIndex.emplace(name, index);  // the first of a name wins
        w.Str(name);
        w.Str(Text(e, "shader"));
        w.Str(Text(e, "third", false));
        const auto textures = Children(e, "texture");
        w.U32(u32(textures.size()));
        for (const XmlElement* t : textures) {
            w.Str(Text(*t, "channel"));
            w.Str(Text(*t, "path"));
        }
    }

    void Model(const XmlElement& e) {
        OnlyChildren(e, {"mesh"});
        w.Str(Text(e, "name"));
        const auto meshes = Children(e, "mesh");
        w.U32(u32(meshes.size()));
        for (const XmlElement* m : meshes) Mesh(*m);
    }

    void Mesh(const XmlElement& e) {
        OnlyChildren(e, {"attribute", "batch"});
        const u32 flags = u32(Integer(e, "flags", 0, 0, 255));
        const bool noVertexData = flags & 1;
        std::vector<Attribute> attributes;
        std::map<u32, bool> slots;
        const Attribute* position = nullptr;
        for (const XmlElement* a : Children(e, "attribute")) {
            Attribute at;
            // Called only for the check that the attribute is there. Without it a missing type
            // would quietly fall back to 0, which is float.
            for (const char* required : {"usage", "type", "count"}) Text(*a, required);
            at.usage = s32(Integer(*a, "usage", 0, -3, 0x7FFFFFFF));
            at.type = u32(Integer(*a, "type", 0, 0, 6));
            at.count = u32(Integer(*a, "count", 0, 1, 255));
            at.index = u32(Integer(*a, "index", 0, 0, 255));
            at.fraction = u32(Integer(*a, "fraction", 0, 0, 31));
            at.values = Numbers(*a, "values");
            if (noVertexData && !at.values.empty()) Fail(Where(e) + ": a mesh with flags bit 0 has no values");
            // With count 3, nine values make three elements and ten are refused.
            if (at.values.size() % at.count) Fail(Where(*a) + ": values are not a whole number of elements");
            at.elements = u32(at.values.size() / at.count);
            // The map serves as a set, and its size is later the number of indices per vertex. A
            // usage 10 and a usage 25 both map to slot 10, so the second one fails. Negative
            // usages take no slot: they are written but not drawn.
            if (at.usage >= 0 && !slots.emplace(Slot(*a, at), true).second) {
                Fail(Where(e) + ": two attributes use one of the processor's attribute slots");
            }
            attributes.push_back(std::move(at));
        }
        // Looked up only once the vector is complete, since a push_back may move the elements and
        // leave an earlier pointer dangling.
        for (const Attribute& at : attributes) {
            if (at.usage == 9 && at.index == 0) position = &at;
        }
        Box box = EmptyBox();
        // A box given in the description wins, even if it does not enclose the positions.
        if (!OptionalBox(e, &box) && position) {
            for (u32 i = 0; i < position->elements; ++i) Grow(box, &position->values[size_t(i) * position->count], position->count);
        }
        const u32 vertices = u32(Integer(e, "vertices", attributes.empty() ? 0 : attributes[0].elements, 0, 0xFFFFFFFF));
        w.U8(flags);
        w.Str(Text(e, "name"));
        w.Box(box);
        w.U32(vertices);
        w.U32(u32(attributes.size()));
        for (const Attribute& at : attributes) {
            w.U32(u32(at.usage));
            w.U32(at.type);
            w.U32(at.count);
            w.U32(at.index);
            w.U32(at.fraction);
            // With flags bit 0 set, an attribute is just the five words above, with no element
            // count, padding or values.
            if (noVertexData) continue;
            w.U32(at.elements);
            w.Pad();
            for (double v : at.values) WriteValue(w, e, at.type, at.fraction, v);
        }
        const auto batches = Children(e, "batch");
        w.U32(u32(batches.size()));
        for (const XmlElement* b : batches) Batch(*b, attributes, position, u32(slots.size()));
    }

    void Batch(const XmlElement& e, const std::vector<Attribute>& attributes, const Attribute* position,
               u32 drawn) {
        const std::string material = Text(e, "material");
        const auto found = materialIndex.find(material);
        if (found == materialIndex.end()) Fail(Where(e) + ": no material '" + material + "'");
        std::vector<u32> indices;
        for (double v : Numbers(e, "triangles")) {
            // Indices are stored in 16 bits in the display list, so a larger one would lose its
            // high bits.
            if (v != std::floor(v) || v < 0 || v > 65535) Fail(Where(e) + ": a vertex index is not from 0 to 65535");
            indices.push_back(u32(v));
        }
        if (indices.size() % 3) Fail(Where(e) + ": triangles need three indices each");
        // The list's vertex count is also 16 bits; 65535 is exactly 21845 x 3.
        if (indices.size() > 65535) Fail(Where(e) + ": more than 21845 triangles");
        // One index addresses all the drawn attributes, so it must lie inside each of them. This
        // has to come before the box below, which reads the positions by these indices unchecked.
        for (u32 i : indices) {
            for (const Attribute& at : attributes) {
                if (at.usage >= 0 && i >= at.elements) Fail(Where(e) + ": vertex " + std::to_string(i) +
                                                             " lies outside an attribute's values");
            }
        }
        Box box = EmptyBox();
        if (!OptionalBox(e, &box) && position) {
            for (u32 i : indices) Grow(box, &position->values[size_t(i) * position->count], position->count);
        }
        const std::vector<u8> list = GimgWriter::BuildList(indices, drawn);
        w.U32(found->second);
        w.Box(box);
        w.U32(0);
        for (int k = 0; k < 5; ++k) w.U32(0);
        w.U32(u32(list.size()));
        w.Pad();
        w.b.insert(w.b.end(), list.begin(), list.end());
    }

    void Option(const XmlElement& e) {
        const u32 type = u32(Integer(e, "type", 0, 0, 0xFFFFFFFF));
        w.U32(type);
        const std::vector<double> value = Numbers(e, "value");
        // Type 0 is also the default, so an option with neither type nor value is refused below.
        if (type != 0) {
            if (!value.empty()) Fail(Where(e) + ": only type 0 carries a value");
            return;
        }
        if (value.size() != 3) Fail(Where(e) + ": type 0 needs a value of three numbers");
        for (double v : value) w.F32(float(v));
    }

    Writer w;
    std::map<std::string, u32> materialIndex;
};

}  // namespace

// The caller must keep the index count and each index within 65535, as Batch does; higher bits are
// cut off. One triangle with two attributes uses 3 + 2 x 3 x 2 = 15 bytes and is padded to 32. No
// indices give an empty list, not a padded header.
std::vector<u8> GimgWriter::BuildList(const std::vector<u32>& indices, u32 attributes) {
    const size_t used = 3 + size_t(2) * indices.size() * attributes;
    std::vector<u8> list((used + 31) & ~size_t(31), 0);
    if (indices.empty()) return {};
    size_t n = 0;
    list[n++] = 0x90;  // triangles, vertex format 0
    list[n++] = u8(indices.size() >> 8);
    list[n++] = u8(indices.size());
    for (u32 i : indices) {
        for (u32 a = 0; a < attributes; ++a) {
            list[n++] = u8(i >> 8);
            list[n++] = u8(i);
        }
    }
    return list;
}

// A mistake in the description leaves *out as it was, but when the importer refuses the result,
// *out already holds the refused bytes. Callers should use it only on true.
bool GimgWriter::Build(const std::string& xml, std::vector<u8>* out, std::string* error) {
    char* copy = new char[xml.size() + 1];
    std::memcpy(copy, xml.c_str(), xml.size() + 1);
    XmlDocument document(copy);
    if (document.HasParseError()) {
        *error = "the description is not well-formed XML";
        return false;
    }
    try {
        *out = Builder().Build(*document.GetRootElement());
    } catch (const description_error& e) {
        *error = e.what();
        return false;
    }
    String why;
    if (!GimgImporter::Check(out->data(), u32(out->size()), &why)) {
        *error = std::string("the importer refuses the result: ") + why.c_str();
        return false;
    }
    return true;
}
