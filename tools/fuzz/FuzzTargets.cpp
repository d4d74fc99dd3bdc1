#include "tools/fuzz/FuzzTargets.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/core/Checksum.h"
#include "platform/dvd/DVD.h"
#include "profile/ProfileSaveBlock.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/fuzz/ProgramMemory.h"
#include "tools/halctool/HalcTool.h"
#include "ui/VeskHeap.h"

namespace fuzz {
namespace {

void Put32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// A profile block is always its full size with a CRC-32 of everything after
// the header: pad or cut the input to the block and write the CRC it needs,
// so mutations reach the payload's parsers instead of the checksum test.
void FixProfileBlock(std::vector<u8>& bytes) {
    bytes.resize(ProfileSaveBlock::kSize, 0);
    Put32(bytes.data() + 8,
          MathUtil::Crc32(bytes.data() + ProfileSaveBlock::kPayloadOffset, int(ProfileSaveBlock::kPayloadRoom), 0));
}

// The member of the seed archive (data/archives/definitions) that dat-cat
// reads.
constexpr const char* kDatMember = "wii/Scripts/stateMachine.lua";

// The memory a movie draws from: the UI heap and its pages.
constexpr std::size_t kUiHeapBytes =
    std::size_t(CVesk::ExtFunc::VeskHeap::kHeapSize) + CVesk::ExtFunc::VeskHeap::kPageHeapSize;

std::vector<FuzzTargets::Target> MakeTargets() {
    using Run = FuzzTargets::Run;
    auto marrowForms = [](std::vector<std::string> tail, bool runtimeForms) {
        std::vector<Run> runs;
        for (const char* ext : {"mrw", "mrwz", "mrr", "mrrz"}) {
            if (runtimeForms || ext[2] == 'w') runs.push_back(Run{ext, tail});
        }
        return runs;
    };
    std::vector<Run> images;
    for (const char* ext : {"png", "jpg", "tga", "bmp"})
        images.push_back(Run{ext, {"image", "convert", "@IN", "@OUT.tga"}});
    auto loaderForms = [](std::vector<const char*> extensions, int (*call)(const char*)) {
        std::vector<Run> runs;
        for (const char* ext : extensions) runs.push_back(Run{ext, {}, "in", call});
        return runs;
    };
    return {
        {"bml-dump", {{"bml", {"bml", "dump", "@IN"}}}, nullptr},
        {"bml-from-xml", {{"xml", {"bml", "from-xml", "@IN", "@OUT.bml"}}}, nullptr},
        {"block-unpack", {{"bin", {"block", "unpack", "@IN", "@OUT"}}}, nullptr},
        {"dat-list", {{"dat", {"dat", "list", "@IN"}}}, nullptr},
        {"dat-cat", {{"dat", {"dat", "cat", "@IN", kDatMember}}}, nullptr},
        {"gimg-dump", {{"gimg", {"gimg", "dump", "@IN"}}}, nullptr},
        {"gimg-write", {{"xml", {"gimg", "write", "@IN", "@OUT.gimg"}}}, nullptr},
        {"image-convert", images, nullptr},
        {"kompa-decode",
         {{"kmp", {"kompa", "decode", "--algo", "0", "@IN", "@OUT"}},
          {"kmp", {"kompa", "decode", "--algo", "1", "@IN", "@OUT"}}},
         nullptr},
        {"marrow-build", {{"xml", {"marrow", "build", "@IN", "@OUT.mrw"}}}, nullptr},
        {"marrow-dump", marrowForms({"marrow", "dump", "@IN"}, true), nullptr},
        // sample reads the file forms only (mrw, mrwz); the runtime images
        // refuse.
        {"marrow-sample", marrowForms({"marrow", "sample", "@IN", "--animation", "wave", "--time", "0.25"}, false),
         nullptr},
        {"marrow-pose", marrowForms({"marrow", "pose", "@IN", "--animation", "wave", "--time", "0.25"}, true), nullptr},
        {"particles", {{"xml", {"particles", "@IN", "--frames", "3"}}}, nullptr},
        {"profile-dump", {{"dat", {"profile", "dump", "@IN"}}}, FixProfileBlock},
        {"q5-info", {{"q5", {"q5", "info", "@IN"}}}, nullptr},
        {"q5-read", {{"q5", {"q5", "read", "@IN", "@OUT.png"}}}, nullptr},
        {"sdsbnk-build", {{"xml", {"sdsbnk", "build", "@IN", "@OUT.sdsbnk"}}}, nullptr},
        {"sdsbnk-dump", {{"sdsbnk", {"sdsbnk", "dump", "@IN"}}}, nullptr},
        // The seed bank's event (write-seeds), played for a fifth of a second.
        {"sdsbnk-play",
         {{"sdsbnk", {"sdsbnk", "play", "@IN", "Music/shape1", "Music/note", "--ms", "200"}, "P"}},
         nullptr},
        // Three frames: a looping script spends its whole budget (a million
        // steps) every frame; zwk-run plays more.
        {"vesk-run", {{"zwk", {"vesk", "run", "@IN", "--frames", "3"}}}, nullptr},
        {"vfd-build", {{"xml", {"vfd", "build", "@IN", "@OUT.vfd"}}}, nullptr},
        {"vfd-dump", {{"vfd", {"vfd", "dump", "@IN"}}}, nullptr},
        {"vorna-info", {{"vorna", {"vorna", "info", "@IN"}}}, nullptr},
        {"vorna-decode", {{"vorna", {"vorna", "decode", "@IN", "@OUT.wav"}}}, nullptr},
        {"vrn-dump", {{"vrn", {"vrn", "dump", "@IN"}}}, nullptr},
        {"zwk-build", {{"xml", {"zwk", "build", "@IN", "@OUT.zwk"}}}, nullptr},
        {"zwk-dump", {{"zwk", {"zwk", "dump", "@IN", "--disasm"}}}, nullptr},
        {"zwk-run", {{"zwk", {"zwk", "run", "@IN", "--frames", "30", "--calls"}}}, nullptr},
        // The program's loaders under its memory rules.
        // The index and the members' reads in DEFAULT; the loaded form's data
        // area in MEM2, no larger than the input.
        {"game-dat",
         {{"dat", {}, "in", &GameLoaders::Archive}, {"dat", {}, "in", &GameLoaders::ArchiveLoaded}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        // A class name the program does not know ends it, as casts specify.
        // Casts are made on the Loader, from the default heap.
        {"game-cast", loaderForms({"bml", "xml"}, &GameLoaders::CastFile), nullptr, true, "Factory: could not create",
         ProgramMemory::kDefaultHeapBytes},
        {"game-casttree", loaderForms({"bml", "xml"}, &GameLoaders::CastTreeFile), nullptr, true,
         "Factory: could not create", ProgramMemory::kDefaultHeapBytes},
        // Animation files are read into MEM2.
        {"game-marrow",
         loaderForms({"mrw", "mrwz", "mrr", "mrrz"}, &GameLoaders::Animation),
         nullptr,
         true,
         nullptr,
         ProgramMemory::kMem2Bytes},
        // A movie through the middleware's player.
        {"game-movie", {{"zwk", {"vesk", "run", "@IN", "--frames", "3"}}}, nullptr, true, nullptr, kUiHeapBytes},
        // A menu movie in a panel of the UI host, its commands reaching Lua
        // through the panel's bridge; its gradients' textures come from MEM2.
        {"game-panel", loaderForms({"zwk"}, &GameLoaders::UiPanelMovie), nullptr, true, nullptr,
         kUiHeapBytes + ProgramMemory::kMem2Bytes},
        // The class menu's tab: the catalogue in the default heap, the
        // provider's answer in the UI heap.
        {"game-classes", loaderForms({"cat"}, &GameLoaders::ClassesTab), nullptr, true, nullptr,
         ProgramMemory::kDefaultHeapBytes + kUiHeapBytes},
        // Decoded pictures come from the default heap, textures from MEM2.
        {"game-picture", loaderForms({"png", "jpg", "tga", "bmp", "q5"}, &GameLoaders::Picture), nullptr, true,
         nullptr, ProgramMemory::kDefaultHeapBytes},
        // Model images and engine textures are read into MEM2.
        {"game-gimg", loaderForms({"gimg"}, &GameLoaders::ModelGroup), nullptr, true, nullptr,
         ProgramMemory::kMem2Bytes},
        {"game-q5",
         {{"q5", {}, "in", &GameLoaders::EngineTexture}, {"q5", {}, "in", &GameLoaders::EngineTextureMember}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kMem2Bytes},
        {"game-workout",
         {{"xml", {}, "wo_definition", &GameLoaders::WorkoutDefinition}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        // A fitness test's values to reach, as the catalogue reads them.
        {"game-fitnesstest",
         {{"xml", {}, "wo_fitnesstest", &GameLoaders::FitnessTest}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        // The trainer's face settings with the face's planning.
        {"game-face",
         loaderForms({"xml", "bml"}, &GameLoaders::FaceSettings),
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        // The trainer's packed exercise animations (read into the second bank).
        {"game-trainer-anim",
         loaderForms({"mrwz", "mrrz"}, &GameLoaders::TrainerAnimation),
         nullptr,
         true,
         nullptr,
         ProgramMemory::kMem2Bytes},
        // The player's memory comes from the second memory bank.
        {"game-video", loaderForms({"vrn"}, &GameLoaders::Video), nullptr, true, nullptr, ProgramMemory::kMem2Bytes},
        // A sound bank (as it comes, and with its checksums sealed anew so
        // that mutants get past them), and a sound as an in-memory sample,
        // in the heap "Sonder".
        {"game-sound",
         {{"sdsbnk", {}, "UI", &GameLoaders::SoundBank},
          {"sdsbnk", {}, "UI", &GameLoaders::SoundBankSealed},
          {"vorna", {}, "in", &GameLoaders::SoundSample}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kSonderHeapBytes},
        // The trainer's voice archive and an exercise's link file, on the
        // sound worker's default heap.
        {"game-voices",
         {{"bin", {}, "ALLVOICES", &GameLoaders::VoiceArchive}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        {"game-links",
         {{"LINK", {}, "EXA_RRZ", &GameLoaders::AnimationLinkFile}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        // The localisation database's global file, as start-up reads it.
        {"game-loca",
         {{"xml", {}, "palvo__global", &GameLoaders::LocaFile}},
         nullptr,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
        // The input is the first player's save file in the flash folder: the
        // profile loaded at start-up over the demo disc, a workout booked and
        // saved. The session puts in its own fatal handler (exit 1), which a
        // harness reports as the target exiting. The records live in DEFAULT
        // (the save block and its room of binary XML in MEM2).
        {"game-profile",
         {{"", {"profile", "book", "@DISC", "@DIR", "demo_workout", "--slot", "0", "--today", "20110315"}, "PROFILE0"}},
         FixProfileBlock,
         true,
         nullptr,
         ProgramMemory::kDefaultHeapBytes},
    };
}

// One temporary folder per process, removed at exit.
const std::filesystem::path& TempDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "halcfuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("halcfuzz: mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TempDir(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

}  // namespace

const std::vector<FuzzTargets::Target>& FuzzTargets::All() {
    static const std::vector<Target> targets = MakeTargets();
    return targets;
}

const FuzzTargets::Target* FuzzTargets::Find(const std::string& name) {
    for (const Target& target : All()) {
        if (name == target.name) return &target;
    }
    return nullptr;
}

bool FuzzTargets::RunInput(const Target& target, const u8* data, std::size_t size, const std::string& extension) {
    std::vector<u8> bytes(data, data + size);
    if (target.fixUp != nullptr) target.fixUp(bytes);
    const std::filesystem::path& dir = TempDir();
    // A new folder every run: no cache keyed by path may answer for a new
    // input.
    static unsigned serial = 0;
    for (const Run& run : target.runs) {
        const std::filesystem::path folder = dir / std::to_string(++serial);
        std::error_code ignored;
        std::filesystem::create_directory(folder, ignored);
        const std::string ext = extension.empty() ? std::string(run.extension) : extension;
        const std::string in = (folder / (std::string(run.stem) + (ext.empty() ? "" : "." + ext))).string();
        if (!halctool::WriteHostFile(in.c_str(), bytes.data(), bytes.size())) {
            std::fprintf(stderr, "halcfuzz: cannot write %s\n", in.c_str());
            std::abort();
        }
        std::vector<std::string> args;
        for (const std::string& arg : run.args) {
            if (arg == "@IN") {
                args.push_back(in);
            } else if (arg == "@DIR") {
                args.push_back(folder.string());
            } else if (arg == "@DISC") {
                args.push_back(GameLoaders::DemoDisc());
            } else if (arg.rfind("@OUT", 0) == 0) {
                args.push_back((dir / ("out" + arg.substr(4))).string());
            } else {
                args.push_back(arg);
            }
        }
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int status = 0;
        {
            // Commands that set the disc root to their own folder leave it so;
            // the next run starts from the tool's own disc again.
            halctool::SetUpDisc();
            char current[1024] = "/";
            DVDGetCurrentDir(current, sizeof current);
            const std::string discRoot = DVDGetRoot(), discFolder = current;
            struct Restore {
                const std::string& root;
                const std::string& folder;
                ~Restore() {
                    DVDSetRoot(root.c_str());
                    DVDChangeDir(folder.c_str());
                }
            } restore{discRoot, discFolder};
            std::optional<ProgramMemory> memory;
            if (target.programMemory) memory.emplace(bytes.size(), target.specifiedEnd, target.liveBudget);
            status = run.call != nullptr ? run.call(in.c_str()) : halctool::RunCommand(int(args.size()), argv.data());
        }
        std::fflush(stdout);
        std::filesystem::remove_all(folder, ignored);
        if (status != 0 && status != 1) {
            std::fprintf(stderr, "halcfuzz: %s exited %d\n", target.name, status);
            return false;
        }
    }
    return true;
}

void FuzzTargets::SilenceOutput(bool quiet) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) return;
    std::fflush(stdout);
    dup2(null, STDOUT_FILENO);
    if (quiet) {
        std::fflush(stderr);
        dup2(null, STDERR_FILENO);
    }
    close(null);
}

}  // namespace fuzz
