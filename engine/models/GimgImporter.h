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
    // appended, for any image that fails the checks of Check.
    bool Import(unsigned char* data, unsigned size, std::vector<GimgModel*>& models,
                std::vector<GimgOption*>& options);
    // The whole walk without making anything; on failure message says why.
    static bool Check(const unsigned char* data, unsigned size, String* message);
    // The message of the last failed import.
    const String& GetLastError() const { return lastError; }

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
