#pragma once
// Generated trainers on a test disc: the files come from trainergen's
// descriptions, built by halctool marrow build, and are read through the
// game's shortcuts ("[WO_CHAR]" = "[PFP]/Characters", "[ANIM]" =
// "[PFP]/Animations") with the animation path callback the game installs,
// so a name without extension finds its packed or plain form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/core/Delegate.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PlatformPath.h"
#include "base/serialization/CastManager.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/trainergen/TrainerDescription.h"

namespace trainertest {

// Builds `xml` into disc/relative (the form by its extension).
inline void Build(const std::filesystem::path& disc, const std::string& relative, const std::string& xml) {
    const std::filesystem::path out = disc / relative;
    std::filesystem::create_directories(out.parent_path());
    const std::filesystem::path description = disc / (relative + ".xml");
    tooltest::Spit(description, xml);
    const tooltest::run_result built =
        tooltest::RunHalctool("marrow build '" + description.string() + "' '" + out.string() + "'", disc);
    ASSERT_EQ(0, built.Status) << relative << ": " << built.Err;
    std::filesystem::remove(description);
}

// wii/Characters/NAME/NAME_skeleton.mrw and NAME_body_mesh.mrw.
inline void WriteTrainer(const std::filesystem::path& disc, const trainergen::Options& options,
                         bool withSkeleton = true) {
    const std::string folder = "wii/Characters/" + options.name + "/";
    if (withSkeleton) Build(disc, folder + options.name + "_skeleton.mrw", trainergen::SkeletonXml(options));
    Build(disc, folder + options.name + "_body_mesh.mrw", trainergen::BodyMeshXml(options));
}

// The game's shortcuts, casts and animation path callback, for a test's lifetime.
class GameFiles {
public:
    GameFiles() : callback(&PlatformPath::Decode) {
        FileSystem* files = FileSystem::Instance();
        GameShortcuts::SetAll(files);
        files->SetShortcut("[WO_CHAR]", "[PFP]/Characters");
        files->SetShortcut("[ANIM]", "[PFP]/Animations");
        files->SetShortcut("[CAM]", "[PFP]/Cameras");
        CastManager::Instance()->Init();
        Marrow::Init();  // runtime files read through the engine's files
        MarrowUtil::Init();  // the vertex member types meshes are built from
        MarrowResourceManager::Instance()->SetPlatformPathCallback(&callback);
    }
    ~GameFiles() {
        MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
        MarrowUtil::Exit();
        Marrow::Exit();
        CastManager::Instance()->Exit();
    }
    GameFiles(const GameFiles&) = delete;
    GameFiles& operator=(const GameFiles&) = delete;

private:
    Delegate<String, const String&> callback;
};

}  // namespace trainertest
