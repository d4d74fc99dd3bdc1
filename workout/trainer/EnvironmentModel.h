#pragma once
// Draws the trainer's skinned model with the render states its materials ask
// for: batches are sorted once, at Init, by the material's user flags (bit 0
// alpha test, bit 1 double-sided), then drawn group by group: plain,
// double-sided (no culling), alpha-tested (>= 128), both.
#include <vector>

#include "engine/models/Mesh.h"
#include "engine/models/Model.h"

class AnimatedModel;

class EnvironmentModel : public Model {
public:
    struct Container {
        Container(const Mesh* m, const Mesh::Batch* b, unsigned index, unsigned f)
            : mesh(m), batch(b), batchIndex(index), flags(f) {}
        const Mesh* mesh;
        const Mesh::Batch* batch;
        unsigned batchIndex;
        unsigned flags;
    };

    explicit EnvironmentModel(AnimatedModel* model);  // owned
    ~EnvironmentModel() override;                     // deletes the model

    // Sorts every batch of every mesh of the model, in order.
    void Init();
    void Render(RendererInterface* renderer) const override;

    AnimatedModel* GetAnimatedModel() const { return model; }
    const std::vector<Container>& GetPlainBatches() const { return plainBatches; }
    const std::vector<Container>& GetDoubleSidedBatches() const { return doubleSidedBatches; }
    const std::vector<Container>& GetAlphaTestBatches() const { return alphaTestBatches; }
    const std::vector<Container>& GetAlphaTestDoubleSidedBatches() const { return alphaTestDoubleSidedBatches; }

private:
    AnimatedModel* model;
    std::vector<Container> plainBatches;
    std::vector<Container> doubleSidedBatches;
    std::vector<Container> alphaTestBatches;
    std::vector<Container> alphaTestDoubleSidedBatches;
};
