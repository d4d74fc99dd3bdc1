// trainergen skeleton|body|wave NAME OUT.xml: writes a generated trainer's
// description (TrainerDescription.h) for halctool marrow build. Run by the
// build, one output per rule; the wave lasts 2 seconds.
#include <cstdio>
#include <string>

#include "tools/trainergen/TrainerDescription.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: trainergen skeleton|body|wave NAME OUT.xml\n");
        return 2;
    }
    trainergen::Options options;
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
