/*
 * Loads the models and animations of one file and keeps each model moving on its own. GameModel
 * holds the data; its controls run parallel to its models, index for index, so the two lists must
 * keep the same length. Update samples the poses and replaces animations that have run out, and
 * Render deforms the meshes to those poses and queues the models. The element around it owns one
 * GameModel or none and forwards both calls.
 */
#include "workout/scene/GeneralGameElement.h"

#include "base/core/Random.h"
#include "base/core/VortaneAutoRegister.h"
#include "effects/MaterialCastUtil.h"
#include "effects/MaterialLoader.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/ModelData.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RendererInterface.h"
#include "engine/elements/GameElementBin.h"
#include "engine/render/Renderer.h"

VORTANE_AUTO_REGISTER(Object, GeneralGameElement)
VORTANE_AUTO_REGISTER(GameElement, GeneralGameElement)
GAME_ELEMENT_BIN_REGISTER(GeneralGameElement)

namespace {

void PushPropAlphaTest(RenderStatesBuffer& states) {
    states.Set(RenderState::AlphaTest, s32(1));
    states.Set(RenderState::AlphaRef, s32(128));
    states.Set(RenderState::AlphaFunc, s32(6));
    states.Set(RenderState::BlendMode, s32(0));
}

}  // namespace

GeneralGameElement::GameModel::GameModel(const String& path, MaterialCastUtil& castUtil) {
    MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* file = manager->CreateFileStub(path);
    // All three lists stay empty here, so Update and Render loop over nothing.
    if (file == nullptr) return;
    manager->LoadFileStub(file);
    if (file->IsLoaded()) {
        for (u32 i = 0; i < file->GetModelDataCount(); ++i) {
            // A model that cannot be created is skipped, so positions in models may differ from
            // those in the file: if the second of three fails, models[1] is the file's third.
            if (AnimatedModel* model = file->GetModelData(i).CreateAnimatedModel(nullptr, nullptr)) {
                models.push_back(model);
            }
        }
        for (u32 i = 0; i < file->GetAnimationDataCount(); ++i) animations.push_back(file->GetAnimationData(i));
    }
    // Reached whether or not the file loaded, so the reference is given up on both paths.
    file->RemoveReference();
    // The slots must exist before PlayRandom, which writes controls[i] without growing the list.
    controls.assign(models.size(), nullptr);
    for (size_t i = 0; i < models.size(); ++i) PlayRandom(i);
}

GeneralGameElement::GameModel::~GameModel() {
    animations.clear();
    for (AnimatedModel* model : models) delete model;
    models.clear();
    controls.clear();
}

void GeneralGameElement::GameModel::PlayRandom(size_t i) {
    // Only the animations with a track group for this model can move it. A
    // model that none of them targets (a static one) stands still with no
    // control: a control that targets nothing has no length, so it would run
    // out and be started again on every frame.
    const ModelData& model = models[i]->GetModel();
    int count = 0;
    for (const AnimationData& animation : animations) {
        if (animation.HasTrackGroupForModel(model)) ++count;
    }
    // The draw is made even when the count is 0, so the range test has to come before the index is
    // used.
    const int index = Random::Int(count);
    // Nothing to play: the index drawn would be past the end.
    if (count <= 0 || index < 0 || index >= count) {
        controls[i] = nullptr;
        return;
    }
    // The index-th of the animations that target the model.
    int seen = 0;
    // With animations A, B and C of which A and C target the model, count is 2. A drawn index of 1
    // passes A (seen goes from 0 to 1), skips B without counting it and plays C.
    for (const AnimationData& animation : animations) {
        if (!animation.HasTrackGroupForModel(model)) continue;
        if (seen++ == index) {
            controls[i] = models[i]->PlayAnimation(animation, nullptr);
            return;
        }
    }
}

void GeneralGameElement::GameModel::Update(float dt) {
    for (size_t i = 0; i < models.size(); ++i) {
        AnimatedModel* model = models[i];
        // The clock moves before sampling, so the pose belongs to the end of this step.
        model->clock += dt;
        model->SampleAnimations(*model->GetLocalPose(), *model->GetWorldPose());
        // The qualified call runs Model's own Update, not an override in AnimatedModel; the clock
        // and the sampling are handled by the two lines above.
        model->Model::Update(dt);
        model->ComputeBoundingBox();
        // A reference to the slot, which PlayRandom overwrites, so the stopped control does not
        // remain in the list.
        AnimationControl*& control = controls[i];
        // With a duration of 2.0, a local clock of 1.99 plays on and 2.0 triggers the change. The
        // new animation starts after this step's sampling, so it first shows in the next Update.
        if (control != nullptr && control->GetLocalClock() >= control->GetLocalDuration()) {
            model->StopAnimation(control);
            PlayRandom(i);
        }
    }
}

void GeneralGameElement::GameModel::Render() const {
    RenderStatesBuffer states;
    PushPropAlphaTest(states);
    for (AnimatedModel* model : models) {
        model->DeformMeshes(*model->GetWorldPose());
        model->Queue();
    }
    states.Reset();
}

// Sharing the pointer would make both destructors delete the same GameModel.
GeneralGameElement::GeneralGameElement(const GeneralGameElement& other) : GameElement(other), model(nullptr) {}

GeneralGameElement::~GeneralGameElement() { delete model; }

// The caller owns the result, which is never null: a path that does not load gives an element
// whose GameModel is empty.
GeneralGameElement* GeneralGameElement::Create(const String& path, MaterialCastUtil& castUtil) {
    GeneralGameElement* element = new GeneralGameElement();
    element->model = new GameModel(path, castUtil);
    return element;
}

void GeneralGameElement::Render(RendererInterface*) const {
    RenderStatesBuffer states;
    PushPropAlphaTest(states);
    if (model != nullptr) model->Render();
    states.Reset();
}

void GeneralGameElement::Queue() {
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}

void GeneralGameElement::Update(float dt) {
    if (model != nullptr) model->Update(dt);
}
