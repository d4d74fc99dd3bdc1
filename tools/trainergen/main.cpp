// trainergen skeleton|body|wave NAME OUT.xml [--unit U]: writes a generated
// trainer's description (TrainerDescription.h) for halctool marrow build, its
// lengths in world units of U to the metre (1 by default; the demo disc's
// world is in centimetres, 100). Run by the build, one output per rule; the
// wave lasts 2 seconds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/trainergen/TrainerDescription.h"

int main(int argc, char** argv) {
    trainergen::Options options;
    bool usage = argc != 4 && argc != 6;
    if (argc == 6) {
        char* end = nullptr;
        options.unit = std::strtof(argv[5], &end);
        usage = std::string(argv[4]) != "--unit" || end == argv[5] || *end != '\0' || !(options.unit > 0.0f) ||
                !std::isfinite(options.unit);
    }
    if (usage) {
        std::fprintf(stderr, "usage: trainergen skeleton|body|wave NAME OUT.xml [--unit U]\n");
        return 2;
    }
    options.name = argv[2];
    const std::string kind = argv[1];
    std::string text;
    if (kind == "skeleton") {
        text = trainergen::SkeletonXml(options);
    } else if (kind == "body") {
        text = trainergen::BodyMeshXml(options);
    } else if (kind == "wave") {
        text = trainergen::WaveXml(options, "wave", 2.0f);
    } else {
        std::fprintf(stderr, "trainergen: unknown kind '%s'\n", argv[1]);
        return 2;
    }
    FILE* f = std::fopen(argv[3], "wb");
    const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "trainergen: cannot write %s\n", argv[3]);
        std::remove(argv[3]);
        return 1;
    }
    return 0;
}
