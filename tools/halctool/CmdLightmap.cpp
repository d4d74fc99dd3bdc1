// halctool lightmap RAMP --light DX DY DZ [--color R G B A] [--ambient R G B] --picture OUT.png:
// one dynamic lightmap as the trainer makes it, light 0 active with the ramp
// RAMP and the colour, cleared with the ambient colour when given, rendered
// with the identity view; the 64 x 64 picture written and five texels printed.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "effects/DynamicLightmap.h"
#include "engine/device/RenderTarget.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/halctool/TrainerPicture.h"

namespace {

// The parsed command line. The two strings point into argv and are not owned. The direction's
// default is never used by the command, which insists on --light; the colour's default is.
struct LightmapOptions {
    const char* ramp = nullptr;
    const char* picture = nullptr;
    float direction[3] = {0.0f, 0.0f, 1.0f};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    bool hasLight = false;
    bool hasAmbient = false;
};

// Reads count whole words as finite floats. It fails on a range error, a word with no number,
// trailing text ("1.5x" stops at the x) and infinity or NaN. Numbers before the bad one are
// already stored by then, so the caller must give up on false.
bool ParseLightmapFloats(char** argv, int count, float* out) {
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        // strtof sets errno on a range error but never clears it, so an old value would make a
        // good number fail.
        errno = 0;
        out[k] = std::strtof(argv[k], &end);
        if (errno != 0 || end == argv[k] || *end != '\0' || !std::isfinite(out[k])) return false;
    }
    return true;
}

bool WriteLightmapPng(Image& image, const char* path) {
    const HostMemory hostMemory;  // the picture is the tool's: host-side work on host memory
    // Eight bytes a pixel plus 4096 for the rest of the file: a 64 x 64 picture gets 32768 + 4096
    // = 36864 bytes. Only the part up to Tell() is written out.
    std::vector<unsigned char> buffer(size_t(image.width) * size_t(image.height) * 8 + 4096);
    MemoryFile memory(buffer.data(), u32(buffer.size()), false);
    PngWriter writer;
    if (!writer.Write(&image, &memory)) return false;
    return halctool::WriteHostFile(path, buffer.data(), memory.Tell());
}

int RunLightmap(const LightmapOptions& o) {
    std::error_code error;
    // Made absolute first, because a bare file name has an empty parent path and would give no
    // folder for the disc root.
    const std::filesystem::path ramp = std::filesystem::absolute(o.ramp, error);
    if (error || !std::filesystem::is_regular_file(ramp, error)) return halctool::Fail("cannot read %s", o.ramp);
    // The ramp's folder as the disc root: the texture manager reads it as the game would.
    DVDSetRoot(ramp.parent_path().c_str());
    // Created after the disc root is set and outside the block below, so the lightmap is destroyed
    // while the engine still exists.
    TrainerPicture engine;
    // The path as seen from the new root: for /data/ramps/a.png the root is /data/ramps and this
    // is /a.png.
    const String rampPath = String("/") + String(ramp.filename().c_str());
    if (!TextureManager::Instance()->FileExists(rampPath)) return halctool::Fail("cannot read %s", o.ramp);

    int status = 0;
    {
        DynamicLightmap map;
        map.Init();
        map.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        // A reference into the map, so the settings below reach the light that Render uses.
        DynamicLightmapLight& light = map.lights[0];
        light.direction = Vector3(o.direction[0], o.direction[1], o.direction[2]);
        light.color = Color(o.color[0], o.color[1], o.color[2], o.color[3]);
        light.LoadLightRamp(rampPath);
        light.active = true;
        // Without --ambient the map keeps the clear settings it has after Init.
        if (o.hasAmbient) {
            map.clearWithAmbient = true;
            map.ambientColor = Color(o.ambient[0], o.ambient[1], o.ambient[2]);
        }
        map.Render(Matrix4::IDENTITY);
        // The caller owns the picture that ToImage returns, hence the unique_ptr.
        std::unique_ptr<Image> image(map.GetRenderTarget()->GetTexture()->ToImage(0));
        // The centre and the middle of each of the four edges; 63 is the last index of the 64 x 64
        // picture.
        static constexpr int kTexels[5][2] = {{32, 32}, {0, 32}, {63, 32}, {32, 0}, {32, 63}};
        for (const auto& t : kTexels) {
            // Red is in the top byte and alpha in the lowest: 0x804020FF prints as 128 64 32 255.
            const u32 c = image->GetPixelRGBA(t[0], t[1]).value;
            std::printf("texel %d %d %u %u %u %u\n", t[0], t[1], c >> 24, (c >> 16) & 255, (c >> 8) & 255, c & 255);
        }
        // A failure is kept in status instead of returned at once, so that the ramp is still
        // unloaded.
        if (!WriteLightmapPng(*image, o.picture)) status = halctool::Fail("cannot write %s", o.picture);
        light.UnloadLightRamp();
    }
    return status;
}

int LightmapCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("lightmap");
    LightmapOptions o;
    o.ramp = argv[0];
    // The loop header does not advance i, because each option steps over its own number of words.
    // A repeated option overwrites the earlier one.
    for (int i = 1; i < argc;) {
        const char* word = argv[i];
        int count = 0;
        float* out = nullptr;
        if (std::strcmp(word, "--light") == 0) {
            count = 3;
            out = o.direction;
            o.hasLight = true;
        } else if (std::strcmp(word, "--color") == 0) {
            count = 4;
            out = o.color;
        } else if (std::strcmp(word, "--ambient") == 0) {
            count = 3;
            out = o.ambient;
            o.hasAmbient = true;
        } else if (std::strcmp(word, "--picture") == 0 && i + 1 < argc) {
            o.picture = argv[i + 1];
            i += 2;
            continue;
        } else {
            return halctool::Usage("lightmap");
        }
        // The last number sits at i + count and must be below argc. With --light at index 1, argc
        // must be at least 5; at 4 only two numbers follow and the usage is shown.
        if (i + count >= argc) return halctool::Usage("lightmap");
        // The numbers are taken by position and not tested for a leading dash, so negative
        // components work.
        if (!ParseLightmapFloats(argv + i + 1, count, out)) return halctool::Fail("'%s' takes %d numbers", word, count);
        i += count + 1;
    }
    if (!o.hasLight || o.picture == nullptr) return halctool::Usage("lightmap");
    return RunLightmap(o);
}

}  // namespace

HALCTOOL_COMMAND("lightmap",
                 "  lightmap RAMP --light DX DY DZ [--color R G B A] [--ambient R G B] --picture OUT.png\n"
                 "                    one dynamic lightmap lit by light 0 with the ramp RAMP (colour default\n"
                 "                    1 1 1 1), cleared with the ambient colour when given, seen with the\n"
                 "                    identity view: the 64 x 64 picture, and 'texel X Y R G B A' for\n"
                 "                    (32, 32), (0, 32), (63, 32), (32, 0), (32, 63)",
                 LightmapCommand);
