/*
 * Loads a trainer's model, face and settings from its archives, feeds workout steps to the body's
 * animation loader and the face, and draws the result with four lightmaps. The lightmaps are
 * shared by all trainers and must exist before Initialize, which loads their light ramps. A
 * workout runs as Start, PlayExerciseStep for the steps in order, then RegisterEndOfSequences;
 * after that a frame sets the clock, updates, renders the lightmaps in VfxPreRender and draws in
 * Render3d. The environment model owns the animated model, and model is only a pointer to it.
 */
#include "workout/trainer/Trainer.h"

#include <cstdio>

#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/AmbientSettingsWii.h"
#include "effects/CharacterShaderSettingsWii.h"
#include "effects/DirectionalLight.h"
#include "effects/DynamicLightmap.h"
#include "effects/MaterialCastUtil.h"
#include "effects/MaterialLoader.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/WorldPose.h"
#include "engine/device/RenderTarget.h"
#include "engine/models/Mesh.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "workout/data/ClassInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/data/AnimationInfo.h"
#include "workout/trainer/EnvironmentModel.h"
#include "workout/trainer/FaceAnimation.h"

namespace {

// Not owned by a trainer: InitRenderTargets makes them and ExitRenderTargets deletes them, while a
// trainer's destructor unloads only the ramps. They may be null, so users test them.
DynamicLightmap* lightmaps[Trainer::LIGHTMAP_COUNT] = {};

const char* const kTrainerCast = "Trainer";
const char* const kGlobalSettingsCast = "GlobalTrainerSettings";
// Lightmap i is bound to texture unit 3 + i.
constexpr unsigned kFirstLightmapUnit = 3;

CastTree* Casts() { return CastManager::Instance()->GetCastTree(); }

// The ramp is loaded even for an inactive light, because PrepareLightmaps later switches such
// lights on by colour and direction alone.
void SetLight(DynamicLightmap& map, unsigned i, const Vector3& direction, const Color& color, const char* ramp,
              bool active) {
    DynamicLightmapLight& light = map.lights[i];
    light.direction = direction;
    light.color = color;
    light.LoadLightRamp(String(ramp));
    light.active = active;
}

}  // namespace

Trainer::Trainer(const String& trainerName) : settings("TrainerSettings"), name(trainerName) {}

// Each settings object leaves its cast before it is destroyed, so no cast is left with a dead
// member. The order below also matters for the model: the animation loader lets go of it before
// the environment model deletes it.
Trainer::~Trainer() {
    if (CastTree* tree = Casts()) {
        if (Cast* global = tree->GetCast(String(kGlobalSettingsCast))) {
            global->RemoveMember(&settings);
            tree->DestroyCast(global);
        }
        Cast* trainerCast = tree->GetCast(String(kTrainerCast));
        // Either can be absent, for example when Initialize never ran.
        if (trainerCast != nullptr && CharacterShaderSettingsWii::GetSettings() != nullptr) {
            trainerCast->RemoveMember(CharacterShaderSettingsWii::GetSettings());
        }
        CharacterShaderSettingsWii::DestroySetttings();
        if (trainerCast != nullptr) {
            tree->DestroyCast(trainerCast);
        }
        if (materialCastName.Length() > 0) {
            tree->DestroyCast(materialCastName);
        }
    } else {
        CharacterShaderSettingsWii::DestroySetttings();
    }
    animationLoader.Exit();
    model = nullptr;
    delete environmentModel;  // and with it the model
    environmentModel = nullptr;
    delete face;
    face = nullptr;
    // Mirrors SetUpLightmaps: these two maps have a ramp on every light, the rim maps below on
    // light 0 only.
    for (Lightmap which : {DEFAULT_LIGHTMAP, SKIN_LIGHTMAP}) {
        if (DynamicLightmap* map = lightmaps[which]) {
            for (DynamicLightmapLight& light : map->lights) light.UnloadLightRamp();
        }
    }
    for (Lightmap which : {RIM_LIGHTMAP, SKIN_RIM_LIGHTMAP}) {
        if (DynamicLightmap* map = lightmaps[which]) {
            map->lights[0].UnloadLightRamp();
        }
    }
}

// Fills only empty slots, so a second call changes nothing.
void Trainer::InitRenderTargets() {
    for (DynamicLightmap*& map : lightmaps) {
        if (map == nullptr) {
            map = new DynamicLightmap;
            map->Init();
        }
    }
}

void Trainer::ExitRenderTargets() {
    for (DynamicLightmap*& map : lightmaps) {
        delete map;
        map = nullptr;
    }
}

// One map answers for all, since they are made and deleted together.
bool Trainer::AreRenderTargetsInitialised() { return lightmaps[DEFAULT_LIGHTMAP] != nullptr; }

DynamicLightmap* Trainer::GetLightmap(Lightmap which) { return which < LIGHTMAP_COUNT ? lightmaps[which] : nullptr; }

// The part up to and including the first underscore: "ab_coach" gives "ab_". A name without one is
// returned whole. Face files and face bones are looked up with this prefix.
String Trainer::GetPrefix() const {
    const int underscore = name.Find('_');
    return underscore >= 0 ? name.SubString(0, underscore + 1) : name;
}

// Runs in a fixed order: settings, archive, casts, model, lightmaps, then the face from its own
// archive. On failure it returns false and leaves the settings and casts for the destructor to
// remove.
bool Trainer::Initialize(const CData::ClassInfo& info) {
    model = nullptr;
    CharacterShaderSettingsWii::CreateSettings();
    const String archive = String("[PP]/datafiles/") + name + String(".dat");
    DataFileSystem::Instance()->Open(archive.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0);

    if (CastTree* tree = Casts()) {
        // A cast left from an earlier trainer still holds the character settings as a member, so
        // it is emptied and replaced.
        if (Cast* old = tree->GetCast(String(kTrainerCast))) {
            old->RemoveMember(CharacterShaderSettingsWii::GetSettings());
            tree->DestroyCast(old);
        }
        Cast* trainerCast = tree->CreateCast(String(kTrainerCast), CAST_TYPE_EXTERNAL);
        trainerCast->AddMember(CharacterShaderSettingsWii::GetSettings(), CAST_TYPE_EXTERNAL);

        Cast* global = tree->GetCast(String(kGlobalSettingsCast));
        // An existing cast is kept with its file name; this trainer's settings join it before the
        // load.
        if (global == nullptr) {
            global = tree->CreateCast(String(kGlobalSettingsCast), CAST_TYPE_EXTERNAL);
            global->SetFilename(String("[CP]/Characters/TrainerSettings"));
        }
        global->AddMember(&settings, CAST_TYPE_EXTERNAL);
        tree->Load(String(kGlobalSettingsCast));
    }

    const String folder = String("[WO_CHAR]\\") + name;
    // [TEXPATH] exists only until RemoveShortcut below. Whatever reads textures through it, the
    // materials and the light ramps of SetUpLightmaps, has to run in between.
    FileSystem::Instance()->SetShortcut("[TEXPATH]", (folder + String("\\Textures")).c_str());
    model = LoadAnimatedModel(folder + String("\\") + name + String("_skeleton.mrw"),
                              folder + String("\\") + name + String("_body_mesh.mrw"), info);
    if (model != nullptr) {
        // The face builds its cast name from the model's name, so this must come before
        // face->Init.
        model->SetName(name);
    }
    animationLoader.Initialize(model, &settings);
    if (model != nullptr) {
        // Takes over the model: deleting the environment model deletes it too.
        environmentModel = new EnvironmentModel(model);
        environmentModel->Init();
    }
    SetUpLightmaps();
    FileSystem::Instance()->RemoveShortcut("[TEXPATH]");
    // Unmounted on every path: a failed trainer must not leave its archive
    // shadowing the disc.
    DataFileSystem::Instance()->Close(archive.c_str(), false);
    if (model == nullptr) {
        return false;
    }
    // The archive goes by the first two characters of the name and not by GetPrefix: "ab_coach"
    // opens "ab_face_animations.dat".
    const String faceArchive = String::Create("[PP]/datafiles/%s_face_animations.dat", name.SubString(0, 2).c_str());
    DataFileSystem::Instance()->Open(faceArchive.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0);
    face = new FaceAnimation(this, model->GetModel(), nullptr);
    // The face asks for its files to be loaded at once, which is why the archive can be closed on
    // the next line.
    face->Init(GetPrefix());
    DataFileSystem::Instance()->Close(faceArchive.c_str(), false);
    return true;
}

// Sets the starting lights and loads all ramps. It is const, yet it changes the shared lightmaps.
// The rim maps use light 0 alone.
void Trainer::SetUpLightmaps() const {
    for (DynamicLightmap* map : lightmaps) {
        if (map != nullptr) map->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const Vector3 down(0, -1, 0);
    const Vector3 none(0, 0, 0);
    const Vector3 front(0, 0, 1);
    const Color off(0, 0, 0, 0);
    if (DynamicLightmap* map = lightmaps[DEFAULT_LIGHTMAP]) {
        SetLight(*map, 0, down, Color(255, 255, 255, 255), "[TEXPATH]\\default_lightramp.tga", true);
        // Left dark here; PrepareLightmaps turns lights 1 to 3 on once there are ambient settings.
        for (unsigned i = 1; i < DynamicLightmap::kLights; ++i) {
            SetLight(*map, i, none, off, "[TEXPATH]\\ambient_lightramp.tga", false);
        }
    }
    if (DynamicLightmap* map = lightmaps[SKIN_LIGHTMAP]) {
        SetLight(*map, 0, down, Color(255, 255, 255, 255), "[TEXPATH]\\skin_lightramp.tga", true);
        // The skin map has this additional light, so its ambient lights start at 2 and not at 1.
        SetLight(*map, 1, down, Color(255, 255, 255, 0), "[TEXPATH]\\subdermal_lightramp.tga", true);
        for (unsigned i = 2; i < DynamicLightmap::kLights; ++i) {
            SetLight(*map, i, none, off, "[TEXPATH]\\ambient_lightramp.tga", false);
        }
    }
    if (DynamicLightmap* map = lightmaps[RIM_LIGHTMAP]) {
        SetLight(*map, 0, front, Color(128, 128, 128, 0), "[TEXPATH]\\default_rim_lightramp.tga", true);
    }
    if (DynamicLightmap* map = lightmaps[SKIN_RIM_LIGHTMAP]) {
        SetLight(*map, 0, front, Color(128, 128, 128, 0), "[TEXPATH]\\skin_rim_lightramp.tga", true);
    }
}

// Returns a model the caller must hand on, or null when a file is missing, the skeleton file holds
// no model data or no model can be made from it. Each way out after a stub is made releases what
// was created so far.
AnimatedModel* Trainer::LoadAnimatedModel(const String& skeletonFile, const String& meshFile,
                                          const CData::ClassInfo& info) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    if (!manager->FileExists(skeletonFile) || !manager->FileExists(meshFile)) {
        return nullptr;
    }
    MaterialCastUtil materialCast(meshFile);
    // Kept as a member so that the destructor can destroy the material cast, even when loading
    // fails further down.
    materialCastName = materialCast.GetCastName();
    if (CastTree* tree = Casts()) {
        if (Cast* trainerCast = tree->GetCast(String(kTrainerCast))) {
            // Initialize made this cast without a file name, since folder and model name are known
            // only from the mesh file.
            trainerCast->SetFilename(
                String::Create("%strainer_%s", materialCast.GetCastFolder().c_str(),
                               materialCast.GetModelName().c_str()));
            tree->Load(String(kTrainerCast));
        }
    }
    MaterialLoader materials(materialCast.GetCast(), String("[TEXPATH]"), true);

    MarrowFile* skeleton = manager->CreateFileStub(skeletonFile);
    if (skeleton == nullptr) {
        return nullptr;
    }
    manager->LoadFileStub(skeleton);
    if (skeleton->GetModelDataCount() == 0) {
        skeleton->RemoveReference();
        return nullptr;
    }
    AnimatedModel* animated = skeleton->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
    // Released before the null test, so both outcomes drop the stub's reference once.
    skeleton->RemoveReference();
    // A skeleton whose poses its file or the heaps cannot spare makes no trainer.
    if (animated == nullptr) {
        return nullptr;
    }

    MarrowFile* meshes = manager->CreateFileStub(meshFile);
    if (meshes == nullptr) {
        delete animated;
        return nullptr;
    }
    manager->LoadFileStub(meshes);
    // The meshes together stay within what the file's build limit has left
    // (as a model's meshes stay within its grant): taken in order, a mesh
    // that would pass it is left out.
    const u64 room = meshes->GetUngrantedBuildBytes();
    u64 made = 0;
    const String shoe("shoe");
    for (u32 i = 0; i < meshes->GetMeshDataCount(); ++i) {
        MeshData meshData = meshes->GetMeshData(i);
        // Matches "shoe" anywhere in the mesh name, in upper or lower case.
        if (info.hideShoes && String(meshData.GetName()).FindNoCase(shoe) >= 0) {
            continue;
        }
        const u64 bytes = meshData.GetBuildBytes();
        // Written as a subtraction so that the sum cannot overflow, with made > room tested first
        // so that the subtraction cannot wrap. With room 100 and made 70, a mesh of 40 is left
        // out, and a later one of 20 still goes in and makes 90.
        if (made > room || bytes > room - made) {
            std::fprintf(stderr, "Trainer: mesh \"%s\" left out: the file's meshes would make over %llu bytes\n",
                         meshData.GetName(), (unsigned long long)room);
            continue;
        }
        // Counted before the mesh is made, so one that CreateMesh fails on still uses up its
        // share.
        made += bytes;
        MaterialShaderAssembly::Description description;
        description.modelName = name;
        Mesh* mesh = meshData.CreateMesh(description);
        if (mesh != nullptr) {
            animated->AddMesh(mesh, meshData);
        }
    }
    meshes->RemoveReference();
    return animated;
}

void Trainer::LoadExerciseAnimation(const String& animationName, AnimationStub*& stub, bool loadNow) {
    animationLoader.LoadExerciseAnimation(animationName, stub, loadNow);
}

void Trainer::LoadFaceAnimation(const String& animationName, AnimationStub*& stub, bool loadNow) {
    animationLoader.LoadFaceAnimation(animationName, stub, loadNow);
}

// Empties the face's plan before the steps of the new workout are registered, or they would be
// added after the old ones.
void Trainer::Start() {
    if (face != nullptr) face->Clear();
    animationLoader.Start();
}

void Trainer::Stop() { animationLoader.Stop(); }

// The face gets durations and no offset: it places a step by the sum of those before it. Steps
// must therefore come in play order, and one without animation info is still registered, as
// normal, to keep the sum right.
void Trainer::PlayExerciseStep(ExerciseStep* step, float clockOffset, float duration) {
    if (model == nullptr || step == nullptr) {
        return;
    }
    if (face != nullptr) {
        const auto mood = step->animationInfo != nullptr ? step->animationInfo->mood : CData::AnimationInfo::MOOD_NORMAL;
        face->RegisterMoodDuration(mood, duration);
    }
    animationLoader.RegisterStep(step, clockOffset);
}

void Trainer::RegisterEndOfSequences() {
    if (face != nullptr) face->RegisterEndOfSequences();
}

void Trainer::SetMotionTrailColor(const CData::ClassInfo*) {}

// Belongs before Update in a frame, because the face finds its place in the plan by this clock.
void Trainer::SetClock(float time, unsigned long index, bool changed) {
    animationLoader.SetClock(time, index, changed);
    if (face != nullptr) face->SetClock(time);
}

void Trainer::SetTransformation(const Transformation& t) {
    if (model != nullptr) {
        model->transformation = t;
    }
    if (environmentModel != nullptr) {
        environmentModel->transformation = t;
    }
}

// The face has to come after the body is sampled into the local pose and before the world pose is
// built from it. Earlier, its work would be sampled over; later, it would not reach the meshes.
void Trainer::Update(float dt) {
    animationLoader.UpdateBlending(dt);
    if (model == nullptr) {
        return;
    }
    model->clock += dt;
    model->SampleAnimations(*model->GetLocalPose());
    if (face != nullptr) {
        face->Update(dt);
        face->Affect(model->GetLocalPose());
    }
    model->BuildWorldPose(*model->GetLocalPose(), *model->GetWorldPose());
    model->DeformMeshes(*model->GetWorldPose());
    // The qualified name calls Model's own Update without virtual dispatch. The animation steps
    // have been done by hand above, with the face in between.
    model->Model::Update(dt);
    model->ComputeBoundingBox();
}

// Copies the current scene light, ambient lights and character settings into the four maps, then
// updates them. A missing source leaves the values set before, and without all four maps nothing
// is done.
void Trainer::PrepareLightmaps(float dt) const {
    DynamicLightmap* defaultMap = lightmaps[DEFAULT_LIGHTMAP];
    DynamicLightmap* skinMap = lightmaps[SKIN_LIGHTMAP];
    DynamicLightmap* rimMap = lightmaps[RIM_LIGHTMAP];
    DynamicLightmap* skinRimMap = lightmaps[SKIN_RIM_LIGHTMAP];
    if (defaultMap == nullptr || skinMap == nullptr || rimMap == nullptr || skinRimMap == nullptr) {
        return;
    }
    const CharacterShaderSettingsWii* character = CharacterShaderSettingsWii::GetSettings();
    if (character != nullptr) {
        defaultMap->color = Color(1.0f, 1.0f, 1.0f, character->specularIntensity);
        skinMap->color = Color(1.0f, 1.0f, 1.0f, character->skinSpecularIntensity);
    }
    // Without a level there is no scene light: the set-up of Initialize stays.
    if (const DirectionalLight* light = DirectionalLight::Get()) {
        const Vector3 direction = light->GetLightDirection();
        for (DynamicLightmap* map : {defaultMap, skinMap}) {
            map->lights[0].direction = direction;
            map->lights[0].color = light->color;
            map->lights[0].active = true;
            map->clearWithAmbient = true;
            map->ambientColor = light->ambientColor;
        }
        if (character != nullptr) {
            // Light 1 of the skin map follows the main light's direction, as a grey of this
            // strength.
            const float s = character->subdermalIntensity;
            skinMap->lights[1].direction = direction;
            skinMap->lights[1].color = Color(s, s, s, 0.0f);
            skinMap->lights[1].active = true;
        }
    }
    if (AmbientSettingsWii* ambient = AmbientSettingsWii::GetSettings()) {
        for (unsigned i = 0; i < 3; ++i) {
            Color color = ambient->GetAmbientColor(i);
            // The maps carry the specular intensity in the alpha of their colour; the ambient
            // lights add none of their own, like the subdermal light.
            color.a = 0.0f;
            const Vector3 direction = ambient->GetAmbientLightDirection(i);
            // Ambient lights 0 to 2 go to lights 1 to 3 of the default map and 2 to 4 of the skin
            // map, past the subdermal light. A map therefore needs at least five lights.
            for (DynamicLightmapLight* light : {&defaultMap->lights[i + 1], &skinMap->lights[i + 2]}) {
                light->color = color;
                light->direction = direction;
                light->active = true;
            }
        }
    }
    defaultMap->Update(dt);
    skinMap->Update(dt);
    if (character != nullptr) {
        // Only the colour changes: the rim lights keep the direction (0, 0, 1) given in
        // SetUpLightmaps.
        rimMap->lights[0].color = character->rimColor;
    }
    rimMap->Update(dt);
    if (character != nullptr) {
        skinRimMap->lights[0].color = character->skinRimColor;
    }
    skinRimMap->Update(dt);
}

// Refreshes the lights with no time passing, then renders the maps that Render3d binds, so it must
// run first in a frame.
void Trainer::VfxPreRender() const {
    PrepareLightmaps(0.0f);
    const Matrix4 view = RenderEngine::Instance()->GetViewMatrix();
    for (Lightmap which : {DEFAULT_LIGHTMAP, SKIN_LIGHTMAP}) {
        if (lightmaps[which] != nullptr) lightmaps[which]->Render(view);
    }
    for (Lightmap which : {RIM_LIGHTMAP, SKIN_RIM_LIGHTMAP}) {
        // The rim maps get the identity matrix in place of the view, so the camera's turn does not
        // enter them.
        if (lightmaps[which] != nullptr) lightmaps[which]->Render(Matrix4::IDENTITY);
    }
}

// Draws through the environment model, and does nothing without one. With withoutLightmaps set,
// the texture units are left untouched.
void Trainer::Render3d(bool withoutLightmaps) const {
    if (environmentModel == nullptr) {
        return;
    }
    const bool bind = !withoutLightmaps;
    if (bind) {
        for (unsigned i = 0; i < LIGHTMAP_COUNT; ++i) {
            if (lightmaps[i] == nullptr || lightmaps[i]->GetRenderTarget() == nullptr) continue;
            const TextureImpl* impl = lightmaps[i]->GetRenderTarget()->GetTexture()->GetImpl();
            if (impl != nullptr) TextureUnit::Bind(kFirstLightmapUnit + i, impl->GetTexObj(), impl);
        }
    }
    environmentModel->Queue();
    if (bind) {
        // Repeats the tests of the binding loop, so the units released are those that were bound.
        for (unsigned i = 0; i < LIGHTMAP_COUNT; ++i) {
            if (lightmaps[i] == nullptr || lightmaps[i]->GetRenderTarget() == nullptr) continue;
            const TextureImpl* impl = lightmaps[i]->GetRenderTarget()->GetTexture()->GetImpl();
            if (impl != nullptr) TextureUnit::Unbind(kFirstLightmapUnit + i, impl->GetTexObj());
        }
    }
}

void Trainer::Render2d() const {}
