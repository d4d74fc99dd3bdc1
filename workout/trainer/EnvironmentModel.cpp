/*
 * Sorts the batches of a model into four lists by their material flags and draws the lists one
 * after another, each with its own render states. Init fills the lists from the meshes and Render
 * only walks them, so nothing is drawn until Init has run. The model is owned, and the lists point
 * into its meshes.
 */
#include "workout/trainer/EnvironmentModel.h"

#include "engine/animation/AnimatedModel.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderMaterial.h"

namespace {

constexpr unsigned kAlphaTest = 1;
constexpr unsigned kDoubleSided = 2;

void DrawAll(const std::vector<EnvironmentModel::Container>& batches, RendererInterface* renderer, bool doubleSided,
             bool alphaTest) {
    for (const EnvironmentModel::Container& c : batches) {
        // Each batch sets its states in its own buffer and resets it after the draw, so that
        // culling and alpha test settings are not carried into the next group.
        RenderStatesBuffer states;
        if (doubleSided) {
            states.Set(RenderState::CullMode, 0);
        }
        if (alphaTest) {
            states.Set(RenderState::AlphaTest, 1);
            states.Set(RenderState::AlphaRef, 128);
            states.Set(RenderState::AlphaFunc, 6);  // greater or equal
        }
        c.mesh->RenderBatch(c.batchIndex, renderer);
        states.Reset();
    }
}

}  // namespace

EnvironmentModel::EnvironmentModel(AnimatedModel* m) : model(m) {}

EnvironmentModel::~EnvironmentModel() { delete model; }

void EnvironmentModel::Init() {
    // Emptied first so that a repeated Init does not list a batch twice.
    plainBatches.clear();
    doubleSidedBatches.clear();
    alphaTestBatches.clear();
    alphaTestDoubleSidedBatches.clear();
    if (model == nullptr) {
        return;
    }
    for (const Mesh* mesh : model->meshes) {
        for (unsigned i = 0; i < mesh->batchCount; ++i) {
            const Mesh::Batch& batch = mesh->batches[i];
            unsigned flags = 0;
            if (batch.material != nullptr) {
                // A batch without a material or without user data keeps flags 0 and is drawn as
                // plain.
                if (const auto* word = static_cast<const unsigned*>(batch.material->GetUserData())) {
                    flags = *word;
                }
            }
            const Container c(mesh, &batch, i, flags);
            // The whole word is compared, not single bits: 3 selects this list, while a word with
            // a further bit set, such as 5, ends up in the plain list.
            if (flags == (kAlphaTest | kDoubleSided)) {
                alphaTestDoubleSidedBatches.push_back(c);
            } else if (flags == kAlphaTest) {
                alphaTestBatches.push_back(c);
            } else if (flags == kDoubleSided) {
                doubleSidedBatches.push_back(c);
            } else {
                plainBatches.push_back(c);
            }
        }
    }
}

void EnvironmentModel::Render(RendererInterface* renderer) const {
    if (model == nullptr) {
        return;
    }
    RenderEngine* engine = RenderEngine::Instance();
    // The model's own transformation is applied on top of the current world matrix; the early
    // return above comes before this push, so push and pop stay paired.
    engine->PushWorldMatrix(engine->GetWorldMatrix() * model->transformation.GetMatrix());
    DrawAll(plainBatches, renderer, false, false);
    DrawAll(doubleSidedBatches, renderer, true, false);
    DrawAll(alphaTestBatches, renderer, false, true);
    DrawAll(alphaTestDoubleSidedBatches, renderer, true, true);
    engine->PopWorldMatrix();
}
