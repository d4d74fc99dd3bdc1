// halctool trainer DIR --class ID --animation NAME --time T [--picture OUT.png]:
// a class's trainer loaded from the disc root DIR as a workout loads it,
// NAME played as one step of one repetition at speed 1 and posed at T.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "animation_format/MarrowStoredStructures.h"
#include "base/core/Delegate.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PlatformPath.h"
#include "base/serialization/CastManager.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/ModelMeshBinding.h"
#include "engine/animation/WorldPose.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/Mesh.h"
#include "platform/dvd/DVD.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/TrainerPicture.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/Trainer.h"

namespace {

// The limit is half of the last digit that %.6f prints. A value such as -0.0000003 would print as
// -0.000000; here it becomes 0, so tiny rounding differences do not change the output's sign.
float Clean(float value) { return std::fabs(value) < 5e-7f ? 0.0f : value; }

// The pointers refer to argv and own nothing. A null picture means that none is wanted;
// TrainerCommand makes sure the other pointers are set before Run.
struct Options {
    const char* root = nullptr;
    const char* classId = nullptr;
    const char* animation = nullptr;
    const char* picture = nullptr;
    float time = 0.0f;
};

int Run(const Options& o) {
    std::error_code error;
    // The error_code form makes a missing path answer false where the plain form could throw.
    if (!std::filesystem::is_directory(o.root, error)) return halctool::Fail("'%s' is no folder", o.root);
    const std::filesystem::path root = std::filesystem::absolute(o.root, error);
    DVDSetRoot(root.c_str());
    FileSystem* fileSystem = FileSystem::Instance();
    GameShortcuts::SetAll(fileSystem);
    DataFileSystem::Instance()->Init();
    fileSystem->AddFileDevice(new DataFileDevice(), 1);
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    // Both shortcuts are written in terms of another shortcut, [PFP].
    fileSystem->SetShortcut("[CAM]", "[PFP]/Cameras");
    fileSystem->SetShortcut("[ANIM]", "[PFP]/Animations");
    CastManager::Instance()->Init();
    // The resource manager is handed the address of this local, so the callback has to be
    // withdrawn before the function ends.
    Delegate<String, const String&> marrowPath(&PlatformPath::Decode);
    MarrowResourceManager::Instance()->SetPlatformPathCallback(&marrowPath);
    // Runs on every return below, the early "no class" included. It is declared after marrowPath
    // and so is destroyed before it, which withdraws the callback while the delegate still exists.
    struct Cleanup {
        ~Cleanup() {
            MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
            WorkoutManager::Instance()->Exit();
        }
    } cleanup;

    CData::ClassInfo info;
    if (!manager->GetClassById(String(o.classId), info)) return halctool::Fail("no class '%s'", o.classId);
    TrainerPicture picture;
    Trainer::InitRenderTargets();
    int status = 0;
    {
        // The enclosing block ends the trainer's life before ExitRenderTargets runs. Failures
        // inside it set status and do not return, so that call is reached in each case.
        Trainer trainer(info.character);
        if (!trainer.Initialize(info)) {
            status = halctool::Fail("class '%s': no model for trainer '%s'", o.classId, info.character.c_str());
        } else {
            // The step is passed by address to PlayExerciseStep and holds the stub that the load
            // receives, so it has to live until the trainer has stopped.
            ExerciseStep step;
            step.repetitions = 1;
            step.duration = 1.0f;
            // For a class ID "abc" this gives [PP]\datafiles\abc_anims.dat. The archive is open
            // just around the load.
            const String archive = String("[PP]\\datafiles\\") + info.classID + String("_anims.dat");
            DataFileSystem::Instance()->Open(archive.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0);
            AnimationStub* stub = &step.animationStub;
            trainer.LoadExerciseAnimation(String(o.animation), stub, false);
            DataFileSystem::Instance()->Close(archive.c_str(), false);
            trainer.Start();
            trainer.PlayExerciseStep(&step, 0.0f, step.duration);
            // The clock is put at T first and the update then advances by 0, so the pose is taken
            // at T itself and not a frame later.
            trainer.SetClock(o.time, 0, true);
            trainer.Update(0.0f);
            const AnimationControl* control = trainer.GetAnimationLoader().GetCurrentControl();
            AnimatedModel* model = trainer.GetModel();
            // The load above reports nothing here; a missing animation shows up as no current
            // control after the update.
            if (control == nullptr) {
                status = halctool::Fail("no animation '%s' for trainer '%s'", o.animation, info.character.c_str());
            } else {
                for (const ModelMeshBinding* binding : model->GetBindings()) {
                    const Mesh* mesh = binding->GetMesh();
                    // A mesh without a vertex buffer is still listed, with 0 vertices.
                    const unsigned vertices = mesh->vertexBuffer ? mesh->vertexBuffer->GetVertexCount() : 0u;
                    std::printf("mesh %s %u\n", binding->GetMeshData().GetName(), vertices);
                }
                std::printf("control %.6f %.6f %d %.6f\n", double(control->GetWeight()), double(control->GetSpeed()),
                            control->GetLoopIndex(), double(control->GetLocalClock()));
                const AxisAlignedBox& box = model->boundingBox;
                std::printf("box %.6f %.6f %.6f %.6f %.6f %.6f\n", double(Clean(box.min.x)), double(Clean(box.min.y)),
                            double(Clean(box.min.z)), double(Clean(box.max.x)), double(Clean(box.max.y)),
                            double(Clean(box.max.z)));
                const marrow_model* item = model->GetModel().GetItem();
                const u32 bones = model->GetModel().GetBoneCount();
                // One index serves both the skeleton's name table and the world pose, so a name
                // and its matrix belong to the same bone. Each line is the name and 16 numbers in
                // stored order; a bone without a name leaves its place blank.
                for (u32 b = 0; b < bones; ++b) {
                    const char* name = item->Skeleton->Bones[b].Name;
                    std::printf("%s", name ? name : "");
                    const f32* m = MarrowGetWorldPose4x4(model->GetWorldPose()->GetResource(), s32(b));
                    for (int k = 0; k < 16; ++k) std::printf(" %.6f", double(Clean(m[k])));
                    std::printf("\n");
                }
                // Drawn last from the same pose. If it fails, the text is already printed, and the
                // trainer is still stopped and the targets released.
                if (o.picture != nullptr && !picture.Render(trainer, o.picture)) {
                    status = halctool::Fail("cannot write %s", o.picture);
                }
            }
            trainer.Stop();
        }
    }
    Trainer::ExitRenderTargets();
    return status;
}

// After DIR the arguments are read as pairs of option and value, hence the step of 2. If an option
// is repeated, the last value counts.
int TrainerCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("trainer");
    Options o;
    o.root = argv[0];
    const char* timeText = nullptr;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return halctool::Usage("trainer");
        if (std::strcmp(argv[i], "--class") == 0) {
            o.classId = argv[i + 1];
        } else if (std::strcmp(argv[i], "--animation") == 0) {
            o.animation = argv[i + 1];
        } else if (std::strcmp(argv[i], "--time") == 0) {
            timeText = argv[i + 1];
        } else if (std::strcmp(argv[i], "--picture") == 0) {
            o.picture = argv[i + 1];
        } else {
            return halctool::Usage("trainer");
        }
    }
    if (o.classId == nullptr || o.animation == nullptr || timeText == nullptr) return halctool::Usage("trainer");
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    o.time = std::strtof(timeText, &end);
    // "1.5" passes. "1.5s" stops at the s, a text without a number leaves end at its start, "1e99"
    // sets errno, and "inf" and "nan" parse well but are not finite.
    if (errno != 0 || end == timeText || *end != '\0' || !std::isfinite(o.time)) {
        return halctool::Fail("'%s' is not a time in seconds", timeText);
    }
    return Run(o);
}

}  // namespace

// The text describes the lines Run prints, in their order, so a changed printf there needs a
// change here too.
HALCTOOL_COMMAND("trainer",
                 "  trainer DIR --class ID --animation NAME --time T [--picture OUT.png]\n"
                 "                    a class's trainer posed by the runtime: 'mesh NAME VERTICES' per mesh,\n"
                 "                    'control WEIGHT SPEED LOOPINDEX LOCALCLOCK', 'box' and its six bounds,\n"
                 "                    then every bone's world matrix as marrow pose prints it",
                 TrainerCommand);
