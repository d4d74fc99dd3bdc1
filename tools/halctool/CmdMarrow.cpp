// halctool marrow: writes the built-in sample trees as animation files and
// prints the tree of any animation file through the program's reader.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowSampleTrees.h"
#include "animation_format/writer/MarrowTreeDumper.h"
#include "platform/marrow/MarrowLog.h"
#include "animation_format/MarrowStoredStructures.h"
#include "tools/halctool/CmdMarrowBuild.h"
#include "tools/halctool/CmdMarrowSample.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

namespace {

constexpr const char* MarrowUsage =
    "  marrow write SAMPLE OUT [--pointer-size 32|64] [--order le|be] [--old-magic]\n"
    "                          [--compress none|kompa0|kompa1]\n"
    "                                  writes a built-in sample tree (sample, minimal, trainer); the form\n"
    "                                  by OUT's extension as for marrow build\n"
    "  marrow dump FILE                prints the tree of an animation file (mrw, mrwz, mrr, mrrz),\n"
    "                                  one 'path = value' per member\n"
    "  marrow sample FILE --animation NAME --time T [--model NAME]\n"
    "                                  prints each bone's sampled local transform\n";

int Write(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc < 2) {
        return halctool::Usage("marrow");
    }
    marrow::file_writer_options options;
    u32 compression = marrow::NoCompression;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--pointer-size" && i + 1 < argc) {
            std::string value = argv[++i];
            if (value != "32" && value != "64") {
                return halctool::Fail("pointer size must be 32 or 64, not '%s'", value.c_str());
            }
            options.PointerSize = value == "32" ? 32 : 64;
        } else if (option == "--order" && i + 1 < argc) {
            std::string value = argv[++i];
            if (value != "le" && value != "be") {
                return halctool::Fail("byte order must be le or be, not '%s'", value.c_str());
            }
            options.ByteOrder = value == "be" ? marrow::file_byte_order::Big : marrow::file_byte_order::Little;
        } else if (option == "--compress" && i + 1 < argc) {
            std::string value = argv[++i];
            if (value != "none" && value != "kompa0" && value != "kompa1") {
                return halctool::Fail("compression must be none, kompa0 or kompa1, not '%s'", value.c_str());
            }
            compression = value == "kompa0" ? marrow::Kompa0Compression
                          : value == "kompa1" ? marrow::Kompa1Compression
                                              : marrow::NoCompression;
        } else if (option == "--old-magic") {
            options.OldMagic = true;
        } else {
            return halctool::Usage("marrow");
        }
    }
    auto tree = marrow::BuildSampleTree(argv[0]);
    if (!tree) {
        return halctool::Fail("unknown sample '%s' (sample, minimal, trainer)", argv[0]);
    }
    marrow::ApplySampleLayout(*tree, &options);
    options.CompressSection = marrow::KompaSectionCompressor(compression, options.ByteOrder);
    std::vector<u8> bytes;
    std::string error;
    if (!marrow::WriteMarrowFile(tree->Root, options, &bytes, &error)) {
        return halctool::Fail("%s", error.c_str());
    }
    // The form by OUT's extension, as marrow build chooses it. A raw image
    // is this platform's own layout: only a file written in it converts.
    const std::string out = argv[1];
    const bool raw = out.size() > 4 && (out.compare(out.size() - 4, 4, ".mrr") == 0 ||
                                        (out.size() > 5 && out.compare(out.size() - 5, 5, ".mrrz") == 0));
    if (raw && (options.PointerSize != 64 || options.ByteOrder != marrow::file_byte_order::Little || options.OldMagic ||
                compression != marrow::NoCompression)) {
        return halctool::Fail("%s: a raw image (.mrr, .mrrz) holds this platform's layout: write it without "
                              "--pointer-size 32, --order be, --old-magic and --compress",
                              argv[1]);
    }
    if (!MarrowFormForOutput(argv[1], &bytes, &error)) {
        return halctool::Fail("%s: %s", argv[1], error.c_str());
    }
    return halctool::WriteHostFile(argv[1], bytes.data(), bytes.size()) ? 0
                                                                         : halctool::Fail("cannot write %s", argv[1]);
}

// The packed forms end with their packed data: the block's header gives its
// length. (A plain file finds every part through offsets and may be padded
// after the last, and a raw image has no length of its own: neither is
// fixed.) The bytes after a packed block, or 0.
u64 BytesAfterPackedBlock(const char* Path) {
    const std::string path = Path;
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::vector<u8> bytes;
    if ((extension != "mrwz" && extension != "mrrz") || !halctool::ReadHostFile(Path, bytes) || bytes.size() < 16) {
        return 0;
    }
    auto big32 = [&](std::size_t At) {
        return u32(bytes[At]) << 24 | u32(bytes[At + 1]) << 16 | u32(bytes[At + 2]) << 8 | u32(bytes[At + 3]);
    };
    const u64 length = 16 + u64(big32(12));
    return bytes.size() > length ? bytes.size() - length : 0;
}

// Any of the four forms, through the engine's resource manager.
int Dump(int argc, char** argv) {
    if (argc != 1) {
        return halctool::Usage("marrow");
    }
    if (const u64 after = BytesAfterPackedBlock(argv[0]); after != 0) {
        return halctool::Fail("%s: %llu bytes follow the packed block", argv[0], (unsigned long long)after);
    }
    std::string error, warnings;
    MarrowFile* file = LoadMarrowFileForTool(argv[0], false, &error, &warnings);
    if (!file) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    // The file was read as the program reads it; its printout is the tool's
    // own (many megabytes for a large mesh).
    const HostMemory hostMemory;
    std::string text;
    // A raw image is walked inside its own bytes: a slot the rebaser left
    // alone holds an offset, not an address, and must not be followed.
    bool dumped = file->GetRuntimeFile()
                      ? marrow::DumpMarrowFile(*file->GetRuntimeFile(), &text, &error)
                      : marrow::DumpMarrowTreeInRanges(
                            marrow::variant{marrow::FileInfoType, file->GetFileInfo()},
                            marrow::memory_ranges::ForImage(file->GetFileInfo(), file->GetMemoryImageSize(),
                                                            marrow::FileInfoType), &text,
                            &error);
    file->RemoveReference();
    if (!dumped) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    if (!warnings.empty()) {
        std::fprintf(stderr, "halctool: warning: %s\n", warnings.c_str());
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int RunMarrow(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "write") == 0) {
        return Write(argc - 1, argv + 1);
    }
    if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) {
        return Dump(argc - 1, argv + 1);
    }
    if (argc >= 1 && std::strcmp(argv[0], "sample") == 0) {
        return MarrowSampleCommand(argc - 1, argv + 1);
    }
    if (argc >= 1 && std::strcmp(argv[0], "build") == 0) {
        return MarrowBuildCommand(argc - 1, argv + 1);
    }
    if (argc >= 1 && std::strcmp(argv[0], "pose") == 0) {
        return MarrowPoseCommand(argc - 1, argv + 1);
    }
    return halctool::Usage("marrow");
}

}  // namespace

const std::string FullUsage = std::string(MarrowUsage) + MarrowBuildUsage;
HALCTOOL_COMMAND("marrow", FullUsage.c_str(), RunMarrow);
