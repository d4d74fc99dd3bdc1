/*
 * Simulates and draws a pool of short-lived quads. Serialize reads the settings and ends by
 * calling Create, which makes the drawing objects, the pool and the colour table; Update then
 * emits, ages and moves particles, and Render hands over to DoRender. Emission, ageing and drawing
 * share one index array, in which -1 marks a live record and other values link the free ones. The
 * pools of all systems draw on one atomic count, so a pool can be refused; the system then keeps
 * its settings, but Update, EmitParticles and Render return at once.
 */
#include "effects/FastParticleSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/math/ColorRGBA.h"
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3Util.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/Serializer.h"
#include "effects/ParticleChoiceHint.h"
#include "engine/device/AttributeDescription.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RendererInterface.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/device/VertexDescription.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"

namespace {

constexpr float kParticlePi = 3.1415927f;
constexpr float kParticleTwoPi = 2.0f * kParticlePi;

// A name's place in the list is the stored number, and DoRender passes that number on as the blend
// state, so the order must stay: 4 is "Source Alpha" and 5 "Inv Source Alpha", the two defaults.
const char* const kParticleBlendHints =
    "Zero,One,Source Color,Inv Source Color,Source Alpha,Inv Source Alpha,Dest Alpha,Inv Dest Alpha";
// In the order of the Orientation enum: place 0 is ORIENT_CAMERA, place 5 ORIENT_VELOCITY.
const char* const kParticleOrientationHints = "Camera,X-Axis,Y-Axis,Z-Axis,Parent,Velocity";

// A flag bit through a bool member of the stored settings.
void UpdateParticleFlag(Serializer* serializer, const char* name, unsigned short& flags, unsigned short bit) {
    bool on = (flags & bit) != 0;
    // The bit changes only when a value was really read; when writing, or when Update returns
    // false, flags keeps what it had.
    if (serializer->Update(name, &on) && serializer->IsReading()) {
        flags = on ? (flags | bit) : (flags & ~bit);
    }
}

// Stored -1 when out of range; read back out of range as 1 ("One").
void UpdateParticleBlendFactor(Serializer* serializer, const char* name, int& factor) {
    // Works on a copy, so writing an out-of-range factor stores -1 without changing the member
    // itself.
    int stored = factor >= 0 && factor <= 7 ? factor : -1;
    HintParticleChoices(serializer, kParticleBlendHints);
    if (serializer->Update(name, &stored) && serializer->IsReading()) factor = stored >= 0 && stored <= 7 ? stored : 1;
}

// Gives each emitter a section of its own, so that the seven emitters can store fields of the same
// name without mixing them up.
void UpdateParticleEmitterSection(Serializer* serializer, const char* name, Object& holder) {
    serializer->SectionBegin(name);
    holder.Serialize(serializer);
    serializer->SectionEnd();
}

// Linear in each channel: f = 0 gives a, f = 1 gives b. f is not clamped here; CreateColorTable
// keeps it in range.
Color ParticleRampColor(const Color& a, const Color& b, float f) {
    return Color(a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b), a.a + f * (b.a - a.a));
}

// The matrix is stored row after row, so row 1 is m[3], m[4] and m[5].
Vector3 ParticleRow(const Matrix3& m, int row) { return Vector3(m.m[3 * row], m.m[3 * row + 1], m.m[3 * row + 2]); }

Matrix3 ParticleRows(const Vector3& b0, const Vector3& b1, const Vector3& b2) {
    return Matrix3(b0.x, b0.y, b0.z, b1.x, b1.y, b1.z, b2.x, b2.y, b2.z);
}

// Rows a, -b, d of an orthonormal basis around the unit direction d.
Matrix3 ParticleBasisAround(Vector3 d) {
    Vector3 a, b;
    Vector3Util::GenerateOrthonormalBasis(a, b, d, true);
    return ParticleRows(a, -b, d);
}

// The owner must not be null; callers test it first. Serves both the rotate flags at emission and
// the "Parent" quads.
Matrix3 ParticleOwnerRotation(const RenderObject* owner) {
    Matrix3 rotation;
    owner->transformation.GetRotation().ToRotationMatrix(rotation);
    return rotation;
}

// The records of all live pools together.
std::atomic<unsigned> g_particlesLive{0};

// All of wanted from what the live pools left of the total, or nothing.
bool ParticleReserve(unsigned wanted) {
    unsigned live = g_particlesLive.load();
    do {
        // The inner min keeps the unsigned subtraction from wrapping. With 60,000 of 65,532
        // records live, a request for 5,532 passes and one for 5,533 fails. When another thread
        // changes the count in between, the exchange fails, reloads live and the test runs again.
        if (wanted > FastParticleSystem::kMaxLiveParticles - std::min(live, FastParticleSystem::kMaxLiveParticles)) {
            return false;
        }
    } while (!g_particlesLive.compare_exchange_weak(live, live + wanted));
    return true;
}

}  // namespace

// A snapshot only: pools on other threads may change it at once, so ParticleReserve makes its own
// test and does not rely on this value.
unsigned FastParticleSystem::GetLiveParticles() { return g_particlesLive.load(); }

FastParticleSystem::FastParticleSystem() = default;

FastParticleSystem::FastParticleSystem(const FastParticleSystem& other) : RenderObject(other) {
    // The settings travel through the system's own stored form, so the copy
    // is whatever reading them gives (emitters of the same kinds, its own
    // pool) and shares nothing with other. An unbuilt source gives an
    // unbuilt copy.
    std::vector<unsigned char> bytes;
    bool written = false;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("particle system");
        const_cast<FastParticleSystem&>(other).Serialize(&writer);
        writer.SectionEnd();
        // Taken inside the block because the writer is gone after it.
        written = writer.IsValid();
    }
    if (!written) {
        // The writer stopped at a name it had no tag for: a cut stream would
        // give the copy whatever came before. It takes no settings instead.
        std::fprintf(stderr, "FastParticleSystem: settings not copied: more distinct names than binary XML can tag\n");
        bytes.resize(4);  // the magic alone: every member keeps its default
    }
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    BinXmlSerializerToObject reader(&file);
    // Create sets material and Destroy clears it, so null means an unbuilt source. The switch must
    // be set before Serialize, whose last step is to build.
    buildOnRead = other.material != nullptr;
    reader.SectionBegin("particle system");
    Serialize(&reader);
    reader.SectionEnd();
    buildOnRead = true;
    // Copied directly because Serialize carries only three of the five flag bits (not the two that
    // rotate with the owner) and does not store the sphere.
    flags = other.flags;
    boundingSphere = other.boundingSphere;
}

FastParticleSystem::~FastParticleSystem() { Destroy(); }

// May be called again: material, shader and declaration are made only when missing, while the pool
// and the colour table are remade. An empty texture name keeps the texture already held.
// rampColors must point to four colours, and numParticles and lifeTime must be set beforehand,
// since the pool and the table are sized by them.
void FastParticleSystem::Create(const String& textureName, Color* rampColors, float fadeIn, float fadeOut) {
    if (material == nullptr) {
        material = new TextureColorShaderMaterial();
        material->MarkNeeded(0);
    }
    if (shader == nullptr) shader = ShaderManager::Instance()->CreateShader(String("TextureColorShader"));
    if (vertexDeclaration == nullptr) {
        using Usage = AttributeDescription::Usage;
        // Position, colour, texture coordinate: DoRender writes every vertex in this order and
        // with these sizes, so a change here needs the same change there.
        VertexDescription description;
        description.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        description.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        description.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        vertexDeclaration = new VertexDeclaration(description);
    }
    // May leave the system without records; texture and colour table are still made, and the other
    // methods test for the missing pool.
    CreateParticles();
    if (textureName.Length() != 0) {
        if (texture != nullptr) texture->RemoveReference();
        texture = TextureManager::Instance()->LoadTexture(textureName, TextureManager::MIPMAP_BUILD_2);
    }
    CreateColorTable(rampColors, fadeIn, fadeOut);
}

// Each pointer is cleared after its release, so a second call, such as the destructor's after an
// explicit Destroy, releases nothing twice.
void FastParticleSystem::Destroy() {
    colorTable.reset();
    colorTableSize = 0;
    FreeParticles();
    if (texture != nullptr) texture->RemoveReference();
    if (material != nullptr) material->RemoveReference();
    if (shader != nullptr) shader->RemoveReference();
    texture = nullptr;
    material = nullptr;
    shader = nullptr;
    delete vertexDeclaration;
    vertexDeclaration = nullptr;
    // One past the last index is the end of the free list, which EmitParticles takes as a full
    // pool.
    freeHead = int(numParticles);
}

void FastParticleSystem::CreateParticles() {
    if (numParticles == 0) return;
    // The old pool goes first so that its records do not count against the new one: rebuilding a
    // pool of 16,383 needs no second share of the total.
    FreeParticles();
    const unsigned count = numParticles;
    // Sized by the settings: a pool past the live total, or one that would
    // take the default heap's reserve, leaves the system without records (it
    // updates and draws nothing); the program and the rest of its scene go on.
    if (!ParticleReserve(count)) {
        std::fprintf(stderr, "FastParticleSystem: %u particles refused; the live pools hold %u of %u\n", count,
                     GetLiveParticles(), kMaxLiveParticles);
        return;
    }
    // Noted before the allocation, so that FreeParticles can give the share back if the memory
    // cannot be had.
    heldParticles = count;
    // Both blocks are tested against the heap's reserve as one sum, since either is useless
    // without the other.
    const size_t linkBytes = sizeof(int) * size_t(count), poolBytes = sizeof(Particle) * size_t(count);
    auto* links = ScratchArena::DefaultHeapHasRoom(linkBytes + poolBytes)
                      ? static_cast<int*>(MemoryAllocation::TryAlloc(linkBytes, alignof(int)))
                      : nullptr;
    auto* pool = links != nullptr ? static_cast<Particle*>(MemoryAllocation::TryAlloc(poolBytes, alignof(Particle)))
                                  : nullptr;
    if (pool == nullptr) {
        delete[] links;
        FreeParticles();
        std::fprintf(stderr, "FastParticleSystem: no memory for %u particles beside the heap's reserve; none made\n",
                     count);
        return;
    }
    particleLinks.reset(links);
    particles.reset(pool);
    // Threads the free list through the new links; until then neither array holds meaningful
    // values.
    ClearParticles();
}

void FastParticleSystem::FreeParticles() {
    particleLinks.reset();
    particles.reset();
    // Uses the count noted at reservation, not numParticles, which Serialize may already have
    // overwritten with the new setting by the time Destroy gets here. With no pool held it
    // subtracts 0.
    g_particlesLive -= heldParticles;
    heldParticles = 0;
}

// numParticles must still be the number the pool was made with, as it bounds both the clearing and
// the loop.
void FastParticleSystem::ClearParticles() {
    if (particles == nullptr) return;
    std::memset(static_cast<void*>(particles.get()), 0, sizeof(Particle) * numParticles);
    // Each record points to the next: a pool of 4 gets links 1, 2, 3, 4, and the last, equal to
    // numParticles, ends the list.
    for (unsigned i = 0; i < numParticles; ++i) particleLinks[i] = int(i + 1);
    freeHead = 0;
}

void FastParticleSystem::CreateColorTable(Color* rampColors, float fadeIn, float fadeOut) {
    if (numParticles == 0) return;
    const float longest = lifeTime->GetMaxValue();
    // Checked as a float first: a negative or NaN life (from a file) has no
    // unsigned value; it gives the least table.
    const float wanted = std::min(longest * 256.0f * 0.0625f, float(kMaxColorTableSize));
    // A longest life of 2 s gives 2 x 16 = 32 entries, 6 s or more the full 96. Two is the least
    // because the step divides by entries - 1, and 96 still fits the 7 bits of colorTableSize.
    const unsigned entries = wanted >= 2.0f ? unsigned(wanted) : 2u;
    colorTableSize = entries;
    colorTable.reset(new u32[entries]);
    const float step = 1.0f / float(entries - 1);
    const float fadeOutStart = 1.0f - fadeOut;
    // t is the part of the life already spent and runs backwards: entry 0 is death (t = 1), the
    // last entry birth (t near 0). GetParticleColor indexes by the life that is left, so the two
    // must keep the same direction.
    float t = 1.0f;
    for (unsigned k = 0; k < entries; ++k, t -= step) {
        Color from, to;
        float f = 0.0f;
        // Three ramps over the four colours. With both fades 0.25, t = 0.5 lies in the middle ramp
        // at f = (0.5 - 0.25) / 0.5 = 0.5, halfway between colours 2 and 3. A ramp of no length
        // leaves f at 0 instead of dividing by 0.
        if (t < fadeIn) {
            from = rampColors[0], to = rampColors[1];
            if (fadeIn != 0.0f) f = t / fadeIn;
        } else if (t < fadeOutStart) {
            from = rampColors[1], to = rampColors[2];
            const float length = fadeOutStart - fadeIn;
            if (length != 0.0f) f = (t - fadeIn) / length;
        } else {
            from = rampColors[2], to = rampColors[3];
            if (fadeOut != 0.0f) f = (t - fadeOutStart) / fadeOut;
        }
        colorTable[k] = ColorRGBA(ParticleRampColor(from, to, f)).value;
    }
}

void FastParticleSystem::Update(float dt) {
    if (particles == nullptr) return;
    if ((flags & FLAG_AUTO_GENERATE) != 0) {
        // Both emitters are updated before the test, so one that returns false does not keep the
        // other from advancing.
        const bool positions = positionEmitter.Update(dt, positionEmitterLifeTime, false);
        const bool velocities = velocityEmitter.Update(dt, 0.0f, false);
        if (positions && velocities) {
            // The fraction is carried over, so slow rates still emit. At 100 a second and dt
            // 0.016, a is 1.6: one particle, 0.6 kept; the next frame has 2.2: two particles, 0.2
            // kept.
            const float a = dt * emitter + emitAccumulator;
            const float n = std::trunc(a);
            emitAccumulator = a - n;
            // A negative rate emits nothing (and a huge one no more than the pool).
            EmitParticles(n > 0.0f ? unsigned(std::min(n, float(numParticles))) : 0u, nullptr);
        }
    }
    if (liveCount == 0) return;
    liveCount = 0;
    const Vector3 g = gravity * dt;
    unsigned live = 0;
    // Live records lie anywhere in the pool, so every slot is visited and the free ones are
    // skipped by their link.
    for (unsigned i = 0; i < numParticles; ++i) {
        if (particleLinks[i] >= 0) continue;
        Particle& p = particles[i];
        p.life -= dt;
        if (p.life <= 0.0f) {
            // The dead record becomes the head of the free list and is the first to be reused; its
            // link is no longer negative, which alone marks it as free.
            particleLinks[i] = freeHead;
            freeHead = int(i);
            continue;
        }
        // The position moves by the old velocity before gravity is added. From rest with dt 0.1
        // and gravity -9.81, the first step moves nothing and leaves -0.981; the second moves
        // -0.0981.
        p.position += p.velocity * dt;
        p.velocity += g;
        p.angle += dt * p.deltaAngle;
        // One correction is enough while a frame turns a particle by less than a full turn.
        if (p.angle > kParticlePi) {
            p.angle -= kParticleTwoPi;
        } else if (p.angle < -kParticlePi) {
            p.angle += kParticleTwoPi;
        }
        p.size += dt * p.deltaSize;
        ++live;
    }
    liveCount = live;
}

// The returned record lies inside the pool: it can be reused once the particle has died, and is
// gone when the pool is freed or rebuilt.
FastParticleSystem::Particle* FastParticleSystem::EmitParticles(unsigned count, VectorEmitter* positionSource) {
    if (particles == nullptr) return nullptr;
    Particle* last = nullptr;
    const bool rotatePosition = owner != nullptr && (flags & FLAG_ROTATE_POSITION_WITH_OWNER) != 0;
    const bool rotateVelocity = owner != nullptr && (flags & FLAG_ROTATE_VELOCITY_WITH_OWNER) != 0;
    // Worked out once for the whole batch, and only when a rotate flag is set and there is an
    // owner.
    const Matrix3 rotation = rotatePosition || rotateVelocity ? ParticleOwnerRotation(owner) : Matrix3();
    while (count != 0) {
        --count;
        // The end mark equals numParticles, so this stops on a full pool and drops the rest of the
        // request.
        if (freeHead < 0 || unsigned(freeHead) >= numParticles) break;
        const float life = lifeTime->Create();
        // The negated test also rejects NaN, and it keeps 1 / life finite in sign and direction.
        // The particle counts as used, so an emitter that gives only such lives still ends the
        // loop, and no slot has been taken yet.
        if (!(life > 0.0f)) continue;
        Vector3 at = positionSource != nullptr
                         ? positionSource->Create()
                         : positionEmitter.Create(positionEmitter.ChooseRandomEmitterIndex(false));
        const int index = freeHead;
        // The link must be read before -1 overwrites it, or the rest of the free list is lost. In
        // a fresh pool the first particle takes record 0 and the head moves to 1.
        freeHead = particleLinks[index];
        particleLinks[index] = -1;
        Particle& p = particles[index];
        // The owner's place is added once, at birth. Particles already emitted stay where they are
        // when the owner moves on.
        if (owner != nullptr) {
            if (rotatePosition) at = rotation * at;
            at += owner->transformation.GetTranslation();
        } else {
            at += position;
        }
        p.position = at;
        Vector3 velocity = velocityEmitter.Create(velocityEmitter.ChooseRandomEmitterIndex(false));
        if (rotateVelocity) velocity = rotation * velocity;
        p.velocity = velocity;
        float a = angle->Create();
        // Bounded: a huge angle would take for ever to wrap and ends where it started anyway.
        if (std::isfinite(a) && std::fabs(a) < 1.0e6f) {
            while (a > kParticlePi) a -= kParticleTwoPi;
            while (a < -kParticlePi) a += kParticleTwoPi;
        } else {
            a = 0.0f;
        }
        p.angle = a;
        p.deltaAngle = deltaAngle->Create();
        p.size = size->Create();
        p.deltaSize = deltaSize->Create();
        p.life = life;
        p.invLifeTime = 1.0f / life;
        liveCount = liveCount + 1;
        last = &p;
    }
    return last;
}

void FastParticleSystem::Serialize(Serializer* serializer) {
    const bool reading = serializer->IsReading();
    UpdateParticleFlag(serializer, "autoGenerateParticles", flags, FLAG_AUTO_GENERATE);
    serializer->Update("Base value for emitter fade", &baseValueForEmitterFade);
    // A bit-field has no address to hand to Update, so the value goes through a local; orientation
    // below does the same.
    int count = int(numParticles);
    if (serializer->Update("numParticles", &count) && reading) {
        // Keeps the 29 bits the field can hold. A stored -1 becomes 536,870,911, which the next
        // test brings down to kMaxParticles.
        unsigned wanted = unsigned(count) & 0x1FFFFFFFu;
        if (wanted > kMaxParticles) {
            std::fprintf(stderr, "FastParticleSystem: numParticles %u is more than %u; %u used\n", wanted,
                         kMaxParticles, kMaxParticles);
            wanted = kMaxParticles;
        }
        numParticles = wanted;
    }
    serializer->Update("emitter", &emitter);
    serializer->Update("PositionEmitter LifeTime", &positionEmitterLifeTime);
    int orient = int(orientation);
    HintParticleChoices(serializer, kParticleOrientationHints);
    // Three bits are kept, so 8 reads as 0; 6 and 7 pass through and get the identity basis in
    // GetBasis.
    if (serializer->Update("Particle orientation", &orient) && reading) orientation = unsigned(orient) & 7u;
    UpdateParticleEmitterSection(serializer, "position", positionEmitter);
    UpdateParticleEmitterSection(serializer, "velocity", velocityEmitter);
    UpdateParticleEmitterSection(serializer, "angle", angle);
    UpdateParticleEmitterSection(serializer, "deltaAngle", deltaAngle);
    UpdateParticleEmitterSection(serializer, "size", size);
    UpdateParticleEmitterSection(serializer, "deltaSize", deltaSize);
    UpdateParticleEmitterSection(serializer, "lifeTime", lifeTime);
    serializer->Update("gravity", &gravity);
    serializer->Update("fadeInTimeFactor", &fadeInTimeFactor);
    serializer->Update("fadeOutTimeFactor", &fadeOutTimeFactor);
    serializer->Update("Color 1", &colors[0]);
    serializer->Update("Color 2", &colors[1]);
    serializer->Update("Color 3", &colors[2]);
    serializer->Update("Color 4", &colors[3]);
    serializer->SectionBegin("Billboard");
    serializer->SectionBegin("texture");
    textureFilename.Serialize(serializer);
    serializer->SectionEnd();
    UpdateParticleBlendFactor(serializer, "Blend Src", blendSrc);
    UpdateParticleBlendFactor(serializer, "Blend Dest", blendDest);
    UpdateParticleFlag(serializer, "Z Write", flags, FLAG_Z_WRITE);
    UpdateParticleFlag(serializer, "Z Test", flags, FLAG_Z_TEST);
    serializer->SectionEnd();
    // Last, because Create needs the settings read above: the count, the longest life, the colours
    // and the texture name. Live particles are lost with the old pool.
    if (reading && buildOnRead) {
        Destroy();
        Create(textureFilename.GetString(), colors, fadeInTimeFactor, fadeOutTimeFactor);
    }
}

void FastParticleSystem::Render(RendererInterface* renderer) const {
    if (particles == nullptr || texture == nullptr || liveCount == 0) return;
    DoRender(renderer, RenderEngine::Instance()->GetViewMatrix());
}

void FastParticleSystem::Queue() {
    // With no active renderer the system is simply not queued.
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}

Matrix3 FastParticleSystem::GetBasis(const Matrix4& view) const {
    switch (orientation) {
        case ORIENT_CAMERA: {
            // The columns of the camera's placement: its right, up and viewing axes.
            const Matrix4 camera = view.Inverse();
            return Matrix3(camera.m[0], camera.m[4], camera.m[8], camera.m[1], camera.m[5], camera.m[9], camera.m[2],
                           camera.m[6], camera.m[10]);
        }
        // The third row of each fixed basis is the axis the quad faces; the first two span its
        // plane. For X they are y and z.
        case ORIENT_X_AXIS: return Matrix3(0, 1, 0, 0, 0, 1, 1, 0, 0);
        case ORIENT_Y_AXIS: return Matrix3(0, 0, 1, 1, 0, 0, 0, 1, 0);
        case ORIENT_Z_AXIS: return Matrix3(0, 1, 0, 1, 0, 0, 0, 0, 1);
        case ORIENT_PARENT:
            // Faces along the owner's own z axis turned into world space; without an owner the
            // quad lies in the xy plane.
            if (owner != nullptr) return ParticleBasisAround(ParticleOwnerRotation(owner) * Vector3(0.0f, 0.0f, 1.0f));
            return Matrix3();
        default: return Matrix3();  // 6 and 7 name no orientation
    }
}

Matrix3 FastParticleSystem::GetVelocityBasis(const Vector3& velocity) {
    const float length = velocity.Length();
    // At rest there is no direction: the quad collapses rather than spanning the screen.
    if (!(length > 0.0f) || !std::isfinite(length)) return Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    return ParticleBasisAround(velocity / length);
}

void FastParticleSystem::GetQuadCorners(const Particle& particle, const Vector3& b0, const Vector3& b1,
                                        Vector3 corners[4]) {
    const float s = std::sin(particle.angle), c = std::cos(particle.angle);
    // u and v are the two half-diagonals. With angle 0, size 2 and b0, b1 along x and y, the
    // corners are (2, 0), (0, 2), (-2, 0) and (0, -2) around the position: a square standing on
    // its tip, with sides of about 2.83.
    const Vector3 u = (b0 * c + b1 * s) * particle.size;
    const Vector3 v = (b1 * c - b0 * s) * particle.size;
    corners[0] = particle.position + u;
    corners[1] = particle.position + v;
    corners[2] = particle.position - u;
    corners[3] = particle.position - v;
}

u32 FastParticleSystem::GetParticleColor(const Particle& particle) const {
    if (colorTableSize == 0) return 0;
    // With 32 entries and 1 s left of 2 s, at is 31 x 1 x 0.5 = 15.5, so entry 15. The bounds
    // below keep rounding from reaching past the last entry and send a value that is not positive
    // to entry 0.
    const float at = float(colorTableSize - 1) * particle.life * particle.invLifeTime;
    const unsigned index = at > 0.0f ? std::min(unsigned(at), unsigned(colorTableSize - 1)) : 0u;
    return colorTable[index];
}

void FastParticleSystem::DoRender(RendererInterface*, const Matrix4& view) const {
    if (particles == nullptr) return;
    unsigned live = 0;
    // Counted from the links, since ClearParticles leaves liveCount as it was and the draw must
    // announce exactly as many vertices as the loop below writes.
    for (unsigned i = 0; i < numParticles; ++i) live += particleLinks[i] < 0 ? 1u : 0u;
    if (live == 0) return;

    RenderStatesBuffer states;
    // The quads can be seen from either side, above all those with a fixed axis.
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    states.Set(RenderState::DepthTest, s32((flags & FLAG_Z_TEST) != 0));
    states.Set(RenderState::DepthWrite, s32((flags & FLAG_Z_WRITE) != 0));
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    states.Set(RenderState::BlendSrc, s32(blendSrc));
    states.Set(RenderState::BlendDst, s32(blendDest));
    states.Set(RenderState::Fog, 0);
    if (material != nullptr && texture != nullptr) material->SetTexture(texture, 0);

    // Four vertices for each live particle; the largest pool gives 65,532, within the limit of one
    // draw.
    RenderImmediate::Begin(shader, material, vertexDeclaration, PRIMITIVE_QUADS, 4 * live, live);
    // When the draw did not open, no vertex may be written; the states are still reset below.
    if (RenderImmediate::IsOpen()) {
        const bool byVelocity = orientation == ORIENT_VELOCITY;
        // One basis serves the whole batch, except for "Velocity", where each particle gets its
        // own inside the loop.
        const Matrix3 basis = byVelocity ? Matrix3() : GetBasis(view);
        Vector3 b0 = ParticleRow(basis, 0), b1 = ParticleRow(basis, 1);
        Vector3 corners[4];
        for (unsigned i = 0; i < numParticles; ++i) {
            if (particleLinks[i] >= 0) continue;
            const Particle& p = particles[i];
            if (byVelocity) {
                const Matrix3 own = GetVelocityBasis(p.velocity);
                b0 = ParticleRow(own, 0), b1 = ParticleRow(own, 1);
            }
            GetQuadCorners(p, b0, b1, corners);
            const u32 color = GetParticleColor(p);
            // Corners go round the quad in order, each as position, colour, texture coordinate, to
            // match the declaration made in Create.
            GXPosition3f32(corners[0].x, corners[0].y, corners[0].z);
            GXColor1u32(color);
            GXTexCoord2f32(0.0f, 0.0f);
            GXPosition3f32(corners[1].x, corners[1].y, corners[1].z);
            GXColor1u32(color);
            GXTexCoord2f32(1.0f, 0.0f);
            GXPosition3f32(corners[2].x, corners[2].y, corners[2].z);
            GXColor1u32(color);
            GXTexCoord2f32(1.0f, 1.0f);
            GXPosition3f32(corners[3].x, corners[3].y, corners[3].z);
            GXColor1u32(color);
            GXTexCoord2f32(0.0f, 1.0f);
        }
        RenderImmediate::End();
    }
    states.Reset();
}
