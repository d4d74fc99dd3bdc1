#include "engine/models/GimgImporter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files/MemoryInputStream.h"
#include "base/memory/ScratchArena.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgOption.h"
#include "platform/gx/GXEnum.h"
#include "platform/os/OSCache.h"

namespace {

// Bounded big-endian cursor of the checking walk.
struct Cursor {
    const unsigned char* data;
    u64 size;
    u64 pos = 0;
    const char* error = nullptr;

    bool Fail(const char* why) {
        if (!error) error = why;
        return false;
    }
    bool Need(u64 n) { return n <= size - pos ? true : Fail("the image ends inside a record"); }
    bool U8(u32& v) {
        if (!Need(1)) return false;
        v = data[pos++];
        return true;
    }
    bool U32(u32& v) {
        if (!Need(4)) return false;
        v = u32(data[pos]) << 24 | u32(data[pos + 1]) << 16 | u32(data[pos + 2]) << 8 | data[pos + 3];
        pos += 4;
        return true;
    }
    bool Skip(u64 n) {
        if (!Need(n)) return false;
        pos += n;
        return true;
    }
    bool F32(f32& v) {
        u32 bits;
        if (!U32(bits)) return false;
        v = std::bit_cast<f32>(bits);
        return true;
    }
    bool Box(f32 (&box)[6]) {
        for (f32& v : box) {
            if (!F32(v)) return false;
        }
        return true;
    }
    bool Str(const char** text = nullptr) {
        u32 n;
        if (!U32(n) || !Need(n)) return false;
        for (u32 i = 0; i < n; ++i) {
            if (data[pos + i] == 0) {
                if (text) *text = reinterpret_cast<const char*>(data + pos);
                pos += n;
                return true;
            }
        }
        return Fail("a string has no NUL within its byte count");
    }
};

// What the graphics stand-in reads per vertex of a display list when a
// mesh's buffer is bound with 16-bit indices (see VertexBufferImpl::Bind).
struct ListAttr {
    bool present = false;
    bool bound = false;  // an array is set for it
    u32 elements = 0;
    u64 offset = 0;    // of the array in the image
    u32 stride = 0;
    u32 readSize = 0;  // bytes the processor reads at one index
};

u32 CompSize(u32 type) { return type <= GX_S8 ? 1 : type <= GX_S16 ? 2 : type == GX_F32 ? 4 : 0; }

u32 ReadSize(u32 attr, u32 cnt, u32 type) {
    if (attr == GX_VA_POS) return CompSize(type) * (cnt == GX_POS_XY ? 2 : 3);
    if (attr == GX_VA_NRM || attr == GX_VA_NBT) {
        return CompSize(type) * ((attr == GX_VA_NBT || cnt != GX_NRM_XYZ) ? 9 : 3);
    }
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        return (type == GX_RGB565 || type == GX_RGBA4) ? 2 : (type == GX_RGB8 || type == GX_RGBA6) ? 3 : 4;
    }
    if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) return CompSize(type) * (cnt == GX_TEX_S ? 1 : 2);
    return 0;
}

constexpr u32 kOrder[] = {GX_VA_PNMTXIDX, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX,
                          GX_VA_TEX3MTXIDX, GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX,
                          GX_VA_TEX7MTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1,
                          GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5,
                          GX_VA_TEX6, GX_VA_TEX7};

// Strides are 8-bit, so a vertex has at most 255 bytes; a description of
// more attributes than that is refused before anything is sized by it.
constexpr u32 kMaxAttributes = VertexBuffer::kMaxStride;

bool IsPrimitive(u8 op) { return (op & 7) == 0 && op >= GX_QUADS && op <= GX_POINTS; }

// Decodes a list as the stand-in does. Every index names an element of its
// array. What the processor reads there may be wider than an element (a
// combined normal of three components reads nine, from this element and
// the next two); it must stay inside the image.
bool CheckList(Cursor& c, const unsigned char* list, u32 size, const ListAttr (&attrs)[GX_VA_MAX_ATTR]) {
    u32 pos = 0;
    while (pos < size) {
        const u8 op = list[pos++];
        if (op == 0x00) continue;
        if (!IsPrimitive(op)) return c.Fail("a display list holds a command other than a draw in format 0");
        if (size - pos < 2) return c.Fail("a display list ends inside a draw command");
        const u32 count = u32(list[pos]) << 8 | list[pos + 1];
        pos += 2;
        if (!attrs[GX_VA_POS].present) return c.Fail("a display list draws without a position attribute");
        for (u32 v = 0; v < count; ++v) {
            for (u32 a : kOrder) {
                const u32 attr = (a == GX_VA_NRM && attrs[GX_VA_NBT].present) ? u32(GX_VA_NBT) : a;
                const ListAttr& la = attrs[attr];
                if (!la.present) continue;
                if (attr <= GX_VA_TEX7MTXIDX) {
                    if (pos >= size) return c.Fail("a display list draw command runs past the end of the list");
                    ++pos;
                    continue;
                }
                if (size - pos < 2) return c.Fail("a display list draw command runs past the end of the list");
                if (!la.bound) return c.Fail("a display list indexes an attribute without an array");
                const u32 index = u32(list[pos]) << 8 | list[pos + 1];
                pos += 2;
                if (index >= la.elements) return c.Fail("a display list index lies outside its attribute array");
                if (la.offset + u64(index) * la.stride + la.readSize > c.size) {
                    return c.Fail("a display list index makes the processor read past the image");
                }
            }
        }
    }
    return true;
}

bool CheckMesh(Cursor& c, u32 materialCount, GimgImporter::Visitor* visitor) {
    u32 flags, vertexCount, attributeCount;
    const char* name = nullptr;
    f32 box[6];
    if (!c.U8(flags) || !c.Str(&name) || !c.Box(box) || !c.U32(vertexCount) || !c.U32(attributeCount)) return false;
    // A vertex holds at most as many attributes as it may have bytes.
    if (attributeCount > kMaxAttributes) return c.Fail("a mesh has more attributes than a vertex may hold");
    if (visitor) visitor->Mesh(name, flags, vertexCount, box);
    const bool noVertexData = flags & 1;
    ListAttr attrs[GX_VA_MAX_ATTR];
    // Every attribute's array, in the order of the buffer's description.
    struct Array {
        u32 elements;
        u64 offset;
        u32 stride;
    };
    std::vector<Array> arrays;
    VertexDescription description;
    u32 lastNormal = GX_VA_NULL;
    for (u32 i = 0; i < attributeCount; ++i) {
        u32 d[5];
        for (u32& v : d) {
            if (!c.U32(v)) return false;
        }
        const AttributeDescription desc(AttributeDescription::Usage(s32(d[0])), AttributeDescription::Type(s32(d[1])),
                                        d[2], d[3], d[4]);
        if (noVertexData) {
            if (visitor) visitor->Attribute(d, false, 0, 0);
            continue;
        }
        u32 elements, pad;
        if (!c.U32(elements) || !c.U8(pad) || !c.Skip(pad)) return false;
        const u32 offset = u32(c.pos);
        const u64 width = u64(desc.GetTypeSize()) * desc.count;
        if (!c.Skip(u64(elements) * width)) return false;
        // A wider attribute leaves the buffer without storage, which draws cannot take.
        if (width > VertexBuffer::kMaxStride) return c.Fail("an attribute is wider than a vertex may be");
        if (visitor) visitor->Attribute(d, true, elements, offset);
        arrays.push_back({elements, offset, u32(width)});
        description.Add(desc);
        if (desc.usage < 0) continue;
        // The same sum the declaration programs.
        const u32 attr = u32(desc.usage) + desc.usageIndex;
        // The stand-in refuses these attributes; they are never drawn.
        if (attr >= GX_VA_MAX_ATTR || (attr > GX_VA_TEX7 && attr != GX_VA_NBT)) continue;
        // The format programmed last for an attribute is the one read.
        VertexDescription one;
        one.Add(desc);
        const VertexDeclaration decl(one);
        ListAttr& la = attrs[attr];
        la.present = true;
        la.readSize = ReadSize(attr, decl.GetAttribute(0).componentCount, decl.GetAttribute(0).componentType);
        if (attr == GX_VA_NRM || attr == GX_VA_NBT) lastNormal = attr;
    }
    // Normals and combined normals share one slot: the one programmed last holds it.
    if (lastNormal == GX_VA_NRM) attrs[GX_VA_NBT].present = false;
    if (lastNormal == GX_VA_NBT) attrs[GX_VA_NRM].present = false;
    // The array read is the one binding the buffer sets for the slot, which
    // need not be that of the attribute whose format is read.
    if (!noVertexData) {
        const VertexDeclaration decl(description);
        for (unsigned i = 0; i < decl.GetAttributeCount(); ++i) {
            const VertexDeclaration::Attribute& a = decl.GetAttribute(i);
            if (!a.bindsArray) continue;
            const u32 read = VertexDeclaration::GetSlot(a.array) == GX_VA_NRM ? lastNormal : a.array;
            if (read >= GX_VA_MAX_ATTR || !attrs[read].present) continue;
            ListAttr& la = attrs[read];
            la.bound = true;
            la.elements = arrays[i].elements;
            la.offset = arrays[i].offset;
            la.stride = arrays[i].stride;
        }
    }
    u32 batchCount;
    if (!c.U32(batchCount)) return false;
    for (u32 b = 0; b < batchCount; ++b) {
        u32 material, listSize, pad;
        f32 batchBox[6];
        if (!c.U32(material)) return false;
        if (material >= materialCount) return c.Fail("a batch names a material that does not exist");
        if (!c.Box(batchBox) || !c.Skip(4 + 20) || !c.U32(listSize) || !c.U8(pad) || !c.Skip(pad) || !c.Need(listSize)) {
            return false;
        }
        const unsigned char* list = c.data + c.pos;
        const u32 offset = u32(c.pos);
        c.pos += listSize;
        // Lists of meshes without vertex data are never executed.
        if (!noVertexData && !CheckList(c, list, listSize, attrs)) return false;
        if (visitor) visitor->Batch(material, batchBox, listSize, offset);
    }
    return true;
}

// What the material records' descriptions take of the default heap while an
// import runs: an entry about 192 bytes beside its texts (an empty pair of 10
// bytes in the file takes that much), a record a few entries' worth.
class GimgDescriptionBytes : public GimgImporter::Visitor {
public:
    static constexpr u64 kEntryBytes = 192;
    static constexpr u64 kRecordBytes = 4 * kEntryBytes;
    u64 bytes = 0;

    void Material(const char* name, const char* shader, const char* third) override {
        bytes += kRecordBytes + 2 * (std::strlen(name) + std::strlen(shader)) + std::strlen(third);
    }
    void Texture(const char* channel, const char* path) override {
        bytes += kEntryBytes + std::strlen(channel) + std::strlen(path);
    }
    void Model(const char*) override {}
    void Mesh(const char*, u32, u32, const f32 (&)[6]) override {}
    void Attribute(const u32 (&)[5], bool, u32, u32) override {}
    void Batch(u32, const f32 (&)[6], u32, u32) override {}
    void Option(u32, const f32*) override {}
};

}  // namespace

bool GimgImporter::Check(const unsigned char* data, unsigned size, String* message, Visitor* visitor) {
    Cursor c{data, data ? size : 0u};
    u32 magic = 0;
    if (size > unsigned(INT_MAX)) c.Fail("the image is too large");
    bool ok = !c.error && c.U32(magic);
    if (ok && magic != kMagic) {
        if (message) {
            char text[96];
            std::snprintf(text, sizeof text, "Data is no valid model image. Magic number is wrong (0x%X != 0x%X)",
                          magic, kMagic);
            *message = text;
        }
        return false;
    }
    u32 materialCount = 0, modelCount = 0, optionCount = 0;
    if (ok) ok = c.U32(materialCount);
    for (u32 m = 0; ok && m < materialCount; ++m) {
        u32 textures = 0;
        const char *name = nullptr, *shader = nullptr, *third = nullptr;
        ok = c.Str(&name) && c.Str(&shader) && c.Str(&third) && c.U32(textures);
        if (ok && visitor) visitor->Material(name, shader, third);
        for (u32 t = 0; ok && t < textures; ++t) {
            const char *channel = nullptr, *path = nullptr;
            ok = c.Str(&channel) && c.Str(&path);
            if (ok && visitor) visitor->Texture(channel, path);
        }
    }
    if (ok) ok = c.U32(modelCount);
    for (u32 m = 0; ok && m < modelCount; ++m) {
        u32 meshes = 0;
        const char* name = nullptr;
        ok = c.Str(&name) && c.U32(meshes);
        if (ok && visitor) visitor->Model(name);
        for (u32 i = 0; ok && i < meshes; ++i) ok = CheckMesh(c, materialCount, visitor);
    }
    if (ok) ok = c.U32(optionCount);
    for (u32 o = 0; ok && o < optionCount; ++o) {
        u32 type = 0;
        f32 value[3];
        ok = c.U32(type) && (type != 0 || (c.F32(value[0]) && c.F32(value[1]) && c.F32(value[2])));
        if (ok && visitor) visitor->Option(type, type == 0 ? value : nullptr);
    }
    if (ok && visitor) visitor->End(u32(c.pos));
    if (!ok && message) {
        char text[160];
        std::snprintf(text, sizeof text, "Model image is damaged at byte %llu: %s", (unsigned long long)c.pos,
                      c.error ? c.error : "bad record");
        *message = text;
    }
    return ok;
}

bool GimgImporter::Import(unsigned char* data, unsigned size, std::vector<GimgModel*>& models,
                          std::vector<GimgOption*>& options) {
    std::lock_guard<std::mutex> guard(lock);
    GimgDescriptionBytes descriptions;
    if (!Check(data, size, &lastError, &descriptions)) {
        std::fprintf(stderr, "%s\n", lastError.c_str());
        return false;
    }
    // The descriptions are made the ordinary way, about twenty times the
    // bytes of their records: an image whose descriptions the default heap
    // cannot spare beside its reserve is refused before they are made.
    if (!ScratchArena::DefaultHeapHasRoom(descriptions.bytes)) {
        lastError = String::Create("Model image's material records need %llu bytes, more than the heap can spare",
                                   (unsigned long long)descriptions.bytes);
        std::fprintf(stderr, "%s\n", lastError.c_str());
        return false;
    }
    lastError = String();
    image = data;
    MemoryInputStream stream(data, int(size), false);
    stream.byteOrder = InputStream::BYTE_ORDER_BIG;
    stream.ReadU32();  // magic
    const u32 materialCount = stream.ReadU32();
    materials.reserve(materialCount);
    for (u32 i = 0; i < materialCount; ++i) {
        materials.emplace_back();
        ParseMaterial(&stream, &materials.back());
    }
    const u32 modelCount = stream.ReadU32();
    models.reserve(models.size() + modelCount);
    for (u32 i = 0; i < modelCount; ++i) {
        GimgModel* model = new GimgModel();
        models.push_back(model);
        model->SetName(ReadString(&stream));
        const u32 meshCount = stream.ReadU32();
        model->meshes.reserve(meshCount);
        for (u32 j = 0; j < meshCount; ++j) {
            GimgMesh* mesh = new GimgMesh();
            model->meshes.push_back(mesh);
            ParseMesh(&stream, model, mesh);
        }
        model->UpdateAABB();
    }
    const u32 optionCount = stream.ReadU32();
    options.reserve(options.size() + optionCount);
    for (u32 i = 0; i < optionCount; ++i) ParseOption(&stream, options);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    ClearTempMemory();
    image = nullptr;
    return true;
}

String GimgImporter::ReadString(MemoryInputStream* stream) {
    const u32 n = stream->ReadU32();
    // Through the stream, so that a step called on its own (no checked image)
    // reads no further than the stream holds; the text ends at its first NUL
    // or after its n bytes.
    const u32 held = std::min(n, stream->Length() - std::min(stream->Tell(), stream->Length()));
    std::vector<char> bytes(size_t(held) + 1, '\0');
    stream->ReadData(bytes.data(), held);
    stream->Skip(n - held);
    return String(bytes.data());
}

void GimgImporter::ParseMaterial(MemoryInputStream* stream, MaterialDescription* md) {
    md->description.materialName = ReadString(stream);
    md->shaderName = ReadString(stream);
    md->extraName = ReadString(stream);
    const u32 textures = stream->ReadU32();
    md->description.entries.reserve(textures + 1u);
    md->description.entries.push_back({"HardwareShader", md->shaderName, Variant(md->shaderName)});
    for (u32 i = 0; i < textures; ++i) {
        String channel = ReadString(stream);
        String path = ReadString(stream);
        md->description.entries.push_back({"Texture", channel, Variant(path)});
    }
    // Every batch naming the record gets these same entries: an assembler
    // may read them once per record, not once per batch.
    md->description.serial = MaterialShaderAssembly::NewSerial();
}

void GimgImporter::ParseMesh(MemoryInputStream* stream, GimgModel* model, GimgMesh* mesh) {
    const bool noVertexData = stream->ReadU8() & 1;
    mesh->name = ReadString(stream);
    const Vector3 lo = stream->ReadVector3();
    const Vector3 hi = stream->ReadVector3();
    mesh->boundingBox = AxisAlignedBox(lo, hi);
    const u32 vertexCount = stream->ReadU32();
    ParseVertexAttributes(stream, model, mesh, vertexCount, noVertexData);
    const u32 batchCount = stream->ReadU32();
    for (u32 b = 0; b < batchCount; ++b) {
        const u32 index = stream->ReadU32();
        const Vector3 bmin = stream->ReadVector3();
        const Vector3 bmax = stream->ReadVector3();
        stream->ReadU32();
        ParseAttributeDesc(stream);
        const u32 listSize = stream->ReadU32();
        stream->Skip(stream->ReadU8());
        const u32 at = stream->Tell();
        stream->Skip(listSize);
        // The list is drawn where it lies: only in an image being imported
        // (checked, so the material and the list are there).
        if (image == nullptr || index >= materials.size()) continue;
        MaterialShaderAssembly::Description& description = materials[index].description;
        description.modelName = model->GetName();
        description.meshName = mesh->name;
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        MaterialShaderAssembly::AssembleFromDescription(description, material, shader);
        mesh->SetMaterial(material);
        u8* list = image + at;
        mesh->AddBatch(material, shader, new CommandBuffer(list, listSize, false), AxisAlignedBox(bmin, bmax));
        DCFlushRange(list, listSize);
    }
}

void GimgImporter::ParseVertexAttributes(MemoryInputStream* stream, GimgModel*, GimgMesh* mesh,
                                         unsigned vertexCount, bool noVertexData) {
    const u32 count = stream->ReadU32();
    VertexDescription description;
    std::vector<u8*> arrays;
    std::vector<u32> sizes;
    for (u32 i = 0; i < count; ++i) {
        const AttributeDescription a = ParseAttributeDesc(stream);
        if (!noVertexData) {
            const u32 elements = stream->ReadU32();
            stream->Skip(stream->ReadU8());
            const u64 bytes = u64(elements) * a.count * a.GetTypeSize();
            arrays.push_back(image ? image + stream->Tell() : nullptr);
            sizes.push_back(u32(std::min<u64>(bytes, 0xFFFFFFFFu)));
            stream->Skip(sizes.back());
        }
        description.Add(a);
    }
    // The arrays are used where they lie: only in an image being imported.
    if (noVertexData || image == nullptr) return;
    mesh->SetVertexBuffer(new VertexBuffer(description, vertexCount, VertexBufferUsage(0), arrays));
    for (size_t i = 0; i < arrays.size(); ++i) DCFlushRange(arrays[i], sizes[i]);
}

AttributeDescription GimgImporter::ParseAttributeDesc(MemoryInputStream* stream) {
    const u32 usage = stream->ReadU32();
    const u32 type = stream->ReadU32();
    const u32 count = stream->ReadU32();
    const u32 usageIndex = stream->ReadU32();
    const u32 fractionBits = stream->ReadU32();
    return AttributeDescription(AttributeDescription::Usage(s32(usage)), AttributeDescription::Type(s32(type)), count,
                                usageIndex, fractionBits);
}

void GimgImporter::ParseOption(MemoryInputStream* stream, std::vector<GimgOption*>& options) {
    const u32 type = stream->ReadU32();
    if (type != 0) return;
    GimgOption* option = new GimgOption();
    option->x = stream->ReadF32();
    option->y = stream->ReadF32();
    option->z = stream->ReadF32();
    options.push_back(option);
}

void GimgImporter::ClearTempMemory() {
    materials.clear();
    materials.shrink_to_fit();
}
