/*
 * Loads a level's scenery, either as an image group handed to the render queue or as an animation
 * file whose models are sorted into lists by name and shader. Init has to come first, since
 * loading and queueing stop without a level. Update advances the listed models, and Queue sends
 * the level's batch handlers and then the matching lists for one pass. The ownsModels flag, set
 * when the first model is stored, gates updating, drawing and deleting them.
 */
#include "effects/EnvironmentModelProxy.h"

#include <cmath>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/math/Matrix4.h"
#include "effects/DirectionalLight.h"
#include "effects/EnvironmentLevel.h"
#include "effects/MaterialCastUtil.h"
#include "effects/MaterialLoader.h"
#include "effects/WaterShader.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgOption.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/models/Mesh.h"
#include "engine/render/RenderEngine.h"

namespace {

// Zero counts as found, because the fragment may open the name.
bool NameHas(const char* name, const char* fragment) { return String(name).FindNoCase(String(fragment)) >= 0; }

// What one model of an animation file asks of the level: 0 nothing, 1 ocean,
// 2 water. The names decide before the shaders; "animate" never asks.
WaterRequirement WaterTest(const char* name, const Model& model) {
    // The names are tested inside the mesh loop, so a model without meshes asks for nothing
    // whatever it is called.
    for (const Mesh* mesh : model.meshes) {
        if (NameHas(name, "animate")) return WATER_REQUIREMENT_NONE;
        if (NameHas(name, "ocean")) return WATER_REQUIREMENT_OCEAN;
        if (NameHas(name, "water")) return WATER_REQUIREMENT_WATER;
        // A null mesh is skipped, and a batch with no shader fails the cast quietly, since
        // dynamic_cast of null gives null.
        for (u32 b = 0; mesh != nullptr && b < mesh->batchCount; ++b) {
            if (dynamic_cast<const WaterShader*>(mesh->batches[b].shader) != nullptr) return WATER_REQUIREMENT_WATER;
        }
    }
    return WATER_REQUIREMENT_NONE;
}

}  // namespace

// Groups leave the render queue before they are deleted, so the queue does not keep pointers to
// freed batches. Each model sits in exactly one list and is thus deleted once; the light and the
// level are not owned.
EnvironmentModelProxy::~EnvironmentModelProxy() {
    for (GimgModelGroup* group : modelGroups) {
        GimgRenderQueue::Instance()->Remove(*group);
        delete group;
    }
    modelGroups.clear();
    std::vector<Model*>* lists[] = {&generalModels, &cloudModels, &waterModels, &glassModels,
                                    &poolModels,    &animatedModels, &skyModels};
    for (std::vector<Model*>* list : lists) {
        if (ownsModels) {
            for (Model* model : *list) delete model;
        }
        list->clear();
    }
    animationPhases.clear();
}

void EnvironmentModelProxy::Init(DirectionalLight* light_, EnvironmentLevel* level_) {
    light = light_;
    level = level_;
}

bool EnvironmentModelProxy::AddModel(const String& path, MaterialCastUtil& castUtil) {
    if (level == nullptr) return false;
    MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
    const String decoded = FileSystem::Instance()->DecodePath(path);
    // Props are the level's game elements, never part of its static scene.
    if (path.Find(String("Props")) <= 0 && FileSystem::Instance()->FileExists(decoded.c_str()) &&
        AddModelImage(path, decoded)) {
        return true;
    }
    // Also reached when the image exists but holds no models, as AddModelImage then returns false.
    return AddAnimationFile(decoded);
}

bool EnvironmentModelProxy::AddModelImage(const String&, const String& decoded) {
    GimgModelGroup* group = new GimgModelGroup(decoded.c_str());
    // An empty group is dropped before the queue or the list knows of it.
    if (group->models.empty()) {
        delete group;
        return false;
    }
    // Model and mesh names are collected separately and duplicates stay: a model named "animate_a"
    // with two meshes of that name gives three entries. The level is called even when the list is
    // empty.
    std::vector<String> animated;
    for (const GimgModel* model : group->models) {
        if (model->GetName().FindNoCase(String("animate")) >= 0) animated.push_back(model->GetName());
        for (const GimgMesh* mesh : model->meshes) {
            if (mesh->name.FindNoCase(String("animate")) >= 0) animated.push_back(mesh->name);
        }
    }
    level->InitVegetationCount(animated);
    modelGroups.push_back(group);
    GimgRenderQueue::Instance()->Filter(*group, nullptr);
    if (light != nullptr) {
        for (const GimgOption* option : group->options) {
            // Options of type 0 carry the light's direction. If there are several, the last one
            // wins, and the normalised copy is renewed with it.
            if (option == nullptr || option->type != 0) continue;
            light->direction = Vector3(option->x, option->y, option->z);
            DirectionalLight::NormalizeDirection(light->direction, light->normalizedDirection);
        }
    }
    return true;
}

// Derives the animation file's name from the image's: "[WO_PFP_ENV]/park.gimg" becomes
// "[WO_ENV]/park.mrw". Returns true once the file is loaded, even if none of its models could be
// kept.
bool EnvironmentModelProxy::AddAnimationFile(const String& decoded) {
    String mrw = decoded;
    mrw.Replace(String("[WO_PFP_ENV]"), String("[WO_ENV]"));
    mrw.Replace(String("gimg"), String("mrw"));
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    if (!manager->FileExists(mrw)) return false;
    MarrowFile* file = manager->LoadFile(mrw);
    if (file == nullptr) return false;
    if (!file->IsLoaded()) {
        // The reference from LoadFile is given back on this way out as well as at the end.
        file->RemoveReference();
        return false;
    }
    for (u32 i = 0; i < file->GetModelDataCount(); ++i) {
        const ModelData data = file->GetModelData(i);
        if (data.GetMeshDataCount() == 0) continue;
        AnimatedModel* animated = data.CreateAnimatedModel(nullptr, nullptr);
        if (animated == nullptr) continue;
        Model* model = level->CreateEnvironmentModel(animated);
        // If the level makes no drawable, the animated model has no other owner and is deleted
        // here.
        if (model == nullptr) {
            delete animated;
            continue;
        }
        ownsModels = true;
        const char* name = data.GetName();
        model->SetName(String(name));
        // The test looks at the animated model, not at the level's drawable. It comes before the
        // name tests below, so a model named "pool" with a water shader goes to the water list,
        // while "animate_ocean" asks for nothing and goes to the animated one.
        const WaterRequirement water = WaterTest(name, *animated);
        if (water != WATER_REQUIREMENT_NONE) {
            waterModels.push_back(model);
            level->SetWaterRequired(water);
        } else if (NameHas(name, "animate")) {
            animatedModels.push_back(model);
            // Must grow together with animatedModels, because QueueAnimated uses one index for
            // both.
            animationPhases.push_back(0.0f);
        } else if (NameHas(name, "water") || NameHas(name, "ocean")) {
            // Only a model without meshes gets here, as WaterTest answers for the others; it is
            // listed, but the level is not told to provide water.
            waterModels.push_back(model);
        } else if (NameHas(name, "cloud")) {
            cloudModels.push_back(model);
        } else if (NameHas(name, "sky")) {
            skyModels.push_back(model);
        } else if (NameHas(name, "glass")) {
            glassModels.push_back(model);
        } else if (NameHas(name, "pool")) {
            poolModels.push_back(model);
        } else {
            generalModels.push_back(model);
        }
        const marrow_model* item = data.GetItem();
        const marrow::skeleton* skeleton = item != nullptr ? item->Skeleton : nullptr;
        // The model is already stored at this point, so only the search for a light is skipped.
        if (light == nullptr || skeleton == nullptr || skeleton->Bones == nullptr) continue;
        for (s32 b = 0; b < skeleton->BoneCount; ++b) {
            const marrow::bone& bone = skeleton->Bones[b];
            // Unlike the model names, bone names are matched with case. A later matching bone,
            // even in another model, replaces the direction.
            if (bone.Name == nullptr || String(bone.Name).Find(String("lightdirection")) < 0) continue;
            Matrix4 inverse;
            MarrowUtil::ConvertMarrowMatrixToMatrix4(bone.InverseWorldTransform, inverse);
            // For a bone that only turns and moves, the third row of its inverse is the bone's z
            // axis in world space.
            light->direction = Vector3(inverse(2, 0), inverse(2, 1), inverse(2, 2));
            DirectionalLight::NormalizeDirection(light->direction, light->normalizedDirection);
        }
    }
    file->RemoveReference();
    return true;
}

void EnvironmentModelProxy::QueueOwn(const std::vector<Model*>& models) const {
    for (Model* model : models) model->Queue();
}

void EnvironmentModelProxy::QueueAnimated() const {
    RenderEngine* engine = RenderEngine::Instance();
    for (size_t i = 0; i < animatedModels.size(); ++i) {
        // A fresh draw per model and frame: the sway does not follow a clock.
        const float r = Random::Float();
        Matrix4 sway = Matrix4::IDENTITY;
        // Shears x by y. The sine limits it to 0.025 per unit of height, so a point 4 units up
        // moves by 0.1 at most and one at height 0 stays still.
        sway(0, 1) = 0.025f * std::sin(0.025f * r + animationPhases[i]);
        // The matrix must be on the stack while the model queues itself, and is popped at once so
        // that the next model starts without it.
        engine->PushWorldMatrix(sway);
        animatedModels[i]->Queue();
        engine->PopWorldMatrix();
    }
}

void EnvironmentModelProxy::Update(float dt) {
    if (!ownsModels) return;
    const std::vector<Model*>* lists[] = {&generalModels, &cloudModels,    &waterModels, &glassModels,
                                          &poolModels,    &animatedModels, &skyModels};
    for (const std::vector<Model*>* list : lists) {
        for (Model* model : *list) model->Update(dt);
    }
    // Each phase gets its own random step on top of dt, so models that started together at 0 drift
    // apart.
    for (float& phase : animationPhases) phase += dt + 0.15f * Random::Float();
}

void EnvironmentModelProxy::Queue(int pass) const {
    if (level == nullptr) return;
    // One row of handler indices per pass, ended by -1. Row 1 queues 5 before 4, the sky before
    // the clouds.
    static const int passes[6][4] = {{0, 1, 2, 3}, {5, 4, -1, -1}, {7, -1, -1, -1},
                                     {6, -1, -1, -1}, {8, -1, -1, -1}, {9, -1, -1, -1}};
    // A pass outside 0..5 uses the handlers of row 0, but the switch below still tests the pass as
    // given.
    const int row = pass >= 0 && pass <= 5 ? pass : 0;
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    for (int index : passes[row]) {
        if (index < 0) break;
        // The level may not hold every handler; a null one is passed over.
        if (GimgBatchTypeHandler* handler = level->GetTypeHandler(unsigned(index))) queue->Queue(handler);
    }
    if (!ownsModels) return;
    switch (pass) {
        case ENVIRONMENT_OPAQUE:
            // Swaying models have no pass of their own here and are queued with the opaque ones.
            QueueAnimated();
            QueueOwn(generalModels);
            break;
        case ENVIRONMENT_SKY: {
            // The states cover just these two lists, in the same order as the handlers, sky first.
            RenderStatesBuffer states;
            states.Set(RenderState::AlphaTest, s32(0));
            states.Set(RenderState::BlendMode, s32(1));
            states.Set(RenderState::BlendSrc, s32(4));
            states.Set(RenderState::BlendDst, s32(5));
            states.Set(RenderState::Fog, s32(0));
            QueueOwn(skyModels);
            QueueOwn(cloudModels);
            states.Reset();  // pops in reverse order
            break;
        }
        case ENVIRONMENT_WATER:
            QueueOwn(waterModels);
            break;
        // Uses the sky's settings except for fog, which is left as it was.
        case ENVIRONMENT_GLASS: {
            RenderStatesBuffer states;
            states.Set(RenderState::AlphaTest, s32(0));
            states.Set(RenderState::BlendMode, s32(1));
            states.Set(RenderState::BlendSrc, s32(4));
            states.Set(RenderState::BlendDst, s32(5));
            QueueOwn(glassModels);
            states.Reset();
            break;
        }
        case ENVIRONMENT_POOL:
            QueueOwn(poolModels);
            break;
        default:
            break;
    }
}
