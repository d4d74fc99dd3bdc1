#include "effects/EnvironmentModelProxy.h"

#include "base/files/FileSystem.h"
#include "effects/DirectionalLight.h"
#include "effects/EnvironmentLevel.h"
#include "effects/MaterialCastUtil.h"
#include "effects/MaterialLoader.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgOption.h"
#include "engine/models/GimgRenderQueue.h"

EnvironmentModelProxy::~EnvironmentModelProxy() {
    for (GimgModelGroup* group : modelGroups) {
        GimgRenderQueue::Instance()->Remove(*group);
        delete group;
    }
    modelGroups.clear();
}

void EnvironmentModelProxy::Init(DirectionalLight* light_, EnvironmentLevel* level_) {
    light = light_;
    level = level_;
}

bool EnvironmentModelProxy::AddModel(const String& path, MaterialCastUtil& castUtil) {
    if (level == nullptr) return false;
    MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
    FileSystem* files = FileSystem::Instance();
    const String decoded = files->DecodePath(path);
    // Props are the level's game elements, never part of its static scene.
    if (path.Find(String("Props")) > 0 || !files->FileExists(decoded.c_str())) return false;
    GimgModelGroup* group = new GimgModelGroup(decoded.c_str());
    if (group->models.empty()) {
        delete group;
        return false;
    }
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
            if (option == nullptr || option->type != 0) continue;
            light->direction = Vector3(option->x, option->y, option->z);
            DirectionalLight::NormalizeDirection(light->direction, light->normalizedDirection);
        }
    }
    return true;
}

void EnvironmentModelProxy::Queue(int pass) const {
    if (level == nullptr) return;
    static const int passes[6][4] = {{0, 1, 2, 3}, {5, 4, -1, -1}, {7, -1, -1, -1},
                                     {6, -1, -1, -1}, {8, -1, -1, -1}, {9, -1, -1, -1}};
    const int row = pass >= 0 && pass <= 5 ? pass : 0;
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    for (int index : passes[row]) {
        if (index < 0) break;
        if (GimgBatchTypeHandler* handler = level->GetTypeHandler(unsigned(index))) queue->Queue(handler);
    }
}
