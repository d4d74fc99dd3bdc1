// halctool gimg write DESC.xml OUT: a model image from an XML description
// (tools/gimgbuild/GimgWriter.h describes it).
// halctool gimg dump FILE: a line per record, two spaces per level, through
// the engine importer's own checking walk; a damaged image, or one followed
// by more bytes, prints nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/models/GimgImporter.h"
#include "tools/gimgbuild/GimgWriter.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

namespace {

// Names as one word: "" when empty, bytes other than printable non-space
// ASCII (and the quote and backslash) as \xHH.
std::string Word(const char* text) {
    if (!*text) return "\"\"";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p > 0x20 && *p < 0x7F && *p != '"' && *p != '\\') {
            out += char(*p);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        }
    }
    return out;
}

std::string Floats(const f32* v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.9g", i ? " " : "", double(v[i]));
        out += text;
    }
    return out;
}

class Printer : public GimgImporter::Visitor {
public:
    void Material(const char* name, const char* shader, const char* third) override {
        materials.push_back(Word(name));
        std::printf("material %s %s %s\n", materials.back().c_str(), Word(shader).c_str(), Word(third).c_str());
    }
    void Texture(const char* channel, const char* path) override {
        std::printf("  texture %s %s\n", Word(channel).c_str(), Word(path).c_str());
    }
    void Model(const char* name) override { std::printf("model %s\n", Word(name).c_str()); }
    void Mesh(const char* name, u32 flags, u32 vertices, const f32 (&box)[6]) override {
        std::printf("  mesh %s %u %u %s\n", Word(name).c_str(), flags, vertices, Floats(box, 6).c_str());
    }
    void Attribute(const u32 (&d)[5], bool hasData, u32 elements, u32 offset) override {
        std::printf("    attribute %d %d %u %u %u", s32(d[0]), s32(d[1]), d[2], d[3], d[4]);
        if (hasData) {
            std::printf(" %u %u\n", elements, offset);
        } else {
            std::printf(" - -\n");
        }
    }
    void Batch(u32 material, const f32 (&box)[6], u32 listSize, u32 offset) override {
        std::printf("    batch %s %s %u %u\n", materials[material].c_str(), Floats(box, 6).c_str(), listSize, offset);
    }
    void Option(u32 type, const f32* value) override {
        if (value) {
            std::printf("option %u %s\n", type, Floats(value, 3).c_str());
        } else {
            std::printf("option %u\n", type);
        }
    }

private:
    std::vector<std::string> materials;
};

int Write(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc != 2) return halctool::Usage("gimg");
    std::vector<u8> text;
    if (!halctool::ReadHostFile(argv[0], text)) return halctool::Fail("cannot read '%s'", argv[0]);
    const std::string problem = halctool::XmlProblem(text);
    if (!problem.empty()) return halctool::Fail("%s: %s", argv[0], problem.c_str());
    std::vector<u8> image;
    std::string error;
    if (!GimgWriter::Build(std::string(text.begin(), text.end()), &image, &error)) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    if (!halctool::WriteHostFile(argv[1], image.data(), image.size())) {
        return halctool::Fail("cannot write '%s'", argv[1]);
    }
    return 0;
}

int Dump(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("gimg");
    std::vector<u8> image;
    if (!halctool::ReadHostFile(argv[0], image)) return halctool::Fail("cannot read '%s'", argv[0]);
    if (image.size() > 0x7FFFFFFFu) return halctool::Fail("'%s' is too large", argv[0]);
    String why;
    // The records fix the image's length: bytes after the options are not
    // part of any model image.
    struct EndOfRecords : GimgImporter::Visitor {
        void Material(const char*, const char*, const char*) override {}
        void Texture(const char*, const char*) override {}
        void Model(const char*) override {}
        void Mesh(const char*, u32, u32, const f32 (&)[6]) override {}
        void Attribute(const u32 (&)[5], bool, u32, u32) override {}
        void Batch(u32, const f32 (&)[6], u32, u32) override {}
        void Option(u32, const f32*) override {}
        void End(u32 offset) override { end = offset; }
        u32 end = 0;
    } records;
    if (!GimgImporter::Check(image.data(), unsigned(image.size()), &why, &records)) {
        return halctool::Fail("%s: %s", argv[0], why.c_str());
    }
    if (records.end != image.size()) {
        return halctool::Fail("%s: %zu bytes follow the image's records", argv[0], image.size() - records.end);
    }
    // The printout (a name kept per material for the batches) is the tool's.
    const HostMemory hostMemory;
    Printer printer;
    GimgImporter::Check(image.data(), unsigned(image.size()), nullptr, &printer);
    return 0;
}

int GimgCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("gimg");
    const std::string verb = argv[0];
    if (verb == "write") return Write(argc - 1, argv + 1);
    if (verb == "dump") return Dump(argc - 1, argv + 1);
    return halctool::Usage("gimg");
}

}  // namespace

HALCTOOL_COMMAND("gimg",
                 "gimg write DESC.xml OUT   a model image from an XML description\n"
                 "gimg dump FILE            its records, a line each, two spaces per level",
                 &GimgCommand);
