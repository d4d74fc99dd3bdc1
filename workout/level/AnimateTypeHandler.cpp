/*
 * Sways meshes by name: Init creates the entries, Update advances their phases, and PerMesh copies
 * the latest offset into the matrix used for drawing.
 */
#include "workout/level/AnimateTypeHandler.h"

#include <cmath>

#include "base/core/Random.h"
#include "base/math/Matrix4.h"
#include "workout/level/LevelMeshTests.h"

AnimateTypeHandler::~AnimateTypeHandler() { entries.clear(); }

bool AnimateTypeHandler::IsType(GimgMesh* mesh) const { return LevelMeshTests::NameHas(mesh, "animate"); }

void AnimateTypeHandler::PreRender() {
    states.Set({{RenderState::AlphaTest, 1}, {RenderState::AlphaRef, 128}, {RenderState::AlphaFunc, 6}});
}

void AnimateTypeHandler::PerMesh(const GimgRenderQueue::RenderEntry& entry, Matrix4& world) {
    // Works on a copy, so the entry's own matrix stays unsheared; a missing one counts as
    // identity.
    world = entry.world != nullptr ? *entry.world : Matrix4::IDENTITY;
    if (entry.mesh == nullptr) return;
    auto it = entries.find(entry.mesh->name);
    if (it != entries.end()) world(0, 1) = it->second.offset;
}

void AnimateTypeHandler::Init(const std::vector<String>& names) {
    // Calling Init again puts a listed name back at rest and keeps the others.
    for (const String& name : names) entries[name] = AnimInfo();
    usesPerMesh = true;
}

void AnimateTypeHandler::Update(float dt) {
    for (auto& [name, info] : entries) {
        info.phase += dt + 0.15f * Random::Float();
        info.offset = 0.003f * std::sin(info.phase + 0.015f * Random::Float());
    }
}
