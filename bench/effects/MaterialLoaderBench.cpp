// A model image of one material with N texture pairs named by N batches,
// imported through the game's material loader: linear in N (each material's
// pairs are read once). The complexity row reads N^2 when every batch reads
// its material's every pair.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effects/MaterialLoader.h"
#include "engine/device/BackBufferDescription.h"
#include "engine/device/RenderDevice.h"
#include "engine/models/GimgImporter.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgOption.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/os/OSTime.h"
#include "tools/gimgbuild/GimgWriter.h"

namespace {

std::vector<u8> PairsTimesBatchesImage(unsigned n) {
    std::string xml = "<gimg><material name=\"m\" shader=\"Lit\">";
    for (unsigned i = 0; i < n; ++i) xml += "<texture channel=\"\" path=\"\"/>";
    xml += "</material><model name=\"M\"><mesh name=\"m\">"
           "<attribute usage=\"9\" type=\"0\" count=\"3\" values=\"0 0 0 1 0 0 0 1 0\"/>";
    for (unsigned i = 0; i < n; ++i) xml += "<batch material=\"m\" triangles=\"0 1 2\"/>";
    xml += "</mesh></model></gimg>";
    std::vector<u8> image;
    std::string error;
    if (!GimgWriter::Build(xml, &image, &error)) std::abort();
    return image;
}

void BM_MaterialLoaderPairsTimesBatches(benchmark::State& state) {
    static bool started = [] {
        OSSetVirtualTime(true);
        static BackBufferDescription description;
        description.vSync = false;
        RenderDevice::Instance()->Init(description);
        ShaderManager::Instance()->Init();
        MaterialShaderAssembly::Init();
        TextureManager::Instance()->Init();
        return true;
    }();
    (void)started;
    const unsigned n = unsigned(state.range(0));
    std::vector<u8> image = PairsTimesBatchesImage(n);
    std::vector<GimgModel*> models;
    std::vector<GimgOption*> options;
    for (auto _ : state) {
        {
            // No cast: every batch gets a fresh entry, a constant cost per batch.
            MaterialLoader loader(nullptr, String("[TEXPATH]"), false);
            if (!GimgImporter::Instance()->Import(image.data(), unsigned(image.size()), models, options)) {
                state.SkipWithError("import failed");
                break;
            }
        }
        state.PauseTiming();
        for (GimgModel* m : models) delete m;
        for (GimgOption* o : options) delete o;
        models.clear();
        options.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MaterialLoaderPairsTimesBatches)->RangeMultiplier(2)->Range(128, 2048)->Complexity()->Unit(
    benchmark::kMillisecond);

}  // namespace
