#pragma once
// Animation files for the effects tests: a description (as `halctool marrow
// build` reads it) written by our own file writer onto a test disc, and the
// engine's animation set-up the store and the flocks load them with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "base/core/RandomGenerator.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "tests/tools/ToolTestSupport.h"

namespace effectstest {

inline void WriteMarrow(const std::filesystem::path& file, const std::string& xml) {
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(xml, &error);
    ASSERT_TRUE(tree) << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) << error;
    std::filesystem::create_directories(file.parent_path());
    tooltest::Spit(file, std::string(bytes.begin(), bytes.end()));
}

// One triangle bound to the skeleton's first bone, with the named material.
inline std::string TriangleMesh(const std::string& name, const std::string& bone, const std::string& material) {
    std::string xml = "<mesh name=\"" + name + "\" members=\"Position Normal BoneWeights BoneIndices TextureCoordinates0\">";
    for (const char* p : {"0 0 0", "1 0 0", "0 1 0"}) {
        xml += std::string("<vertex Position=\"") + p +
               "\" Normal=\"0 0 1\" BoneWeights=\"255 0 0 0\" BoneIndices=\"0 0 0 0\" TextureCoordinates0=\"0 0\"/>";
    }
    return xml + "<bind bone=\"" + bone + "\"/><triangles material=\"0\" indices=\"0 1 2\"/><material name=\"" +
           material + "\"/></mesh>";
}

// Values handed out in turn (the last one repeats); Int(n) is Float() x n truncated.
class FixedRandom : public RandomGenerator {
public:
    explicit FixedRandom(std::vector<float> v) : values(std::move(v)) {}
    void SetSeed(int) override {}
    float Float() override {
        const float f = values[next < values.size() ? next : values.size() - 1];
        ++next;
        return f;
    }
    float FloatSymmetric() override { return Float() * 2.0f - 1.0f; }
    int Int(int n) override { return n <= 0 ? 0 : int(Float() * float(n)); }
    int Int(int low, int high) override { return high <= low ? low : low + Int(high - low); }

    std::vector<float> values;
    size_t next = 0;
};

// The animation runtime, shaders, material assembly and textures models are
// built with, for a test's lifetime (file system and casts are the test's).
class MarrowRuntime {
public:
    MarrowRuntime() {
        ShaderManager::Instance()->Init();
        MaterialDescriptionRegistry::Instance()->Exit();
        MaterialShaderAssembly::Init();
        TextureManager::Instance()->Init();
        Marrow::Init();
        MarrowUtil::Init();
    }
    ~MarrowRuntime() {
        MarrowUtil::Exit();
        Marrow::Exit();
        TextureManager::Instance()->Exit();
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
    }
    MarrowRuntime(const MarrowRuntime&) = delete;
    MarrowRuntime& operator=(const MarrowRuntime&) = delete;
};

}  // namespace effectstest
