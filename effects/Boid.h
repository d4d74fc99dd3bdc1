#pragma once
// One bird of a flock: its animated model (owned), its velocity, and the flap
// animation it plays now and then. Every placement setter is copied to the
// model at once.
#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"
#include "engine/animation/AnimationData.h"
#include "engine/render/Transformation.h"

class AnimatedModel;
class AnimationControl;

class Boid {
public:
    // Velocity zero, placement taken from the model.
    Boid(AnimatedModel* model, const AnimationData& animation);
    virtual ~Boid();
    Boid(const Boid&) = delete;
    Boid& operator=(const Boid&) = delete;

    // Stops a running flap and starts it again, looping without end; with
    // randomStart its clock starts at a random point of the animation.
    void StartAnimation(bool randomStart);
    bool IsAnimating() const { return control != nullptr; }
    // A flap that reached its end stops; then the model's clock advances, its
    // poses are sampled and the model is updated.
    void Update(float dt);
    // Deforms the meshes while flapping, then queues the model.
    void Render();

    void SetPosition(const Vector3& position);
    Vector3 GetPosition() const { return transformation.GetTranslation(); }
    // Stored as a quaternion.
    void SetRotation(const Matrix3& rotation);
    Matrix3 GetRotation() const;
    void SetScale(float scale);
    // The three setters above at once, copied to the model once.
    void SetPlacement(const Vector3& position, const Matrix3& rotation, float scale);

    AnimatedModel* GetModel() const { return model; }

    Vector3 velocity{0.0f, 0.0f, 0.0f};

private:
    Transformation transformation;
    AnimatedModel* model;
    AnimationControl* control = nullptr;
    AnimationData animation;
    bool restPoseSampled = false;  // the poses hold the rest pose of an idle sample
};
