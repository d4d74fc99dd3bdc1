#pragma once
// The game's particle system as its owners see it: settings, flags, emitter
// position and the fields its scene element reads and writes. The pool of
// particle records, emission and drawing are not built yet: a system never
// has records or live particles, so it updates and draws nothing.
#include "base/core/String.h"
#include "base/math/Color.h"
#include "base/math/Sphere.h"
#include "base/math/Vector3.h"
#include "engine/render/RenderObject.h"

class Matrix4;
class ShaderMaterial;

class FastParticleSystem : public RenderObject {
public:
    // Bits of flags.
    enum Flag : unsigned short {
        FLAG_Z_WRITE = 1,
        FLAG_Z_TEST = 2,
        FLAG_AUTO_GENERATE = 4,
        FLAG_ROTATE_POSITION_WITH_OWNER = 8,
        FLAG_ROTATE_VELOCITY_WITH_OWNER = 16,
    };

    FastParticleSystem() = default;
    ~FastParticleSystem() override = default;

    // The settings below, in their stored order ("autoGenerateParticles",
    // "Base value for emitter fade", "numParticles", "emitter",
    // "PositionEmitter LifeTime", "Particle orientation", "gravity",
    // "fadeInTimeFactor", "fadeOutTimeFactor", "Color 1" to "Color 4",
    // section "Billboard": section "texture", "Blend Src", "Blend Dest",
    // "Z Write", "Z Test"). A blend factor read outside 0 to 7 becomes 1.
    void Serialize(Serializer* serializer) override;
    // Draws the live particles; none without records.
    void Render(RendererInterface* renderer) const override;
    void Queue() override;
    virtual void Update(float dt);
    virtual void DoRender(RendererInterface* renderer, const Matrix4& view) const;

    void SetPosition(const Vector3& p) { position = p; }
    const Vector3& GetPosition() const { return position; }
    void Reset() {}

    bool HasRecords() const { return false; }

    unsigned short flags = FLAG_Z_TEST | FLAG_AUTO_GENERATE;
    ShaderMaterial* material = nullptr;
    unsigned liveCount = 0;
    Sphere boundingSphere{Vector3(0.0f, 0.0f, 0.0f), 0.01f};
    const RenderObject* owner = nullptr;  // not owned

    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    unsigned orientation = 0;
    unsigned numParticles = 0;
    float emitter = 100.0f;
    float positionEmitterLifeTime = 0.0f;
    String textureFilename;
    int blendSrc = 4;
    int blendDest = 5;
    Color colors[4] = {Color(0, 0, 0, 1), Color(0, 0, 0, 1), Color(0, 0, 0, 1), Color(0, 0, 0, 1)};
    float fadeInTimeFactor = 0.0f;
    float fadeOutTimeFactor = 0.0f;
    float baseValueForEmitterFade = 0.0f;
};
