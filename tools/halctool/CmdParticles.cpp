// halctool particles FILE --frames N [--dt DT] [--seed S]: one particle system
// (XML or binary XML, its members at the top level) read through the game's
// serializer, the program's random numbers seeded with S (default 1), then N
// updates of DT seconds (default 1/60). Per frame:
//   frame F live L carry C
//   particle I LIFE X Y Z      (each live record, in index order)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/core/Random.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/FastParticleSystem.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "tools/halctool/HalcTool.h"

namespace {

// The whole text must be a number. *out is written even on failure, so callers must look at the
// result first.
bool ParticlesNumber(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

void PrintParticleFrame(const FastParticleSystem& system, int frame) {
    std::printf("frame %d live %u carry %.6f\n", frame, unsigned(system.liveCount), double(system.emitAccumulator));
    for (unsigned i = 0; i < system.numParticles; ++i) {
        // A link below zero marks a live record; others are skipped, so the printed indexes can
        // have gaps.
        if (system.GetParticleLinks()[i] >= 0) continue;
        const FastParticleSystem::Particle& p = system.GetParticles()[i];
        std::printf("particle %u %.6f %.6f %.6f %.6f\n", i, double(p.life), double(p.position.x),
                    double(p.position.y), double(p.position.z));
    }
}

int ParticlesCommand(int argc, char** argv) {
    const char* path = nullptr;
    // The -1 stands for a missing --frames and is turned away by the range test below.
    double frames = -1.0, dt = 1.0 / 60.0, seed = 1.0;
    for (int i = 0; i < argc; ++i) {
        double* value = nullptr;
        if (std::strcmp(argv[i], "--frames") == 0) value = &frames;
        if (std::strcmp(argv[i], "--dt") == 0) value = &dt;
        if (std::strcmp(argv[i], "--seed") == 0) value = &seed;
        if (value != nullptr) {
            // The bound is tested before ++i, so a trailing option never reads past argv.
            if (i + 1 >= argc || !ParticlesNumber(argv[++i], value)) return halctool::Usage("particles");
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return halctool::Usage("particles");
        }
    }
    // Whole numbers are required: 2.5 frames becomes 2 when cast and no longer compares equal. The
    // range test comes first, so the cast to long sees a small value.
    if (path == nullptr || frames < 0.0 || frames > 1.0e7 || frames != double(long(frames)) ||
        seed != double(int(seed))) {
        return halctool::Usage("particles");
    }
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path, bytes)) return halctool::Fail("cannot open '%s'", path);
    // The four leading bytes choose the reader; the size test guards the reads of a shorter file.
    const bool binary = bytes.size() >= 4 && bytes[0] == 0x00 && bytes[1] == 'l' && bytes[2] == 'm' && bytes[3] == 'b';
    if (!binary) {
        // Text input is checked beforehand so the user gets the specific XML problem.
        const std::string problem = halctool::XmlProblem(bytes);
        if (!problem.empty()) return halctool::Fail("%s: %s", path, problem.c_str());
    }
    halctool::SetUpDisc();
    TextureManager::Instance()->Init();
    ShaderManager::Instance()->Init();
    int status = 0;
    {
        // This block destroys the system, the file and the reader before the managers they may use
        // are shut down below.
        FastParticleSystem system;
        MemoryFile file(bytes.data(), u32(bytes.size()), false);
        bool valid;
        if (binary) {
            BinXmlSerializerToObject reader(&file);
            valid = reader.IsValid();
            if (valid) system.Serialize(&reader);
        } else {
            XmlSerializerToObject reader(&file);
            valid = reader.IsValid();
            if (valid) system.Serialize(&reader);
        }
        if (!valid) {
            status = halctool::Fail("'%s' is not a readable particle system", path);
        } else {
            // Seeding comes after loading, so random numbers drawn while loading cannot shift the
            // sequence the updates see.
            Random::SetSeed(int(seed));
            for (long f = 1; f <= long(frames); ++f) {
                // The update runs before the print, so frame 1 shows the state after one step of
                // dt. With --frames 0 nothing is printed and the status is 0.
                system.Update(float(dt));
                PrintParticleFrame(system, int(f));
            }
        }
    }
    // The managers go down in the reverse of their start order, on the failed load as well.
    ShaderManager::Instance()->Exit();
    MaterialDescriptionRegistry::Instance()->Exit();
    TextureManager::Instance()->Exit();
    return status;
}

}  // namespace

HALCTOOL_COMMAND("particles",
                 "  particles FILE --frames N [--dt DT] [--seed S]   a particle system stepped N frames, live records"
                 " printed",
                 ParticlesCommand);
