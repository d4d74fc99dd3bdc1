/*
 * Keeps a bird's placement twice: the setters change the boid's own transformation and copy it
 * whole to the model, while the getter here reads the boid's. A flap lives from StartAnimation,
 * which stores its control, until Update finds its clock at the end and clears it; that pointer
 * decides whether Render deforms the meshes.
 */
#include "effects/Boid.h"

#include "base/core/Random.h"
#include "base/math/Quaternion.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"

Boid::Boid(AnimatedModel* model_, const AnimationData& animation_)
    : transformation(model_->transformation), model(model_), animation(animation_) {}

Boid::~Boid() {
    // The control is stopped through the model, so this must come before the delete.
    if (control != nullptr) model->StopAnimation(control);
    delete model;
}

void Boid::StartAnimation(bool randomStart) {
    if (control != nullptr) model->StopAnimation(control);
    control = model->PlayAnimation(animation, nullptr);
    if (control == nullptr) return;
    control->SetLoopCount(0);
    // A draw of 0.25 on a 2-second animation starts the clock at 0.5.
    if (randomStart) control->SetLocalClock(control->GetLocalDuration() * Random::Float());
}

void Boid::Update(float dt) {
    // Tested before the clock advances: a flap that reaches its end in this update is still
    // sampled and stops in the next.
    if (control != nullptr && control->GetLocalClock() >= control->GetLocalDuration()) {
        model->StopAnimation(control);
        control = nullptr;
    }
    model->clock += dt;
    // With no animation playing a sample gives the rest pose whatever the
    // clock, so once the poses hold it, sampling again changes nothing.
    if (model->GetFirstControl() != nullptr || !restPoseSampled) {
        model->SampleAnimations(*model->GetLocalPose(), *model->GetWorldPose());
        // A playing animation overwrites the poses, so the flag drops to false and the first idle
        // update samples once more.
        restPoseSampled = model->GetFirstControl() == nullptr;
    }
    model->Model::Update(dt);
}

void Boid::Render() {
    if (control != nullptr) model->DeformMeshes(*model->GetWorldPose());
    model->Queue();
}

void Boid::SetPosition(const Vector3& position) {
    transformation.SetTranslation(position);
    model->transformation = transformation;
}

void Boid::SetRotation(const Matrix3& rotation) {
    transformation.SetRotation(Quaternion(rotation));
    model->transformation = transformation;
}

Matrix3 Boid::GetRotation() const {
    Matrix3 m;
    transformation.GetRotation().ToRotationMatrix(m);
    return m;
}

void Boid::SetScale(float scale) {
    transformation.SetScale(Vector3(scale, scale, scale));
    model->transformation = transformation;
}

void Boid::SetPlacement(const Vector3& position, const Matrix3& rotation, float scale) {
    transformation.SetRotation(Quaternion(rotation));
    transformation.SetScale(Vector3(scale, scale, scale));
    transformation.SetTranslation(position);
    model->transformation = transformation;
}
