// The workout's own loaders as the program runs them: the localisation
// database's files, the trainer's face settings with the face's planning,
// and the trainer's packed exercise animations.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/String.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PlatformPath.h"
#include "base/serialization/CastManager.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "platform/dvd/DVD.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/halctool/HalcTool.h"
#include "tools/trainergen/TrainerDescription.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/loca/LocaDB.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/EyeMotion.h"
#include "workout/trainer/FaceAnimation.h"
#include "workout/trainer/Trainer.h"

namespace fuzz {

int GameLoaders::LocaFile(const char* path) {
    // The input is the global file: "[LOCADB]" is its folder, as start-up
    // reads "[LOCADB]/palvo__global.xml"; then every language is chosen in
    // turn (their files are missing) and every line looked up by key and id.
    FileSystem* files = FileSystem::Instance();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    files->SetShortcut("[LOCADB]", folder.c_str());
    LocaDB* db = LocaDB::Instance();
    db->Exit();
    db->Init();
    std::vector<String> languages;
    db->GetLanguages(languages);
    for (const String& language : languages) db->SetLanguageToUse(language);
    const CData::LocaInfo* info = db->GetLocaInfo();
    size_t found = 0;
    if (info != nullptr) {
        for (const CData::LocaInfo::Entry& entry : info->GetSections()) {
            const String key((std::string(entry.section) + entry.name).c_str());
            found += info->TryGetTranslationFromKey(key) != nullptr ? 1 : 0;
            CData::SectionInfo copy;
            found += info->CopyRndSectionInfo(key, copy) ? 1 : 0;
        }
        for (size_t id = 0; id < info->GetNumIdSlots(); ++id) found += info->TryGetSectionInfoById(id) != nullptr ? 1 : 0;
        found += info->TryGetSectionInfoById(0xFFFFFFFFul) != nullptr ? 1 : 0;
    }
    db->Exit();
    files->SetShortcut("[LOCADB]", "[CP]/Localization");
    (void)found;
    return 0;
}

}  // namespace fuzz

namespace fuzz {
namespace {

constexpr const char* kTrainer = "demo_trainer";  // the demo disc's animations are made for it

// `halctool marrow build` of xml into disc/relative.
bool BuildMarrow(const std::filesystem::path& disc, const std::string& relative, const std::string& xml) {
    const std::filesystem::path out = disc / relative;
    std::error_code ignored;
    std::filesystem::create_directories(out.parent_path(), ignored);
    const std::filesystem::path description = disc / (relative + ".xml");
    {
        std::FILE* f = std::fopen(description.c_str(), "wb");
        if (f == nullptr) return false;
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
    }
    std::string args[] = {"marrow", "build", description.string(), out.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    const bool built = halctool::RunCommand(4, argv) == 0;
    std::filesystem::remove(description, ignored);
    return built;
}

// A folder removed with everything in it when the process ends.
struct OwnFolder {
    std::filesystem::path path;
    ~OwnFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A generated trainer with every face animation (moods 1 s, transitions
// 0.5 s, blinks 0.2 s, eye looks 0.25 s), made once per process in a folder
// of its own under the temporary folder.
const std::filesystem::path& TrainerDisc() {
    static const OwnFolder disc{[] {
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("fuzz_trainer_" + std::to_string(::getpid()));
        trainergen::Options options;
        options.name = kTrainer;
        options.textured = false;
        const std::string folder = std::string("wii/Characters/") + kTrainer + "/";
        BuildMarrow(root, folder + kTrainer + "_skeleton.mrw", trainergen::SkeletonXml(options));
        BuildMarrow(root, folder + kTrainer + "_body_mesh.mrw", trainergen::BodyMeshXml(options));
        const std::string faces = folder + "FaceAnimations/";
        const std::pair<const char*, float> lengths[] = {{"mood", 1.0f}, {"to", 0.5f}, {"blink", 0.2f}, {"eye", 0.25f}};
        for (const auto& [kind, seconds] : lengths) {
            BuildMarrow(root, faces + "source_" + kind + ".mrw", trainergen::WaveXml(options, "face", seconds));
        }
        auto copy = [&](const char* kind, const String& name) {
            std::error_code ignored;
            std::filesystem::copy_file(root / (faces + "source_" + kind + ".mrw"), root / (faces + name.c_str()),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        };
        const String prefix("demo_");  // the trainer's name up to its first "_"
        for (int i = 0; i < 24; ++i) {
            if (i >= 15 && (i - 15) / 3 == (i - 15) % 3) continue;  // no transition to the same mood
            copy(i < 15 ? "mood" : "to", FaceAnimation::GetFileName(prefix, i));
        }
        copy("blink", prefix + String("face_anim_blinkFull.mrw"));
        copy("blink", prefix + String("face_anim_blinkHalf.mrw"));
        for (int i = 0; i < 32; ++i) copy("eye", EyeMotion::GetFileName(prefix, i));
        return root;
    }()};
    return disc.path;
}

// The game's shortcuts, casts and animation path callback over the trainer's
// disc while a loader runs; the file system's own state is put back after.
class TrainerFiles {
public:
    TrainerFiles() : callback(&PlatformPath::Decode) {
        DVDSetRoot(TrainerDisc().c_str());
        FileSystem* files = FileSystem::Instance();
        files->Init();
        GameShortcuts::SetAll(files);
        files->SetShortcut("[WO_CHAR]", "[PFP]/Characters");
        files->SetShortcut("[ANIM]", "[PFP]/Animations");
        CastManager::Instance()->Init();
        Marrow::Init();
        MarrowUtil::Init();
        MarrowResourceManager::Instance()->SetPlatformPathCallback(&callback);
    }
    ~TrainerFiles() {
        MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
        MarrowUtil::Exit();
        Marrow::Exit();
        CastManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
    }
    TrainerFiles(const TrainerFiles&) = delete;
    TrainerFiles& operator=(const TrainerFiles&) = delete;

private:
    Delegate<String, const String&> callback;
};

// Copies the input to disc/relative (and removes `other`, its other form).
bool PlaceInput(const char* path, const std::filesystem::path& relative, const std::filesystem::path& other) {
    std::error_code failed;
    std::filesystem::create_directories((TrainerDisc() / relative).parent_path(), failed);
    std::filesystem::remove(TrainerDisc() / other, failed);
    std::filesystem::copy_file(path, TrainerDisc() / relative, std::filesystem::copy_options::overwrite_existing,
                               failed);
    return !failed;
}

}  // namespace

int GameLoaders::FaceSettings(const char* path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    const std::string base = std::string("wii/Characters/") + kTrainer + "/" + kTrainer + "_Facial_animation";
    if (!PlaceInput(path, base + ext, base + (ext == ".bml" ? ".xml" : ".bml"))) {
        return halctool::Fail("'%s': could not place the input", path);
    }
    int status = 0;
    {
        TrainerFiles files;
        Trainer trainer{String(kTrainer)};
        if (!trainer.Initialize(CData::ClassInfo()) || trainer.GetFace() == nullptr) {
            status = halctool::Fail("'%s': the trainer did not initialise", path);
        } else {
            // A workout's registration: a long normal stretch, the other
            // moods, normal again; then the face played over it.
            FaceAnimation& face = *trainer.GetFace();
            face.Clear();
            const std::pair<CData::AnimationInfo::MoodType, float> steps[] = {
                {CData::AnimationInfo::MOOD_NORMAL, 600.0f},
                {CData::AnimationInfo::MOOD_INTENSE, 300.0f},
                {CData::AnimationInfo::MOOD_RELAXED, 120.0f},
                {CData::AnimationInfo::MOOD_NORMAL, 60.0f}};
            for (const auto& [mood, seconds] : steps) face.RegisterMoodDuration(mood, seconds);
            face.RegisterEndOfSequences();
            for (int frame = 0; frame <= 12; ++frame) {
                face.SetClock(90.0f * float(frame));
                face.Update(1.0f / 60.0f);
                face.SetClock(90.0f * float(frame) + 0.1f);
                face.Update(1.0f / 60.0f);
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove(TrainerDisc() / (base + ext), ignored);
    return status;
}

int GameLoaders::TrainerAnimation(const char* path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    const std::string base = "wii/Animations/fz_clip";
    if (!PlaceInput(path, base + ext, base + (ext == ".mrrz" ? ".mrwz" : ".mrrz"))) {
        return halctool::Fail("'%s': could not place the input", path);
    }
    int status = 0;
    {
        TrainerFiles files;
        Trainer trainer{String(kTrainer)};
        if (!trainer.Initialize(CData::ClassInfo())) {
            status = halctool::Fail("'%s': the trainer did not initialise", path);
        } else {
            // Two steps of the clip, held in the cache and decoded as each
            // plays, the second fading in from the first; one loaded now.
            ExerciseStep steps[3];
            for (ExerciseStep& step : steps) {
                step.repetitions = 2;
                step.repetitionSeconds = 1.0f;
                step.duration = 2.0f;
            }
            for (int i = 0; i < 3; ++i) {
                AnimationStub* stub = &steps[i].animationStub;
                trainer.LoadExerciseAnimation(String("fz_clip"), stub, i == 2);
            }
            trainer.Start();
            for (int i = 0; i < 3; ++i) trainer.PlayExerciseStep(&steps[i], -2.0f * float(i), steps[i].duration);
            trainer.RegisterEndOfSequences();
            for (int frame = 0; frame <= 12; ++frame) {
                const float t = 0.5f * float(frame);
                trainer.SetClock(t, (unsigned long)std::min(2, int(t / 2.0f)), frame % 4 == 0);
                trainer.Update(1.0f / 60.0f);
            }
            trainer.Stop();
            status = steps[0].animationStub.cacheEntry != nullptr || steps[2].animationStub.animationData != nullptr
                         ? 0
                         : halctool::Fail("'%s': the trainer took no animation from it", path);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(TrainerDisc() / (base + ext), ignored);
    return status;
}

}  // namespace fuzz

namespace fuzz {

int GameLoaders::FitnessTest(const char* path) {
    const std::filesystem::path input(path);
    DVDSetRoot(input.parent_path().parent_path().c_str());
    const std::string name = "/" + input.parent_path().filename().string() + "/" + input.filename().string();
    CData::WorkoutMetaInfo record;
    WorkoutManager::Instance()->LoadFitnessTest(String(name.c_str()), &record);
    if (!record.IsFitnessTest()) return halctool::Fail("'%s': no fitness test read", path);
    // The results screen looks a player's value up by age, both ways.
    const CData::WorkoutMetaInfo::CFitnessTestValues& values = record.GetFitnessTestValuesToReach();
    for (unsigned age : {0u, 30u, 99u, 0xFFFFFFFFu}) {
        (void)values.GetValue(age, false);
        (void)values.GetValue(age, true);
    }
    return 0;
}

}  // namespace fuzz
