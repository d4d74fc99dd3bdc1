/*
 * Samples one animation at one time and prints a local transform for each bone of a model's
 * skeleton. The command parses its arguments, loads the file with a log callback that keeps the
 * first error, and passes the file to Sample, which returns the exit status. Sample works in a
 * fixed order: it walks the whole tree, checks the root's type, picks the animation, model and
 * track group, checks the curves, and only then prints. A failure in any of these checks therefore
 * leaves no partial pose on stdout.
 */
#include "tools/halctool/CmdMarrowSample.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/writer/MarrowTreeDumper.h"
#include "platform/marrow/MarrowLog.h"
#include "tools/halctool/HalcTool.h"

const char* const MarrowSampleUsage =
    "  marrow sample FILE --animation NAME --time T [--model NAME]\n"
    "                                  prints each bone's sampled local transform";

namespace {

using namespace marrow;

// Collect is static to fit the callback type and gets its object back through UserData. Later
// errors are ignored because the first usually names the cause, and the text is copied so it
// outlives the callback.
struct first_error {
    std::string Message;
    static void Collect(log_message_type Type, log_message_origin, const char*, s32, const char* Message,
                        void* UserData) {
        auto* self = static_cast<first_error*>(UserData);
        if (Type == ErrorLogMessage && self->Message.empty()) {
            self->Message = Message;
        }
    }
};

// Values that print as zero print without a sign, so equal poses print the same text.
f32 Clean(f32 Value) { return std::fabs(Value) < 5e-7f ? 0.0f : Value; }

// Prints one line per bone: three position values, four orientation values, then the nine
// scale_shear values row by row. Each goes through Clean, since %.6f would print -0.0000003 as
// "-0.000000".
void PrintTransform(const char* Name, const transform& t) {
    std::printf("%s position %.6f %.6f %.6f orientation %.6f %.6f %.6f %.6f scale_shear", Name, Clean(t.Position[0]),
                Clean(t.Position[1]), Clean(t.Position[2]), Clean(t.Orientation[0]), Clean(t.Orientation[1]),
                Clean(t.Orientation[2]), Clean(t.Orientation[3]));
    for (s32 r = 0; r < 3; ++r) {
        for (s32 c = 0; c < 3; ++c) {
            std::printf(" %.6f", Clean(t.ScaleShear[r][c]));
        }
    }
    std::printf("\n");
}

// A curve whose data is of the format its definition names, at an address
// its record may be read from.
bool Readable(const curve2& Curve) {
    // The format test comes first, so the degree is asked only of a curve that passed it.
    return CurveFormatIsInitializedCorrectly(Curve, true) && CurveGetDegree(Curve) <= MaximumBSplineDegree &&
           reinterpret_cast<std::uintptr_t>(Curve.CurveData.Object) % 4 == 0;
}

int Sample(file* File, const char* FileName, const char* AnimationName, f32 Time, const char* ModelName) {
    // Every object of the tree lies inside the loaded sections before anything reads it.
    std::string text, error;
    // The dumped text is thrown away; the dump runs for its walk over the tree, and its error
    // becomes the message.
    if (!DumpMarrowFile(*File, &text, &error)) {
        return halctool::Fail("%s: %s", FileName, error.c_str());
    }
    variant root{};
    GetDataTreeFromFile(File, &root);
    // The code below reads the tree through this program's own structs, so a root of another
    // layout has to stop here.
    if (!DataTypesAreEqualWithNames(root.Type, FileInfoType)) {
        return halctool::Fail("%s: the root is not a file info of this program's layout", FileName);
    }
    marrow_file_info* info = GetFileInfo(File);
    if (!info) {
        return halctool::Fail("%s: the file's type system cannot be read", FileName);
    }
    marrow_animation* animation = nullptr;
    // A null array with a nonzero count counts as empty. When two animations share a name, the
    // first is taken.
    for (s32 i = 0; i < info->AnimationCount && info->Animations; ++i) {
        marrow_animation* candidate = info->Animations[i];
        if (candidate && candidate->Name && std::strcmp(candidate->Name, AnimationName) == 0) {
            animation = candidate;
            break;
        }
    }
    if (!animation) {
        return halctool::Fail("%s: no animation named '%s'", FileName, AnimationName);
    }
    marrow_model* model = nullptr;
    for (s32 i = 0; i < info->ModelCount && info->Models; ++i) {
        marrow_model* candidate = info->Models[i];
        // A name is required even without --model, because the track group is looked up by the
        // model's name.
        if (candidate && candidate->Skeleton && candidate->Name &&
            (!ModelName || std::strcmp(candidate->Name, ModelName) == 0)) {
            model = candidate;
            break;
        }
    }
    if (!model) {
        return ModelName ? halctool::Fail("%s: no model named '%s' with a skeleton", FileName, ModelName)
                         : halctool::Fail("%s: no model with a skeleton", FileName);
    }
    s32 groupIndex = 0;
    if (!FindTrackGroupForModel(*animation, model->Name, &groupIndex)) {
        return halctool::Fail("%s: animation '%s' has no track group for model '%s'", FileName, AnimationName,
                              model->Name);
    }
    const track_group* group = animation->TrackGroups[groupIndex];
    // A null track array counts as zero tracks, so each bone then prints its rest transform.
    const s32 trackCount = group->TransformTracks ? group->TransformTrackCount : 0;
    // All tracks are checked, even those that match no bone, before the first line is printed.
    for (s32 t = 0; t < trackCount; ++t) {
        const transform_track& track = group->TransformTracks[t];
        if (!Readable(track.PositionCurve) || !Readable(track.OrientationCurve) || !Readable(track.ScaleShearCurve)) {
            return halctool::Fail("%s: track '%s' has a curve of unknown format", FileName,
                                  track.Name ? track.Name : "");
        }
    }

    sample_context context{};
    // A NaN, infinite or negative duration becomes 0, which pins the clock to the start.
    const f32 duration = std::isfinite(animation->Duration) && animation->Duration > 0.0f ? animation->Duration : 0.0f;
    // The time is clamped, not looped: with a duration of 2.0, a time of 3.5 samples at 2.0 and -1
    // samples at 0.
    context.LocalClock = std::fmin(std::fmax(Time, 0.0f), duration);
    context.LocalDuration = duration;
    SetContextFrameIndex(&context, context.LocalClock, duration, animation->TimeStep);

    const skeleton& bones = *model->Skeleton;
    const s32 boneCount = bones.Bones ? bones.BoneCount : 0;
    for (s32 b = 0; b < boneCount; ++b) {
        const bone& bone = bones.Bones[b];
        const char* name = bone.Name ? bone.Name : "";
        const transform_track* track = nullptr;
        // The first track with the bone's name wins. An unnamed bone is searched for as "", while
        // unnamed tracks never match.
        for (s32 t = 0; t < trackCount && !track; ++t) {
            const char* trackName = group->TransformTracks[t].Name;
            if (trackName && std::strcmp(trackName, name) == 0) {
                track = &group->TransformTracks[t];
            }
        }
        if (!track) {
            PrintTransform(name, bone.Transform);
            continue;
        }
        bound_transform_track binding{};
        BindTransformTrack(*track, &binding);
        transform local{};
        local.Flags = 0;
        SampleTrackUUULocal(context, *track, binding, &local);
        PrintTransform(name, local);
    }
    return 0;
}

}  // namespace

int MarrowSampleCommand(int argc, char** argv) {
    if (argc < 1) {
        return halctool::Usage("marrow");
    }
    const char* fileName = argv[0];
    const char* animationName = nullptr;
    const char* modelName = nullptr;
    const char* timeText = nullptr;
    for (int i = 1; i < argc; ++i) {
        // An option that is last on the line has no value, fails this test and ends in the usage
        // text. A repeated option keeps its last value.
        if (std::strcmp(argv[i], "--animation") == 0 && i + 1 < argc) {
            animationName = argv[++i];
        } else if (std::strcmp(argv[i], "--time") == 0 && i + 1 < argc) {
            timeText = argv[++i];
        } else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
            modelName = argv[++i];
        } else {
            return halctool::Usage("marrow");
        }
    }
    if (!animationName || !timeText) {
        return halctool::Usage("marrow");
    }
    char* end = nullptr;
    errno = 0;
    const double time = std::strtod(timeText, &end);
    // The whole text must be a number: "1.5s" stops at the s, and an empty argument leaves end at
    // the start. errno catches values out of double's range, and isfinite rejects "inf" and "nan",
    // which strtod accepts.
    if (end == timeText || *end != '\0' || errno != 0 || !std::isfinite(time)) {
        return halctool::Fail("time must be a number of seconds, not '%s'", timeText);
    }

    first_error log;
    log_callback previous;
    // The callback holds the address of the local log, so the previous one is saved here and put
    // back before this function returns.
    GetLogCallback(&previous);
    SetLogCallback(log_callback{first_error::Collect, &log});
    file* file = ReadEntireFile(fileName);
    int status;
    if (!file) {
        status = halctool::Fail("%s: %s", fileName,
                                log.Message.empty() ? "not a readable animation file" : log.Message.c_str());
    } else {
        status = Sample(file, fileName, animationName, f32(time), modelName);
    }
    FreeFile(file);
    SetLogCallback(previous);
    return status;
}
