#pragma once
// Reads model images (".gimg"): walks and checks the whole image first, then
// makes the models, meshes and options that point into it. Vertex arrays and
// display lists are used where they lie (they are in the processor's order).
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "engine/device/AttributeDescription.h"
#include "engine/shaders/MaterialShaderAssembly.h"

class GimgMesh;
class GimgModel;
class MemoryInputStream;
struct GimgOption;

class GimgImporter : public Singleton<GimgImporter, 4> {
public:
    static constexpr u32 kMagic = 0xAFFE0003;

    struct MaterialDescription {
        String shaderName;
        String extraName;
        MaterialShaderAssembly::Description description;
    };

    virtual ~GimgImporter() = default;

    // data must outlive the objects made. False, with a message and nothing
    // appended, for any image that fails the checks of Check, and for one
    // whose material descriptions the default heap cannot spare beside its
    // reserve while the import runs.
    bool Import(unsigned char* data, unsigned size, std::vector<GimgModel*>& models,
                std::vector<GimgOption*>& options);
    // What the checking walk reports, record by record, as it passes them
    // (boxes: minimum x y z, maximum x y z; offsets from the image's start).
    class Visitor {
    public:
        virtual ~Visitor() = default;
        virtual void Material(const char* name, const char* shader, const char* third) = 0;
        virtual void Texture(const char* channel, const char* path) = 0;
        virtual void Model(const char* name) = 0;
        virtual void Mesh(const char* name, u32 flags, u32 vertices, const f32 (&box)[6]) = 0;
        // elements and offset only when hasData.
        virtual void Attribute(const u32 (&descriptor)[5], bool hasData, u32 elements, u32 offset) = 0;
        virtual void Batch(u32 material, const f32 (&box)[6], u32 listSize, u32 offset) = 0;
        // value only for type 0.
        virtual void Option(u32 type, const f32* value) = 0;
        // After the last record of a sound image: where its records end.
        virtual void End(u32 offset) { (void)offset; }
    };

    // The whole walk without making anything; on failure message says why.
    // A visitor hears each record once it is checked; after a failure the
    // walk stops, so check first to report only sound images.
    static bool Check(const unsigned char* data, unsigned size, String* message, Visitor* visitor = nullptr);
    // The message of the last failed import.
    const String& GetLastError() const { return lastError; }

    // The steps of Import, each reading its record at the stream's position.
    // Called on their own (no image being imported) they read no further
    // than the stream holds, but make no vertex buffer and no batch: the
    // arrays and lists are used where they lie, in an imported image only.
    void ParseMaterial(MemoryInputStream* stream, MaterialDescription* md);
    void ParseVertexAttributes(MemoryInputStream* stream, GimgModel* model, GimgMesh* mesh, unsigned vertexCount,
                               bool noVertexData);
    void ParseMesh(MemoryInputStream* stream, GimgModel* model, GimgMesh* mesh);
    AttributeDescription ParseAttributeDesc(MemoryInputStream* stream);
    void ParseOption(MemoryInputStream* stream, std::vector<GimgOption*>& options);
    void ClearTempMemory();

private:
    String ReadString(MemoryInputStream* stream);

    std::vector<MaterialDescription> materials;
    unsigned char* image = nullptr;  // of the running import
    String lastError;
    std::mutex lock;
};
