#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../device/DeviceTestSupport.h"
#include "base/files/MemoryInputStream.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/CommandBufferImpl.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/GimgImporter.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgOption.h"
#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Big-endian image writer for the tests, laid out record by record.
struct GimgTestImage {
    Bytes b;
    void U8(unsigned v) { b.push_back((unsigned char)v); }
    void U32(unsigned v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back((unsigned char)(v >> s));
    }
    void F32(float f) {
        unsigned v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Str(const std::string& s) {
        U32(unsigned(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    void Vec(float x, float y, float z) { F32(x); F32(y); F32(z); }
    void Desc(unsigned usage, unsigned type, unsigned count, unsigned index, unsigned frac) {
        U32(usage); U32(type); U32(count); U32(index); U32(frac);
    }
    // Pad count and pad bytes so that what follows starts at a multiple of 32.
    void Pad() {
        const unsigned p = unsigned((32 - (b.size() + 1) % 32) % 32);
        U8(p);
        b.insert(b.end(), p, 0xEE);
    }
};

// Three float positions and one triangle list over them.
const Bytes kList = {0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02};

// One material without textures, one model with one mesh of three positions
// and two batches naming that material, then options 7 and 0.
struct TriangleFile {
    // Attributes after the positions (and the combined normal), their arrays zero.
    struct Extra {
        unsigned usage, type, count, index, elements;
    };
    std::vector<Extra> extra;
    size_t arrayOffset = 0, list1Offset = 0, list2Offset = 0, elementsOffset = 0, listSizeOffset = 0;
    Bytes Build(const Bytes& list = kList, unsigned attrCount = 3, unsigned elements = 3, unsigned usage = 9,
                unsigned materialIndex = 0, bool withNbt = false) {
        GimgTestImage i;
        i.U32(0xAFFE0003);
        i.U32(1);
        i.Str("stone"); i.Str("LitShader"); i.Str("third"); i.U32(0);
        i.U32(1);
        i.Str("rock");
        i.U32(1);
        i.U8(0x02);  // bits other than 0 are not interpreted
        i.Str("rockmesh");
        i.Vec(-1, -2, -3); i.Vec(4, 5, 6);
        i.U32(3);
        i.U32(unsigned((withNbt ? 2 : 1) + extra.size()));
        i.Desc(usage, 0, attrCount, 0, 0);
        elementsOffset = i.b.size();
        i.U32(elements);
        i.Pad();
        arrayOffset = i.b.size();
        for (unsigned k = 0; k < elements * attrCount; ++k) i.F32(float(k));
        if (withNbt) {
            i.Desc(25, 0, 3, 0, 0);
            i.U32(3);
            i.Pad();
            for (unsigned k = 0; k < 9; ++k) i.F32(1.0f);
        }
        for (const Extra& e : extra) {
            i.Desc(e.usage, e.type, e.count, e.index, 0);
            i.U32(e.elements);
            i.Pad();
            const unsigned typeSize = e.type == 0 || e.type >= 5 ? 4 : e.type >= 3 ? 2 : 1;
            i.b.insert(i.b.end(), size_t(e.elements) * e.count * typeSize, 0);
        }
        i.U32(2);
        for (int batch = 0; batch < 2; ++batch) {
            i.U32(materialIndex);
            i.Vec(0, 0, 0); i.Vec(1, 1, 1);
            i.U32(0x12345678);
            i.Desc(1, 2, 3, 4, 5);
            listSizeOffset = i.b.size();
            i.U32(unsigned(list.size()));
            i.Pad();
            (batch == 0 ? list1Offset : list2Offset) = i.b.size();
            i.b.insert(i.b.end(), list.begin(), list.end());
        }
        i.U32(2);
        i.U32(7);
        i.U32(0); i.Vec(0.5f, -1.0f, 2.0f);
        return i.b;
    }
};

class GimgImporterTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ShaderManager::Instance()->Init();
        MaterialDescriptionRegistry::Instance()->Exit();
        MaterialShaderAssembly::Init();
        MaterialShaderAssembly::AddAssemblyCallback(&callback);
    }
    void TearDown() override {
        Free();
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        DeviceTest::TearDown();
    }
    void Free() {
        for (GimgModel* m : models) delete m;
        for (GimgOption* o : options) delete o;
        models.clear();
        options.clear();
    }
    bool Import(Bytes& image) {
        return GimgImporter::Instance()->Import(image.data(), unsigned(image.size()), models, options);
    }

    bool Record(const MaterialShaderAssembly::Description& d, ShaderMaterial*& material, Shader*&) {
        seen.push_back(d);
        material = new ColorShaderMaterial();
        return true;
    }

    MaterialShaderAssembly::Callback callback{this, &GimgImporterTest::Record};
    std::vector<MaterialShaderAssembly::Description> seen;
    std::vector<GimgModel*> models;
    std::vector<GimgOption*> options;
};

TEST_F(GimgImporterTest, SmallestImageMakesNothing) {
    Bytes image = {0xAF, 0xFE, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Import(image));
    EXPECT_TRUE(models.empty());
    EXPECT_TRUE(options.empty());
}

TEST_F(GimgImporterTest, ModelWithoutMeshesHasAnEmptyBox) {
    Bytes image = {0xAF, 0xFE, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0x61, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(image.size(), 26u);
    ASSERT_TRUE(Import(image));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_STREQ(models[0]->GetName().c_str(), "a");
    EXPECT_TRUE(models[0]->meshes.empty());
    const AxisAlignedBox empty;
    EXPECT_EQ(models[0]->boundingBox.min, empty.min);
    EXPECT_EQ(models[0]->boundingBox.max, empty.max);
}

TEST_F(GimgImporterTest, WrongMagicNamesBothValues) {
    Bytes image = {0xAF, 0xFE, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(Import(image));
    EXPECT_STREQ(GimgImporter::Instance()->GetLastError().c_str(),
                 "Data is no valid model image. Magic number is wrong (0xAFFE0004 != 0xAFFE0003)");
    EXPECT_TRUE(models.empty());
}

TEST_F(GimgImporterTest, MeshPointsIntoTheImage) {
    TriangleFile f;
    Bytes image = f.Build();
    ASSERT_TRUE(Import(image)) << GimgImporter::Instance()->GetLastError().c_str();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_STREQ(models[0]->GetName().c_str(), "rock");
    ASSERT_EQ(models[0]->meshes.size(), 1u);
    const GimgMesh* mesh = models[0]->meshes[0];
    EXPECT_STREQ(mesh->name.c_str(), "rockmesh");
    EXPECT_EQ(mesh->boundingBox.min, Vector3(-1, -2, -3));
    EXPECT_EQ(mesh->boundingBox.max, Vector3(4, 5, 6));
    EXPECT_EQ(models[0]->boundingBox.max, Vector3(4, 5, 6));
    ASSERT_NE(mesh->vertexBuffer, nullptr);
    EXPECT_EQ(mesh->vertexBuffer->GetVertexCount(), 3u);
    EXPECT_EQ(f.arrayOffset % 32, 0u);
    // The stored attribute array is used where it lies, not copied.
    EXPECT_EQ(mesh->vertexBuffer->GetCurrent()->GetData(), nullptr);
    ASSERT_EQ(mesh->batches.size(), 2u);
    EXPECT_EQ(mesh->batches[0].commandBuffer->GetImpl()->GetData(), image.data() + f.list1Offset);
    EXPECT_EQ(mesh->batches[1].commandBuffer->GetImpl()->GetData(), image.data() + f.list2Offset);
    EXPECT_EQ(mesh->batches[1].commandBuffer->GetImpl()->GetSize(), kList.size());
    EXPECT_EQ(mesh->batches[0].boundingBox.max, Vector3(1, 1, 1));
    EXPECT_EQ(mesh->material, mesh->batches[1].material);
    ASSERT_EQ(options.size(), 1u);  // type 7 makes nothing and has no payload
    EXPECT_EQ(options[0]->type, 0u);
    EXPECT_EQ(options[0]->x, 0.5f);
    EXPECT_EQ(options[0]->y, -1.0f);
    EXPECT_EQ(options[0]->z, 2.0f);
}

// The steps called on their own, outside an import: each reads its record
// through the stream, no further than the stream holds, and makes nothing
// that would point into it (before: they read through the importer's image,
// null outside an import).
TEST_F(GimgImporterTest, StepsCalledOnTheirOwnReadThroughTheStream) {
    TriangleFile f;
    Bytes image = f.Build();
    MemoryInputStream stream(image.data(), int(image.size()), false);
    stream.byteOrder = InputStream::BYTE_ORDER_BIG;
    stream.Skip(8);  // magic, material count
    GimgImporter* importer = GimgImporter::Instance();
    GimgImporter::MaterialDescription md;
    importer->ParseMaterial(&stream, &md);
    EXPECT_STREQ(md.description.materialName.c_str(), "stone");
    EXPECT_STREQ(md.shaderName.c_str(), "LitShader");
    EXPECT_STREQ(md.extraName.c_str(), "third");
    EXPECT_EQ(stream.ReadU32(), 1u);  // models
    stream.Skip(4 + 5 + 4);           // "rock", its mesh count
    GimgModel model;
    GimgMesh* mesh = new GimgMesh();
    model.meshes.push_back(mesh);
    importer->ParseMesh(&stream, &model, mesh);
    EXPECT_STREQ(mesh->name.c_str(), "rockmesh");
    EXPECT_EQ(mesh->boundingBox.max, Vector3(4, 5, 6));
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    EXPECT_TRUE(mesh->batches.empty());
    EXPECT_EQ(stream.ReadU32(), 2u);  // the options follow
    EXPECT_TRUE(seen.empty());

    // A name longer than the stream: read up to its end.
    GimgTestImage cut;
    cut.U32(1000);
    cut.b.push_back('a');
    cut.b.push_back('b');
    MemoryInputStream shortStream(cut.b.data(), int(cut.b.size()), false);
    shortStream.byteOrder = InputStream::BYTE_ORDER_BIG;
    GimgImporter::MaterialDescription partial;
    importer->ParseMaterial(&shortStream, &partial);
    EXPECT_STREQ(partial.description.materialName.c_str(), "ab");
    EXPECT_STREQ(partial.shaderName.c_str(), "");
}

// A material record's descriptions take about twenty times its bytes while
// an import runs: an image whose descriptions the default heap cannot spare
// beside its reserve is refused with a message and makes nothing (before:
// 20,000 empty pairs, 200 KB, ended the program "Out of Memory" in a heap of
// 2 MB); one of 1,000 imports.
TEST_F(GimgImporterTest, MaterialRecordsTheHeapCannotSpareRefuseTheImage) {
    // Made before the small heaps, as they outlive them: the importer, the
    // material class's shared description and the lists' room.
    {
        Bytes warm = TriangleFile().Build();
        ASSERT_TRUE(Import(warm));
        Free();
    }
    for (const unsigned pairs : {20000u, 1000u}) {
        TriangleFile f;
        Bytes triangle = f.Build();
        // The triangle file's material (no pairs) in place of one of many empty pairs.
        GimgTestImage material;
        material.Str("stone"); material.Str("LitShader"); material.Str("third"); material.U32(pairs);
        for (unsigned k = 0; k < pairs; ++k) {
            material.Str("");
            material.Str("");
        }
        const size_t start = 8, end = start + (4 + 6) + (4 + 10) + (4 + 6) + 4;
        Bytes image(triangle.begin(), triangle.begin() + start);
        image.insert(image.end(), material.b.begin(), material.b.end());
        image.insert(image.end(), triangle.begin() + end, triangle.end());
        bool installed = false, imported = false;
        size_t made = 0;
        std::string said;
        said.reserve(512);  // its room from outside the small heap
        {
            SmallDefaultHeap small(2u << 20);
            installed = small.Installed();
            if (installed) {
                imported = Import(image);
                made = models.size();
                said = GimgImporter::Instance()->GetLastError().c_str();
                Free();
                // Nothing made here may outlive the heap: a good import
                // gives back the importer's message.
                Bytes good = f.Build();
                EXPECT_TRUE(Import(good));
                Free();
                models.shrink_to_fit();
                options.shrink_to_fit();
                seen.clear();
                seen.shrink_to_fit();
            }
        }
        if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
        EXPECT_EQ(pairs < 10000, imported) << pairs;
        EXPECT_EQ(pairs < 10000 ? 1u : 0u, made) << pairs;
        if (pairs >= 10000) {
            EXPECT_NE(std::string::npos, said.find("material records need")) << said;
        }
    }
}

TEST_F(GimgImporterTest, EachBatchAsksForItsOwnPair) {
    TriangleFile f;
    Bytes image = f.Build();
    ASSERT_TRUE(Import(image));
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& d : seen) {
        EXPECT_STREQ(d.modelName.c_str(), "rock");
        EXPECT_STREQ(d.meshName.c_str(), "rockmesh");
        EXPECT_STREQ(d.materialName.c_str(), "stone");
        ASSERT_EQ(d.entries.size(), 1u);  // T = 0: only the hardware shader
        EXPECT_STREQ(d.entries[0].key.c_str(), "HardwareShader");
        EXPECT_STREQ(d.entries[0].name.c_str(), "LitShader");
        EXPECT_STREQ(d.entries[0].value.Get<String>().c_str(), "LitShader");
    }
    EXPECT_NE(models[0]->meshes[0]->batches[0].material, models[0]->meshes[0]->batches[1].material);
}

TEST_F(GimgImporterTest, TexturePairsBecomeEntriesInOrder) {
    GimgTestImage i;
    i.U32(0xAFFE0003);
    i.U32(1);
    i.Str("leaf"); i.Str("S"); i.Str(""); i.U32(2);
    i.Str("diffusemap0"); i.Str("tex/leaf.q5");
    i.Str("normalmap"); i.Str("tex/leaf_n.q5");
    i.U32(1); i.Str("tree"); i.U32(1);
    i.U8(1); i.Str("m"); i.Vec(0, 0, 0); i.Vec(0, 0, 0); i.U32(0);
    i.U32(1); i.Desc(9, 0, 3, 0, 0);  // descriptor only
    i.U32(1); i.U32(0); i.Vec(0, 0, 0); i.Vec(0, 0, 0); i.U32(0); i.Desc(0, 0, 0, 0, 0); i.U32(0); i.U8(0);
    i.U32(0);
    ASSERT_TRUE(Import(i.b)) << GimgImporter::Instance()->GetLastError().c_str();
    EXPECT_EQ(models[0]->meshes[0]->vertexBuffer, nullptr);
    EXPECT_EQ(models[0]->meshes[0]->batches.size(), 1u);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].entries.size(), 3u);
    EXPECT_STREQ(seen[0].entries[1].key.c_str(), "Texture");
    EXPECT_STREQ(seen[0].entries[1].name.c_str(), "diffusemap0");
    EXPECT_STREQ(seen[0].entries[1].value.Get<String>().c_str(), "tex/leaf.q5");
    EXPECT_STREQ(seen[0].entries[2].name.c_str(), "normalmap");
}

TEST_F(GimgImporterTest, ImportedListDrawsCleanly) {
    TriangleFile f;
    // Every combined normal of the three: the last two read on past their
    // array, inside the image.
    Bytes image = f.Build({0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02},
                          3, 3, 9, 0, true);
    ASSERT_TRUE(Import(image)) << GimgImporter::Instance()->GetLastError().c_str();
    GXHostClearError();
    const GimgMesh* mesh = models[0]->meshes[0];
    RenderDevice::Instance()->RenderPrimitives(
        CommandBufferDrawCall{mesh->vertexBuffer, mesh->batches[0].commandBuffer});
    EXPECT_EQ(GXHostGetError(), 0u) << GXHostGetErrorText();
}

// A mesh of every attribute kind: position, normal, combined normal (three
// components), colours 0 and 1, coordinates 0 and 1, three elements each,
// and three batches over three materials. Worked by hand: the processor
// programs position 9, the normal slot (10 and 25 share it; 25, programmed
// last, holds it, and reads the array of 10, the slot's first), colours 11
// and 12, coordinates 13 and 14, so a vertex of a list is six indices in that
// order. Each names an element of its own array (0 to 2); at element 2 the
// combined normal reads 36 bytes from byte 24 of the normal's 36-byte array,
// on into the image.
struct FullMesh {
    size_t normalOffset = 0;
    Bytes Build(const Bytes& list) {
        GimgTestImage i;
        i.U32(0xAFFE0003);
        i.U32(3);
        for (const char* name : {"bark", "leaf", "glow"}) {
            i.Str(name); i.Str("LitShader"); i.Str(""); i.U32(0);
        }
        i.U32(1);
        i.Str("tree");
        i.U32(1);
        i.U8(0);
        i.Str("trunk");
        i.Vec(0, 0, 0); i.Vec(2, 2, 2);
        i.U32(3);
        i.U32(7);
        auto array = [&](unsigned usage, unsigned type, unsigned count, unsigned index, unsigned frac,
                         unsigned bytes) {
            i.Desc(usage, type, count, index, frac);
            i.U32(3);
            i.Pad();
            if (usage == 10) normalOffset = i.b.size();
            for (unsigned k = 0; k < bytes; ++k) i.U8(k % 2 ? 0x3F : 0x00);
        };
        array(9, 0, 3, 0, 0, 36);   // position: 3 floats
        array(10, 0, 3, 0, 0, 36);  // normal: 3 floats
        array(25, 0, 3, 0, 0, 36);  // combined normal: 3 floats an element
        array(11, 1, 4, 0, 0, 12);  // colour 0: 4 bytes
        array(11, 5, 1, 1, 0, 12);  // colour 1: one u32
        array(13, 0, 2, 0, 0, 24);  // coordinates 0: 2 floats
        array(13, 4, 2, 1, 8, 12);  // coordinates 1: 2 s16, 8 fraction bits
        i.U32(3);
        for (unsigned material = 0; material < 3; ++material) {
            i.U32(material);
            i.Vec(0, 0, 0); i.Vec(1, 1, 1);
            i.U32(0);
            i.Desc(0, 0, 0, 0, 0);
            i.U32(unsigned(list.size()));
            i.Pad();
            i.b.insert(i.b.end(), list.begin(), list.end());
        }
        i.U32(0);
        return i.b;
    }
};

TEST_F(GimgImporterTest, EveryAttributeKindTakesSixIndicesAVertex) {
    // One triangle: vertex k is index k into every array.
    const Bytes list = {0x90, 0x00, 0x03,                                      // triangles, 3 vertices
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                        0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02};
    ASSERT_EQ(list.size(), 3u + 3u * 6u * 2u);
    FullMesh f;
    Bytes image = f.Build(list);
    ASSERT_TRUE(Import(image)) << GimgImporter::Instance()->GetLastError().c_str();
    ASSERT_EQ(models.size(), 1u);
    const GimgMesh* mesh = models[0]->meshes[0];
    ASSERT_EQ(mesh->batches.size(), 3u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_STREQ(seen[2].materialName.c_str(), "glow");
    EXPECT_GE(image.size(), f.normalOffset + 2 * 12 + 36);
    GXHostClearError();
    for (const GimgMesh::Batch& b : mesh->batches) {
        RenderDevice::Instance()->RenderPrimitives(CommandBufferDrawCall{mesh->vertexBuffer, b.commandBuffer});
    }
    EXPECT_EQ(GXHostGetError(), 0u) << GXHostGetErrorText();
    Free();

    // Seven indices a vertex (one per attribute, the normal slot twice) is
    // not what the processor reads for this mesh.
    Bytes seven = {0x90, 0x00, 0x03};
    for (unsigned char v = 0; v < 3; ++v) {
        for (int a = 0; a < 7; ++a) seven.insert(seven.end(), {0x00, v});
    }
    Bytes wrong = FullMesh().Build(seven);
    EXPECT_FALSE(Import(wrong));
    // An index of 3 is past every array.
    Bytes past = list;
    past[past.size() - 1 - 2 * 4] = 0x03;  // the last vertex's normal index
    Bytes outside = FullMesh().Build(past);
    EXPECT_FALSE(Import(outside));
    EXPECT_NE(std::string(GimgImporter::Instance()->GetLastError().c_str()).find("outside its attribute array"),
              std::string::npos);
}

// Every one of these would make the graphics processor or the importer read
// outside the image.
TEST_F(GimgImporterTest, DamagedImagesMakeNothing) {
    struct Case {
        const char* what;
        Bytes image;
    };
    std::vector<Case> cases;
    TriangleFile layout;
    const Bytes good = layout.Build();
    TriangleFile f;
    cases.push_back({"index past its array", f.Build({0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03})});
    cases.push_back({"list shorter than its draw", f.Build({0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01})});
    cases.push_back({"draw count cut off", f.Build({0x00, 0x90, 0x00})});
    cases.push_back({"other command", f.Build({0x61, 0x00, 0x00, 0x00, 0x00})});
    cases.push_back({"other vertex format", f.Build({0x91, 0x00, 0x01, 0x00, 0x00})});
    cases.push_back({"draw without position", f.Build(kList, 3, 3, 13)});
    cases.push_back({"combined normal index past its array",
                     f.Build({0x90, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03}, 3, 3, 9, 0, true)});
    cases.push_back({"material index", f.Build(kList, 3, 3, 9, 1)});
    // Over 255 bytes a vertex buffer holds no storage and cannot be drawn.
    cases.push_back({"attribute wider than a vertex", f.Build(kList, 64, 3, 9)});
    // A vertex holds at most 255 bytes: 256 attributes (the last 255 never
    // drawn, without elements) are more than one can hold.
    TriangleFile many;
    many.extra.assign(255, {unsigned(-1), 1, 1, 0, 0});
    cases.push_back({"more attributes than a vertex has bytes", many.Build()});
    // Two attributes on one slot: the buffer binds the first one's array
    // (here one element) while the format is the last one's, so index 299
    // of the last one's 300 elements reads far past the first one's array.
    const Bytes index299 = {0x90, 0x00, 0x03, 0x00, 0x00, 0x01, 0x2B, 0x00, 0x01, 0x01, 0x2B, 0x00, 0x02, 0x01, 0x2B};
    TriangleFile normals;
    normals.extra = {{10, 0, 3, 0, 1}, {25, 0, 3, 0, 300}};  // 12-byte normal, then combined normals
    cases.push_back({"combined normal read through the normal's array", normals.Build(index299)});
    TriangleFile coordinates;
    coordinates.extra = {{13, 0, 2, 0, 1}, {13, 1, 2, 0, 300}};  // 8-byte floats, then byte pairs
    cases.push_back({"second array of coordinates 0 read at the first's place", coordinates.Build(index299)});
    Bytes noNul = good;
    noNul[12 + 5] = 'x';  // the material name's NUL
    cases.push_back({"string without NUL", noNul});
    Bytes hugeCount = good;
    hugeCount[4] = 0x7F;  // material count
    cases.push_back({"huge material count", hugeCount});
    Bytes hugeArray = good;
    hugeArray[layout.elementsOffset] = 0x40;
    cases.push_back({"array past the end", hugeArray});
    Bytes hugeList = good;
    hugeList[layout.listSizeOffset] = 0x10;
    cases.push_back({"list past the end", hugeList});
    for (size_t n = 0; n < good.size(); ++n) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + n)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.image.size()));
        seen.clear();
        EXPECT_FALSE(Import(c.image));
        EXPECT_TRUE(models.empty());
        EXPECT_TRUE(options.empty());
        EXPECT_TRUE(seen.empty());
        EXPECT_NE(GimgImporter::Instance()->GetLastError().Length(), 0);
        Free();
    }
}

TEST_F(GimgImporterTest, AVertexOf255AttributesImports) {
    TriangleFile f;
    f.extra.assign(254, {unsigned(-1), 1, 1, 0, 0});
    Bytes image = f.Build();
    ASSERT_TRUE(Import(image)) << GimgImporter::Instance()->GetLastError().c_str();
    ASSERT_EQ(1u, models.size());
    ASSERT_NE(nullptr, models[0]->meshes[0]->vertexBuffer);
    EXPECT_EQ(255u, models[0]->meshes[0]->vertexBuffer->GetDescription().GetAttributeCount());
    EXPECT_EQ(12u + 254u, models[0]->meshes[0]->vertexBuffer->GetVertexSize());
}

TEST_F(GimgImporterTest, MutatedImagesNeverReadOutside) {
    TriangleFile f;
    const Bytes good = f.Build();
    std::mt19937 random(1234);
    // No frames run here, so every draw's break point stays queued: draw
    // only the first accepted images.
    int drawn = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes image = good;
        const int flips = 1 + int(random() % 4);
        for (int k = 0; k < flips; ++k) image[random() % image.size()] = (unsigned char)random();
        if (random() % 4 == 0) image.resize(random() % image.size());
        if (!Import(image)) {
            EXPECT_TRUE(models.empty());
        } else if (drawn++ < 150) {
            GXHostClearError();
            for (GimgModel* m : models) {
                for (GimgMesh* mesh : m->meshes) {
                    if (!mesh->vertexBuffer) continue;
                    for (const GimgMesh::Batch& b : mesh->batches) {
                        RenderDevice::Instance()->RenderPrimitives(
                            CommandBufferDrawCall{mesh->vertexBuffer, b.commandBuffer});
                    }
                }
            }
            EXPECT_EQ(GXHostGetError() & GX_HOST_ERR_DISPLAY_LIST, 0u) << GXHostGetErrorText();
        }
        Free();
    }
}

}  // namespace
