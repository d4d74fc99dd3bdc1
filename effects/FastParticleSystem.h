#pragma once
// The game's particle engine: a fixed pool of records allocated by Create, a
// last-in first-out free list threaded through an index array, emission at a
// rate with the fraction carried between frames, motion under a constant
// gravity, a colour ramp baked into a small table, and quads written straight
// into the graphics FIFO. Nothing is allocated after Create.
#include <memory>

#include "base/core/String.h"
#include "base/files/Filename.h"
#include "base/math/Color.h"
#include "base/math/Matrix3.h"
#include "base/math/Sphere.h"
#include "base/math/Vector3.h"
#include "effects/GenericFloatEmitter.h"
#include "effects/GenericVectorEmitter.h"
#include "engine/render/RenderObject.h"

class Matrix4;
class Shader;
class ShaderMaterial;
class TextureImpl;
class VertexDeclaration;
template <class Impl>
class TextureBase;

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
    // Quad orientations.
    enum Orientation : unsigned {
        ORIENT_CAMERA = 0,
        ORIENT_X_AXIS = 1,
        ORIENT_Y_AXIS = 2,
        ORIENT_Z_AXIS = 3,
        ORIENT_PARENT = 4,
        ORIENT_VELOCITY = 5,
    };
    // A pool larger than this is refused when read: four vertices a particle
    // must fit one immediate draw of at most 65,535.
    static constexpr unsigned kMaxParticles = 16383;
    // The records of all live pools together (four of the largest, 3.7 MB):
    // a pool past what the others left is refused whole (the system runs
    // without records, a log line), as is one the default heap could serve
    // only by giving up its reserve.
    static constexpr unsigned kMaxLiveParticles = 4 * kMaxParticles;
    // Records held by the live pools now.
    static unsigned GetLiveParticles();
    static constexpr unsigned kMaxColorTableSize = 96;

    struct Particle {
        float life;  // seconds left
        Vector3 position;
        Vector3 velocity;
        float invLifeTime;  // 1 / the life it was born with
        float angle;
        float deltaAngle;
        float size;  // half-diagonal of the quad
        float deltaSize;
    };

    FastParticleSystem();
    // The settings and emitters of other; the copy is built (Create) when
    // other was, with an empty pool, and has no owner. When other's settings
    // cannot be written (more distinct names than tags) that is reported on
    // stderr and the copy keeps its defaults.
    FastParticleSystem(const FastParticleSystem& other);
    FastParticleSystem& operator=(const FastParticleSystem&) = delete;
    ~FastParticleSystem() override;

    // Material, shader, vertex declaration and pool; the texture when the
    // name is not empty; then the colour table.
    void Create(const String& textureName, Color* rampColors, float fadeIn, float fadeOut);
    // Frees the arrays (their records go back to the live total) and
    // releases texture, material and shader.
    void Destroy();
    // Allocates the pool when numParticles is not 0 and the live total and
    // the default heap's reserve allow it, then clears it.
    void CreateParticles();
    // Every record free and zero; liveCount is left alone.
    void ClearParticles();
    // 16 entries per second of the longest life, 2 to 96, from colour 1 at
    // birth to colour 4 at death.
    void CreateColorTable(Color* rampColors, float fadeIn, float fadeOut);

    void SetPosition(const Vector3& p) { position = p; }
    const Vector3& GetPosition() const { return position; }
    // Emits (when autoGenerateParticles is on), then ages and moves every
    // live particle, those just emitted included.
    virtual void Update(float dt);
    // Emits up to count particles (a full pool drops the rest); positions
    // from positionSource when given. The last record emitted, or null.
    Particle* EmitParticles(unsigned count, VectorEmitter* positionSource);
    void Reset() {}

    // Stored settings in order (see the .cpp); reading rebuilds the system
    // with an empty pool.
    void Serialize(Serializer* serializer) override;
    // Draws when there are records, a texture and a live particle.
    void Render(RendererInterface* renderer) const override;
    void Queue() override;
    virtual void DoRender(RendererInterface* renderer, const Matrix4& view) const;

    // The quad basis (rows B0, B1, B2) of every orientation but "Velocity",
    // for the given view matrix.
    Matrix3 GetBasis(const Matrix4& view) const;
    // The basis of a "Velocity" quad; null vectors for a particle at rest
    // (its quad collapses to its position).
    static Matrix3 GetVelocityBasis(const Vector3& velocity);
    // The four corners of a particle's quad over basis rows b0 and b1, with
    // texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
    static void GetQuadCorners(const Particle& particle, const Vector3& b0, const Vector3& b1, Vector3 corners[4]);
    // The colour of a particle: entry (size - 1) x life / birth life.
    u32 GetParticleColor(const Particle& particle) const;

    bool HasRecords() const { return particles != nullptr; }
    const Particle* GetParticles() const { return particles.get(); }
    const int* GetParticleLinks() const { return particleLinks.get(); }
    int GetFreeHead() const { return freeHead; }
    const u32* GetColorTable() const { return colorTable.get(); }
    TextureBase<TextureImpl>* GetTexture() const { return texture; }
    Shader* GetShader() const { return shader; }

    unsigned short flags = FLAG_Z_TEST | FLAG_AUTO_GENERATE;
    ShaderMaterial* material = nullptr;  // one reference
    Shader* shader = nullptr;            // one reference
    VertexDeclaration* vertexDeclaration = nullptr;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    unsigned numParticles : 29 = 0;
    unsigned orientation : 3 = 0;
    unsigned colorTableSize : 7 = 0;
    unsigned liveCount : 25 = 0;
    Sphere boundingSphere{Vector3(0.0f, 0.0f, 0.0f), 0.01f};  // set by the owner; not read here
    // The owning scene element (not owned): its translation replaces
    // position, its rotation serves the rotate flags and "Parent" quads.
    const RenderObject* owner = nullptr;
    float emitAccumulator = 0.0f;
    float emitter = 100.0f;  // particles per second
    float positionEmitterLifeTime = 0.0f;  // 0: for ever
    GenericVectorEmitter positionEmitter;
    GenericVectorEmitter velocityEmitter;
    GenericFloatEmitter angle;
    GenericFloatEmitter deltaAngle;
    GenericFloatEmitter size;
    GenericFloatEmitter deltaSize;
    GenericFloatEmitter lifeTime;
    TextureBase<TextureImpl>* texture = nullptr;  // one reference
    Filename textureFilename;
    int blendSrc = 4;   // "Source Alpha"
    int blendDest = 5;  // "Inv Source Alpha"
    Color colors[4] = {Color::BLACK, Color::BLACK, Color::BLACK, Color::BLACK};  // (0, 0, 0, 1)
    float fadeInTimeFactor = 0.0f;
    float fadeOutTimeFactor = 0.0f;
    float baseValueForEmitterFade = 0.0f;

private:
    // Frees the records and gives their share of the live total back.
    void FreeParticles();

    std::unique_ptr<int[]> particleLinks;  // -1 live; else the next free index
    std::unique_ptr<Particle[]> particles;
    int freeHead = 0;
    unsigned heldParticles = 0;  // of the live total, for the pool now held
    std::unique_ptr<u32[]> colorTable;
    bool buildOnRead = true;  // off while a copy takes an unbuilt source's settings
};
