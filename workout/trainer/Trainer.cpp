#include "workout/trainer/Trainer.h"

#include <utility>

#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowFile.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "workout/running/AnimationStub.h"

bool Trainer::targetsInitialised = false;

namespace {

std::vector<std::pair<String, MarrowFile*>>& ProvidedAnimations() {
    static std::vector<std::pair<String, MarrowFile*>> provided;
    return provided;
}

}  // namespace

Trainer::Trainer(const String& name) : name(name) {}

void Trainer::InitRenderTargets() { targetsInitialised = true; }

void Trainer::ExitRenderTargets() { targetsInitialised = false; }

bool Trainer::AreRenderTargetsInitialised() { return targetsInitialised; }

bool Trainer::Initialize(const CData::ClassInfo&) {
    initialized = true;
    return false;
}

void Trainer::LoadExerciseAnimation(const String& animationName, AnimationStub*& stub, bool) {
    loadedAnimations.push_back(animationName);
    if (stub == nullptr) {
        return;
    }
    stub->DeleteAnimation();
    for (const auto& [providedName, file] : ProvidedAnimations()) {
        if (providedName.Compare(animationName) == 0 && file->IsLoaded() && file->GetAnimationDataCount() > 0) {
            stub->SetAnimation(new AnimationData(file->GetAnimationData(0)));
            return;
        }
    }
}

void Trainer::Start() { ++starts; }

void Trainer::Stop() { ++stops; }

void Trainer::PlayExerciseStep(ExerciseStep* step, float clockOffset, float duration) {
    playedSteps.push_back({step, clockOffset, duration});
}

void Trainer::RegisterEndOfSequences() { ++endOfSequences; }

void Trainer::SetMotionTrailColor(const CData::ClassInfo*) {}

void Trainer::SetClock(float time, unsigned long index, bool changed) { clocks.push_back({time, index, changed}); }

void Trainer::SetTransformation(const Transformation& t) { transformation = t; }

void Trainer::Update(float dt) { updates.push_back(dt); }

void Trainer::VfxPreRender() const { ++vfxPreRenders; }

void Trainer::Render3d(bool withoutLightmaps) const {
    render3dWithoutLightmaps.push_back(withoutLightmaps);
    render3dFogStates.push_back(RenderStatesCacheBase::states[s32(RenderState::Fog)].value);
}

void Trainer::Render2d() const {}

void Trainer::HostProvideAnimation(const String& animationName, MarrowFile* file) {
    if (file == nullptr) {
        return;
    }
    file->AddReference();
    ProvidedAnimations().emplace_back(animationName, file);
}

void Trainer::HostClearAnimations() {
    for (auto& [providedName, file] : ProvidedAnimations()) {
        file->RemoveReference();
    }
    ProvidedAnimations().clear();
}
