/*
 * Turns an XML description into an animation file in one of four forms, and prints the world
 * matrices of a model's bones at one time of an animation. Building passes one byte vector along:
 * the tree is written as a plain file, which may then become a raw image and may then be packed,
 * each step replacing the bytes of the one before. Posing loads a file, ties one animation to the
 * first fitting model and samples it through the runtime. The loader and the choice of form also
 * serve the other marrow subcommands. A file from the loader carries a reference that the caller
 * must remove once nothing points into it.
 */
#include "tools/halctool/CmdMarrowBuild.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "animation_format/MarrowExports.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowSamplingExports.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowRawImage.h"
#include "base/core/GenericFactory.h"
#include "base/files/Compressor.h"
#include "base/files/Depack.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

// CmdMarrow.cpp joins this to its own usage text while its static string is being initialised. A
// pointer to a literal is ready before any such initialiser runs, whatever the order of the files.
const char* const MarrowBuildUsage =
    "  marrow build DESC.xml OUT       writes an animation file from an XML description; the form by OUT's\n"
    "                                  extension: mrw, mrwz, mrr (raw image of this platform's layout), mrrz\n"
    "  marrow pose FILE --animation NAME --time T\n"
    "                                  prints every bone's world matrix sampled by the runtime";

namespace {

// The text after the last dot, or empty when that dot belongs to a folder: "a.b/c" gives "" and
// "a.b/c.mrw" gives "mrw". Case is kept, so callers do not accept ".MRW".
std::string Extension(const std::string& Path) {
    const std::size_t dot = Path.rfind('.');
    const std::size_t slash = Path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Path.substr(dot + 1);
}


// Builds a packed block: a header of four words, then the zlib data. Block may hold a half-made
// result when this returns false, so callers use it only on true.
bool Pack(const std::vector<u8>& Input, std::vector<u8>* Block) {
    std::unique_ptr<Compressor> compressor(
        GenericFactory<Compressor, String>::Instance()->Create(String("CompressorZLib"), false));
    // Algorithms are numbered from 1 in the header, their table index plus one, which leaves 0 to
    // mean that the name was not found.
    u32 algorithm = 0;
    for (u32 i = 0; i < Depack::ALGORITHM_COUNT; ++i) {
        if (std::strcmp(Depack::ALGORITHM[i], "DecompressorZLib") == 0) {
            algorithm = i + 1;
        }
    }
    if (!compressor || algorithm == 0) {
        return false;
    }
    // Data that does not compress can grow a little, so the room is the input plus one percent
    // plus 1024: 100000 bytes get 102024.
    u32 capacity = u32(Input.size() + Input.size() / 100 + 1024);
    Block->assign(Depack::HEADER_SIZE + capacity, 0);
    if (!compressor->CompressBlock(const_cast<u8*>(Input.data()), u32(Input.size()), Block->data() + Depack::HEADER_SIZE, capacity)) {
        return false;
    }
    // From here capacity serves as the packed length: it trims the block and becomes the last
    // header word.
    Block->resize(Depack::HEADER_SIZE + capacity);
    // The words are stored highest byte first, so 1000 becomes 00 00 03 E8. The dump command reads
    // the fourth one, at offset 12, to find bytes that follow the block.
    const u32 fields[4] = {Depack::MAGIC, algorithm, u32(Input.size()), capacity};
    for (int f = 0; f < 4; ++f) {
        for (int b = 0; b < 4; ++b) {
            (*Block)[std::size_t(4 * f + b)] = u8(fields[f] >> (24 - 8 * b));
        }
    }
    return true;
}

// Collects the runtime's messages while a file loads.
struct tool_log {
    std::string Errors;
    std::string Warnings;
    // Sorts messages into two lists joined with "; ". Types below a warning are dropped, and those
    // above it that are not plain errors go to the warnings. A message already found anywhere in
    // its list, even as part of a longer one, is not added again.
    static void Collect(marrow::log_message_type Type, marrow::log_message_origin, const char*, s32,
                        const char* Message, void* UserData) {
        auto* log = static_cast<tool_log*>(UserData);
        std::string& list = Type == marrow::ErrorLogMessage ? log->Errors : log->Warnings;
        if (Type >= marrow::WarningLogMessage && list.find(Message) == std::string::npos) {
            list += (list.empty() ? "" : "; ") + std::string(Message);
        }
    }
};

// Values under half of the sixth decimal would print as zero, some with a minus sign. Making them
// 0 turns "-0.000000" into "0.000000", so -3e-7 and 3e-7 print alike.
f32 Clean(f32 Value) { return std::fabs(Value) < 5e-7f ? 0.0f : Value; }

}  // namespace

// Returns a file whose reference the caller must remove, or null with Error set and nothing to
// release. Warnings is filled in either case. With NeedsFileInfo a file that did not load fully is
// refused; without it, one that has at least a runtime file is accepted.
MarrowFile* LoadMarrowFileForTool(const char* Path, bool NeedsFileInfo, std::string* Error, std::string* Warnings) {
    halctool::SetUpDisc();
    MarrowSetDefaultFileReaderOpenCallback(&Marrow::ReaderOpen);
    tool_log log;
    marrow::log_callback previous;
    marrow::GetLogCallback(&previous);
    const marrow::log_callback collect{tool_log::Collect, &log};
    // The collector writes to the local log, so the previous callback is put back right after the
    // load, before either early return.
    MarrowSetLogCallback(&collect);
    MarrowFile* file = MarrowResourceManager::Instance()->LoadFile(String(Path));
    MarrowSetLogCallback(&previous);
    *Warnings = log.Warnings;
    if (!file) {
        *Error = "no such file";
        return nullptr;
    }
    // A runtime file whose root is some other tree still dumps.
    if (!file->IsLoaded() && (NeedsFileInfo || !file->GetRuntimeFile())) {
        // The manager handed out a file object even though its content is unusable; its reference
        // is dropped here because the caller only sees null.
        file->RemoveReference();
        *Error = log.Errors.empty() ? "not a readable animation file" : log.Errors;
        return nullptr;
    }
    return file;
}

// Expects the plain file in Bytes and replaces it with the form that the extension of Out names;
// for mrw it stays as it is. Each swap follows a step that succeeded.
bool MarrowFormForOutput(const std::string& Out, std::vector<u8>* Bytes, std::string* Error) {
    const std::string extension = Extension(Out);
    if (extension != "mrw" && extension != "mrwz" && extension != "mrr" && extension != "mrrz") {
        *Error = "the output must end in .mrw, .mrwz, .mrr or .mrrz";
        return false;
    }
    // The raw image must come before the packing: mrrz passes through both steps, and what gets
    // packed is the image.
    if (extension == "mrr" || extension == "mrrz") {
        std::vector<u8> image;
        if (!marrow::RawImageFromNativeFile(*Bytes, &image, Error)) {
            return false;
        }
        Bytes->swap(image);
    }
    if (extension == "mrwz" || extension == "mrrz") {
        std::vector<u8> block;
        if (!Pack(*Bytes, &block)) {
            *Error = "cannot pack the file";
            return false;
        }
        Bytes->swap(block);
    }
    return true;
}

int MarrowBuildCommand(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc != 2) {
        return halctool::Usage("marrow");
    }
    const std::string out = argv[1];
    const std::string extension = Extension(out);
    // Tested before the input is read, so a wrong name fails early. MarrowFormForOutput repeats
    // the test for its other caller, marrow write.
    if (extension != "mrw" && extension != "mrwz" && extension != "mrr" && extension != "mrrz") {
        return halctool::Fail("%s: the output must end in .mrw, .mrwz, .mrr or .mrrz", argv[1]);
    }
    std::vector<u8> xml;
    if (!halctool::ReadHostFile(argv[0], xml)) {
        return halctool::Fail("cannot read %s", argv[0]);
    }
    // An empty string means that no problem was found; the text goes on to the tree builder only
    // then.
    const std::string problem = halctool::XmlProblem(xml);
    if (!problem.empty()) return halctool::Fail("%s: %s", argv[0], problem.c_str());
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(std::string(xml.begin(), xml.end()), &error);
    if (!tree) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    marrow::file_writer_options options;
    std::vector<u8> bytes;
    if (!marrow::WriteMarrowFile(tree->Root, options, &bytes, &error)) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    if (!MarrowFormForOutput(out, &bytes, &error)) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    return halctool::WriteHostFile(argv[1], bytes.data(), bytes.size()) ? 0
                                                                         : halctool::Fail("cannot write %s", argv[1]);
}

int MarrowPoseCommand(int argc, char** argv) {
    // The file and two option pairs, in either order. Giving the same option twice passes this
    // count but leaves the other one null, which the test after the loop catches.
    if (argc != 5) {
        return halctool::Usage("marrow");
    }
    const char* animationName = nullptr;
    const char* timeText = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--animation") == 0) {
            animationName = argv[i + 1];
        } else if (std::strcmp(argv[i], "--time") == 0) {
            timeText = argv[i + 1];
        } else {
            return halctool::Usage("marrow");
        }
    }
    if (!animationName || !timeText) {
        return halctool::Usage("marrow");
    }
    char* end = nullptr;
    errno = 0;
    const f32 time = std::strtof(timeText, &end);
    if (errno != 0 || end == timeText || *end != '\0' || !std::isfinite(time)) {
        return halctool::Fail("'%s' is not a time in seconds", timeText);
    }
    std::string error, warnings;
    MarrowFile* file = LoadMarrowFileForTool(argv[0], true, &error, &warnings);
    if (!file) {
        return halctool::Fail("%s: %s", argv[0], error.c_str());
    }
    const marrow_file_info* info = file->GetFileInfo();
    const marrow_animation* animation = nullptr;
    // Stops at the first animation with exactly this name; empty slots and nameless entries are
    // passed over.
    for (u32 i = 0; i < file->GetAnimationDataCount() && !animation; ++i) {
        const marrow_animation* a = info->Animations[i];
        if (a && a->Name && std::strcmp(a->Name, animationName) == 0) {
            animation = a;
        }
    }
    const marrow_model* model = nullptr;
    s32 group = -1;
    // Takes the first model that has a skeleton and whose name matches a track group of the
    // animation; group then holds that track group's index. The loop is skipped when no animation
    // was found, so the message below can tell the two failures apart.
    for (u32 i = 0; i < file->GetModelDataCount() && animation && !model; ++i) {
        const marrow_model* m = info->Models[i];
        if (m && m->Skeleton && m->Name && MarrowFindTrackGroupForModel(animation, m->Name, &group)) {
            model = m;
        }
    }
    if (!animation || !model) {
        file->RemoveReference();
        return !animation ? halctool::Fail("%s: no animation named '%s'", argv[0], animationName)
                          : halctool::Fail("%s: no model of '%s' has a skeleton", argv[0], animationName);
    }
    marrow_model_instance* instance = MarrowInstantiateModel(model);
    marrow_controlled_animation_builder* builder = MarrowBeginControlledAnimation(0.0f, animation);
    // The target and accumulation belong to the builder, so they must be set before
    // MarrowEndControlledAnimation turns it into a control.
    MarrowSetTrackGroupTarget(builder, group, instance);
    MarrowSetTrackGroupAccumulation(builder, group, 2);
    marrow_control* control = MarrowEndControlledAnimation(builder);
    // A skeleton without a bone array counts as having no bones, which keeps the print loop from
    // reading through a null pointer.
    const s32 bones = model->Skeleton->Bones ? model->Skeleton->BoneCount : 0;
    marrow_local_pose* local = MarrowNewLocalPose(bones);
    marrow_world_pose* world = MarrowNewWorldPose(bones);
    // The clock must be set before sampling, which takes its time from the instance.
    MarrowSetModelClock(instance, time);
    MarrowSampleModelAnimationsAccelerated(instance, bones, nullptr, local, world);
    for (s32 b = 0; b < bones; ++b) {
        const char* name = model->Skeleton->Bones[b].Name;
        std::printf("%s", name ? name : "");
        const f32* m = MarrowGetWorldPose4x4(world, b);
        // The 16 values are printed in the order the runtime stores them, without transposing.
        for (s32 k = 0; k < 16; ++k) {
            std::printf(" %.6f", Clean(m[k]));
        }
        std::printf("\n");
    }
    // The poses, control and instance go first and the file last, because the model, the animation
    // and the bone names all point into the file's data.
    MarrowFreeWorldPose(world);
    MarrowFreeLocalPose(local);
    MarrowFreeControl(control);
    MarrowFreeModelInstance(instance);
    file->RemoveReference();
    return 0;
}
