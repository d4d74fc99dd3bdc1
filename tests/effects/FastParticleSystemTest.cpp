// The particle pool: emission with its carried fraction, ageing and death,
// the free list, angle wrapping, the colour ramp (entries worked out by
// hand), the stored settings and the quads of each orientation.
#include "effects/FastParticleSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Random.h"
#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/ConstantEmitter.h"
#include "effects/FloatEmitterFactory.h"
#include "effects/LinearEmitter.h"
#include "effects/VectorEmitterFactory.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/ShaderMaterial.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

// Sanitizer runtimes call these on every allocation once installed.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));

namespace {

constexpr float kPsPi = 3.1415927f;

std::atomic<bool> gPsCounting{false};
std::atomic<int> gPsAllocations{0};
void PsMallocHook(const volatile void*, size_t) {
    if (gPsCounting.load(std::memory_order_relaxed)) gPsAllocations.fetch_add(1, std::memory_order_relaxed);
}
void PsFreeHook(const volatile void*) {}

// A pool of `count` records, a constant life, no owner, no graphics.
void PsPool(FastParticleSystem& system, unsigned count, float life, float rate = 100.0f) {
    system.numParticles = count;
    system.emitter = rate;
    system.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(life));
    system.gravity = Vector3(0, 0, 0);
    system.CreateParticles();
    system.CreateColorTable(system.colors, 0.0f, 0.0f);
}

unsigned PsLiveRecords(const FastParticleSystem& system) {
    unsigned live = 0;
    for (unsigned i = 0; i < system.numParticles; ++i) live += system.GetParticleLinks()[i] < 0 ? 1u : 0u;
    return live;
}

TEST(FastParticleSystemUpdate, HundredPerSecondAtSixtyHertzCarriesTheFraction) {
    FastParticleSystem system;
    PsPool(system, 100, 1.0f);
    struct Frame {
        unsigned live;
        float carry;
    };
    // 100/60 = 1.666..: 1 emitted, 0.666.. carried; 0.666.. + 1.666.. = 2.333..: 2 more, 0.333..; then 2, 0.0..
    const Frame frames[] = {{1, 0.666667f}, {3, 0.333333f}, {5, 0.0f}};
    for (const Frame& f : frames) {
        system.Update(1.0f / 60.0f);
        EXPECT_EQ(system.liveCount, f.live);
        EXPECT_EQ(PsLiveRecords(system), f.live);
        EXPECT_NEAR(system.emitAccumulator, f.carry, 1e-5f);
    }
}

TEST(FastParticleSystemUpdate, FirstFrameAgesAndMovesTheNewParticle) {
    FastParticleSystem system;
    PsPool(system, 4, 1.0f, 10.0f);
    system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(2, 0, 0)));
    system.gravity = Vector3(0, -10, 0);
    system.position = Vector3(1, 1, 1);
    system.Update(0.1f);  // 10/s x 0.1 s = 1 particle
    ASSERT_EQ(system.liveCount, 1u);
    const FastParticleSystem::Particle& p = system.GetParticles()[0];
    EXPECT_NEAR(p.life, 0.9f, 1e-6f);
    // Moved by the velocity before this frame's gravity, which then changes the velocity.
    EXPECT_NEAR(p.position.x, 1.2f, 1e-6f);
    EXPECT_NEAR(p.position.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.velocity.y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.invLifeTime, 1.0f, 1e-6f);
}

TEST(FastParticleSystemUpdate, LifeReachingExactlyZeroDiesAndTheFreeListIsLastInFirstOut) {
    FastParticleSystem system;
    PsPool(system, 4, 0.5f);
    system.flags &= ~FastParticleSystem::FLAG_AUTO_GENERATE;
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);  // record 0, life 0.5
    system.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(5.0f));
    system.EmitParticles(1, nullptr);  // record 1
    system.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(0.5f));
    system.EmitParticles(1, nullptr);  // record 2
    EXPECT_EQ(system.GetFreeHead(), 3);
    system.Update(0.25f);
    EXPECT_EQ(system.liveCount, 3u);
    system.Update(0.25f);  // 0.5 - 0.25 - 0.25 = 0 exactly: dies
    EXPECT_EQ(system.liveCount, 1u);
    // Freed in index order 0 then 2: 2 is reused first, then 0, then 3.
    EXPECT_EQ(system.GetFreeHead(), 2);
    EXPECT_EQ(system.GetParticleLinks()[2], 0);
    EXPECT_EQ(system.GetParticleLinks()[0], 3);
    EXPECT_EQ(system.EmitParticles(1, nullptr), &system.GetParticles()[2]);
    EXPECT_EQ(system.EmitParticles(1, nullptr), &system.GetParticles()[0]);
    EXPECT_EQ(system.EmitParticles(1, nullptr), &system.GetParticles()[3]);
    EXPECT_EQ(system.EmitParticles(1, nullptr), nullptr);  // full
    EXPECT_EQ(system.GetFreeHead(), 4);
}

TEST(FastParticleSystemUpdate, NoLifeNoParticleAndAFullPoolDropsTheRest) {
    FastParticleSystem system;
    PsPool(system, 3, 0.0f);
    EXPECT_EQ(system.EmitParticles(5, nullptr), nullptr);
    EXPECT_EQ(system.liveCount, 0u);
    system.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(1.0f));
    system.Update(0.1f);  // 10 wanted, 3 made
    EXPECT_EQ(system.liveCount, 3u);
    EXPECT_NEAR(system.emitAccumulator, 0.0f, 1e-6f);
    // An emitter source overrides the position emitter.
    FastParticleSystem sourced;
    PsPool(sourced, 2, 1.0f);
    VectorEmitter* source = VectorEmitterFactory::CreatePointEmitter(Vector3(7, 8, 9));
    sourced.position = Vector3(1, 0, 0);
    EXPECT_EQ(sourced.EmitParticles(1, source)->position, Vector3(8, 8, 9));
    VectorEmitterFactory::Delete(source);
}

TEST(FastParticleSystemUpdate, NegativeOrHugeRatesStayWithinThePool) {
    // A negative count once became a huge unsigned one.
    FastParticleSystem backwards;
    PsPool(backwards, 8, 1.0f, -100.0f);
    backwards.Update(0.1f);
    EXPECT_EQ(backwards.liveCount, 0u);
    FastParticleSystem flood;
    PsPool(flood, 8, 1.0f, 1.0e30f);
    flood.Update(0.1f);
    EXPECT_EQ(flood.liveCount, 8u);
}

TEST(FastParticleSystemUpdate, AnglesWrapOnceWhenMovedAndRepeatedlyWhenEmitted) {
    FastParticleSystem system;
    PsPool(system, 2, 10.0f);
    system.flags &= ~FastParticleSystem::FLAG_AUTO_GENERATE;
    system.angle.Set(FloatEmitterFactory::CreateConstantEmitter(7.0f));
    FastParticleSystem::Particle* p = system.EmitParticles(1, nullptr);
    EXPECT_NEAR(p->angle, 7.0f - 2.0f * kPsPi, 1e-6f);
    system.angle.Set(FloatEmitterFactory::CreateConstantEmitter(-13.0f));  // two turns up
    EXPECT_NEAR(system.EmitParticles(1, nullptr)->angle, -13.0f + 4.0f * kPsPi, 1e-5f);

    FastParticleSystem moving;
    PsPool(moving, 1, 10.0f, 10.0f);
    moving.angle.Set(FloatEmitterFactory::CreateConstantEmitter(3.0f));
    moving.deltaAngle.Set(FloatEmitterFactory::CreateConstantEmitter(2.0f));
    moving.Update(0.1f);  // 3.0 + 0.1 x 2 = 3.2 > pi
    EXPECT_NEAR(moving.GetParticles()[0].angle, 3.2f - 2.0f * kPsPi, 1e-5f);
}

TEST(FastParticleSystemUpdate, EmissionStopsForGoodWhenThePositionLifetimeIsUsedUp) {
    FastParticleSystem system;
    PsPool(system, 100, 10.0f, 10.0f);
    system.positionEmitterLifeTime = 0.25f;
    unsigned live[4];
    for (unsigned& l : live) {
        system.Update(0.1f);
        l = system.liveCount;
    }
    // 0.1, 0.2 emit; 0.3 >= 0.25 expires the emitter.
    EXPECT_EQ(live[0], 1u);
    EXPECT_EQ(live[1], 2u);
    EXPECT_EQ(live[2], 2u);
    EXPECT_EQ(live[3], 2u);
}

TEST(FastParticleSystemUpdate, OwnerPlacesAndRotatesNewParticles) {
    FastParticleSystem system;
    PsPool(system, 4, 1.0f);
    system.flags &= ~FastParticleSystem::FLAG_AUTO_GENERATE;
    system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(1, 0, 0)));
    system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0, 0, 2)));
    FastParticleSystem ownerObject;  // any render object will do
    ownerObject.transformation.SetTranslation(Vector3(10, 0, 0));
    ownerObject.transformation.SetRotation(Quaternion(Vector3::Y_AXIS, kPsPi / 2));  // x -> -z, z -> x
    system.owner = &ownerObject;
    system.position = Vector3(100, 100, 100);  // not used with an owner
    FastParticleSystem::Particle* plain = system.EmitParticles(1, nullptr);
    EXPECT_EQ(plain->position, Vector3(11, 0, 0));
    EXPECT_EQ(plain->velocity, Vector3(0, 0, 2));
    system.flags |= FastParticleSystem::FLAG_ROTATE_POSITION_WITH_OWNER | FastParticleSystem::FLAG_ROTATE_VELOCITY_WITH_OWNER;
    FastParticleSystem::Particle* turned = system.EmitParticles(1, nullptr);
    EXPECT_NEAR(turned->position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(turned->position.z, -1.0f, 1e-5f);
    EXPECT_NEAR(turned->velocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(turned->velocity.z, 0.0f, 1e-5f);
}

TEST(FastParticleSystemUpdate, SeededDrawOrderIsLifePositionVelocityAngle) {
    FastParticleSystem system;
    PsPool(system, 1, 1.0f);
    system.flags &= ~FastParticleSystem::FLAG_AUTO_GENERATE;
    system.lifeTime.Set(FloatEmitterFactory::CreateLinearEmitter(1.0f, 0.5f));
    system.positionEmitter.Set(VectorEmitterFactory::CreateBoxEmitter(Vector3(0, 0, 0), Vector3(1, 0, 0)));
    system.velocityEmitter.Set(VectorEmitterFactory::CreateBoxEmitter(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    Random::SetSeed(1);
    FastParticleSystem::Particle* p = system.EmitParticles(1, nullptr);
    // life from 16838, then position x from 5758 (y, z use 10113 and the next draw).
    EXPECT_NEAR(p->life, 1.0f + 0.5f * 455.0f / 16384.5f, 1e-6f);
    EXPECT_NEAR(p->position.x, -10625.0f / 16384.5f, 1e-6f);
}

TEST(FastParticleSystemUpdate, AnEmptyPoolDoesNothing) {
    FastParticleSystem system;
    system.numParticles = 0;
    system.CreateParticles();
    system.CreateColorTable(system.colors, 0, 0);
    EXPECT_FALSE(system.HasRecords());
    EXPECT_EQ(system.colorTableSize, 0u);
    system.Update(1.0f);
    EXPECT_EQ(system.EmitParticles(3, nullptr), nullptr);
    EXPECT_EQ(system.liveCount, 0u);
}

// A pool the heaps cannot serve (the largest, 832 KB with its links, in a
// heap of 256 KB), or could serve only out of the reserve the default heap
// keeps for everything else (an eighth: in a heap of 928 KB; before: taken,
// leaving the heap 96 KB), leaves the system without records: it updates and
// emits nothing.
TEST(FastParticleSystemUpdate, APoolTheHeapsCannotServeMakesNoRecords) {
    for (const unsigned heapBytes : {256u << 10, 928u << 10}) {
        bool installed = false, records = true, emitted = true;
        unsigned held = 1;
        {
            SmallDefaultHeap small(heapBytes);
            installed = small.Installed();
            if (installed) {
                FastParticleSystem system;
                PsPool(system, FastParticleSystem::kMaxParticles, 1.0f);
                records = system.HasRecords();
                system.Update(1.0f);
                emitted = system.EmitParticles(3, nullptr) != nullptr;
                held = FastParticleSystem::GetLiveParticles();
            }
        }
        if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
        EXPECT_FALSE(records) << heapBytes;
        EXPECT_FALSE(emitted) << heapBytes;
        EXPECT_EQ(held, 0u) << heapBytes;  // a refused pool holds nothing of the live total
    }
}

// Pools share the live total: a pool past what the others left is refused
// whole, one given back (destroyed or rebuilt) makes room again (before:
// every pool was made while the heap had room, twenty elements of the largest
// pool took 18 MB of the default heap and the workout's definition was refused).
TEST(FastParticleSystemUpdate, PoolsShareTheLiveTotal) {
    ASSERT_EQ(FastParticleSystem::GetLiveParticles(), 0u);
    ASSERT_EQ(FastParticleSystem::kMaxLiveParticles, 4 * FastParticleSystem::kMaxParticles);
    std::vector<std::unique_ptr<FastParticleSystem>> systems;
    for (int i = 0; i < 5; ++i) {
        systems.push_back(std::make_unique<FastParticleSystem>());
        PsPool(*systems.back(), i < 3 ? FastParticleSystem::kMaxParticles : 10000u, 1.0f);
    }
    EXPECT_TRUE(systems[2]->HasRecords());
    EXPECT_TRUE(systems[3]->HasRecords());
    EXPECT_FALSE(systems[4]->HasRecords());  // 16,383 were left
    EXPECT_EQ(FastParticleSystem::GetLiveParticles(), 3 * FastParticleSystem::kMaxParticles + 10000u);
    systems[4]->Update(1.0f);
    EXPECT_EQ(systems[4]->liveCount, 0u);
    // Rebuilding a pool gives its records back first.
    systems[3]->numParticles = 16383;
    systems[3]->CreateParticles();
    EXPECT_TRUE(systems[3]->HasRecords());
    EXPECT_EQ(FastParticleSystem::GetLiveParticles(), FastParticleSystem::kMaxLiveParticles);
    systems[0].reset();
    systems[4]->CreateParticles();
    EXPECT_TRUE(systems[4]->HasRecords());
    systems[4]->Destroy();
    EXPECT_EQ(FastParticleSystem::GetLiveParticles(), 3 * FastParticleSystem::kMaxParticles);
    systems.clear();
    EXPECT_EQ(FastParticleSystem::GetLiveParticles(), 0u);
}

TEST(FastParticleSystemUpdate, UpdateAllocatesNothing) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) GTEST_SKIP() << "no allocation hooks in this build";
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&PsMallocHook, &PsFreeHook) != 0;
    ASSERT_TRUE(installed);
    FastParticleSystem system;
    PsPool(system, 500, 0.5f, 600.0f);
    system.lifeTime.Set(FloatEmitterFactory::CreateLinearEmitter(0.5f, 0.25f));
    system.positionEmitter.Set(VectorEmitterFactory::CreateSphereEmitter(Vector3(0, 0, 0), 2.0f));
    gPsAllocations = 0;
    gPsCounting = true;
    for (int i = 0; i < 120; ++i) system.Update(1.0f / 60.0f);
    gPsCounting = false;
    EXPECT_GT(system.liveCount, 100u);
    EXPECT_EQ(gPsAllocations.load(), 0);
}

TEST(FastParticleSystemColors, TableSizesFromTheLongestLife) {
    struct Case {
        FloatEmitter* life;
        unsigned entries;
    };
    const Case cases[] = {
        {FloatEmitterFactory::CreateConstantEmitter(0.05f), 2u},   // 0.8 -> 0 -> 2
        {FloatEmitterFactory::CreateConstantEmitter(10.0f), 96u},  // 160 -> 96
        {FloatEmitterFactory::CreateLinearEmitter(1.0f, 0.5f), 24u},  // 1.5 x 16
        {FloatEmitterFactory::CreateConstantEmitter(-3.0f), 2u},
        {FloatEmitterFactory::CreateConstantEmitter(std::nanf("")), 2u},
    };
    for (const Case& c : cases) {
        FastParticleSystem system;
        system.numParticles = 1;
        system.lifeTime.Set(c.life);
        system.CreateColorTable(system.colors, 0.25f, 0.25f);
        EXPECT_EQ(system.colorTableSize, c.entries);
    }
}

TEST(FastParticleSystemColors, RampEntriesWorkedOutByHand) {
    Color ramp[4] = {Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 1.0f),
                     Color(1.0f, 1.0f, 1.0f, 0.0f)};
    FastParticleSystem two;
    two.numParticles = 1;
    two.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(0.05f));
    two.CreateColorTable(ramp, 0.25f, 0.25f);
    ASSERT_EQ(two.colorTableSize, 2u);
    EXPECT_EQ(two.GetColorTable()[0], 0xFFFFFF00u);  // t = 1, dead: colour 4
    EXPECT_EQ(two.GetColorTable()[1], 0xFF0000FFu);  // t = 0, born: colour 1

    FastParticleSystem full;
    full.numParticles = 1;
    full.lifeTime.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    full.CreateColorTable(ramp, 0.25f, 0.25f);
    ASSERT_EQ(full.colorTableSize, 96u);
    // Entry 10: t = 1 - 10/95 = 0.894737, colour 3 to 4 with f = 0.578947: 147, 147, 255, alpha 107.
    EXPECT_EQ(full.GetColorTable()[10], 0x9393FF6Bu);
    // Entry 48: t = 0.494737, colour 2 to 3 with f = 0.489474: 0, 130, 124, 255.
    EXPECT_EQ(full.GetColorTable()[48], 0x00827CFFu);
    // Entry 95: t is a running value, 1 less 95 float steps = 4.7e-7, not 0, so red truncates to 254.
    EXPECT_EQ(full.GetColorTable()[95], 0xFE0000FFu);

    // A particle takes entry trunc((size - 1) x life / birth life).
    FastParticleSystem::Particle p{};
    p.invLifeTime = 1.0f / 10.0f;
    p.life = 10.0f;
    EXPECT_EQ(full.GetParticleColor(p), full.GetColorTable()[95]);
    p.life = 1.0f;  // 9.5 -> 9
    EXPECT_EQ(full.GetParticleColor(p), full.GetColorTable()[9]);
}

TEST(FastParticleSystemColors, ALiveParticleTakesTheEntryOfItsAge) {
    // Blue to white over the whole life: every neighbouring entry differs.
    Color ramp[4] = {Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 1.0f),
                     Color(1.0f, 1.0f, 1.0f, 1.0f)};
    FastParticleSystem system;
    PsPool(system, 1, 10.0f);
    system.flags &= ~FastParticleSystem::FLAG_AUTO_GENERATE;
    system.CreateColorTable(ramp, 0.0f, 0.0f);
    ASSERT_EQ(system.colorTableSize, 96u);
    const u32* table = system.GetColorTable();
    ASSERT_NE(system.EmitParticles(1, nullptr), nullptr);
    const FastParticleSystem::Particle& p = system.GetParticles()[0];
    // Entry trunc(95 x life left / life): the last at birth, 0 as it dies.
    EXPECT_EQ(system.GetParticleColor(p), table[95]);
    const struct {
        float step;
        unsigned entry;
    } ages[] = {{0.5f, 90u}, {4.5f, 47u}, {4.0f, 9u}, {0.9f, 0u}};  // life left 9.5, 5, 1, 0.1
    for (const auto& age : ages) {
        system.Update(age.step);
        ASSERT_EQ(system.liveCount, 1u);
        EXPECT_EQ(system.GetParticleColor(p), table[age.entry]) << "life left " << p.life;
        EXPECT_NE(table[age.entry], table[age.entry + 1]);
    }
}

// A system read without "Color N" keys keeps the default ramp: opaque black
// in every entry, so its particles show.
TEST(FastParticleSystemColors, DefaultRampIsOpaqueBlack) {
    FastParticleSystem system;
    for (const Color& c : system.colors) {
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
    PsPool(system, 1, 1.0f);
    ASSERT_EQ(system.colorTableSize, 16u);
    for (unsigned k = 0; k < system.colorTableSize; ++k) EXPECT_EQ(system.GetColorTable()[k], 0x000000FFu) << k;
}

TEST(FastParticleSystemQuads, OneParticlePerOrientation) {
    FastParticleSystem::Particle p{};
    p.position = Vector3(1, 2, 3);
    p.size = 2.0f;
    p.angle = 0.0f;
    // A camera turned half a turn about y: right is -x, up y, viewing axis -z.
    Matrix4 view;
    view.m[0] = -1.0f, view.m[10] = -1.0f;
    struct Case {
        unsigned orientation;
        Vector3 u, v;  // corner 0 - position, corner 1 - position
    };
    const Case cases[] = {
        {0, Vector3(-2, 0, 0), Vector3(0, 2, 0)},
        {1, Vector3(0, 2, 0), Vector3(0, 0, 2)},
        {2, Vector3(0, 0, 2), Vector3(2, 0, 0)},
        {3, Vector3(0, 2, 0), Vector3(2, 0, 0)},
        {4, Vector3(2, 0, 0), Vector3(0, 2, 0)},  // no owner: the identity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        FastParticleSystem system;
        system.orientation = c.orientation;
        const Matrix3 basis = system.GetBasis(view);
        Vector3 corners[4];
        FastParticleSystem::GetQuadCorners(p, Vector3(basis.m[0], basis.m[1], basis.m[2]),
                                           Vector3(basis.m[3], basis.m[4], basis.m[5]), corners);
        const Vector3 want[4] = {p.position + c.u, p.position + c.v, p.position - c.u, p.position - c.v};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(corners[k].x, want[k].x, 1e-6f) << k;
            EXPECT_NEAR(corners[k].y, want[k].y, 1e-6f) << k;
            EXPECT_NEAR(corners[k].z, want[k].z, 1e-6f) << k;
        }
    }
    // A quarter turn: U = size x B1, V = -size x B0.
    p.angle = kPsPi / 2;
    Vector3 corners[4];
    FastParticleSystem::GetQuadCorners(p, Vector3(1, 0, 0), Vector3(0, 1, 0), corners);
    EXPECT_NEAR(corners[0].y, 4.0f, 1e-6f);
    EXPECT_NEAR(corners[1].x, -1.0f, 1e-6f);
}

TEST(FastParticleSystemQuads, ParentAndVelocityBasesFollowTheirDirection) {
    FastParticleSystem owner;
    owner.transformation.SetRotation(Quaternion(Vector3::Y_AXIS, kPsPi / 2));  // z -> x
    FastParticleSystem system;
    system.orientation = FastParticleSystem::ORIENT_PARENT;
    system.owner = &owner;
    const Matrix3 parent = system.GetBasis(Matrix4());
    EXPECT_NEAR(parent.m[6], 1.0f, 1e-6f);  // B2 = the owner's z axis
    // The velocity basis has B2 along the normalised velocity and orthonormal rows.
    const Matrix3 fast = FastParticleSystem::GetVelocityBasis(Vector3(0, 0, -5));
    EXPECT_NEAR(fast.m[8], -1.0f, 1e-6f);
    for (int r = 0; r < 3; ++r) {
        const Vector3 row(fast.m[3 * r], fast.m[3 * r + 1], fast.m[3 * r + 2]);
        EXPECT_NEAR(row.Length(), 1.0f, 1e-6f);
    }
    // At rest: once a basis of huge vectors covering the screen; now the quad collapses to its position.
    const Matrix3 rest = FastParticleSystem::GetVelocityBasis(Vector3(0, 0, 0));
    FastParticleSystem::Particle p{};
    p.position = Vector3(4, 5, 6);
    p.size = 3.0f;
    Vector3 corners[4];
    FastParticleSystem::GetQuadCorners(p, Vector3(rest.m[0], rest.m[1], rest.m[2]),
                                       Vector3(rest.m[3], rest.m[4], rest.m[5]), corners);
    for (const Vector3& corner : corners) EXPECT_EQ(corner, p.position);
}

// Stored settings, reading and drawing need the shader and texture managers.
class FastParticleSystemDeviceTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
    }
    void TearDown() override {
        GXHostStopRecording();
        GXHostTakeRecording();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        TextureManager::Instance()->Exit();
        DeviceTest::TearDown();
    }

    static void ReadXml(FastParticleSystem& system, const std::string& xml) {
        std::vector<unsigned char> bytes(xml.begin(), xml.end());
        MemoryFile file(bytes.data(), u32(bytes.size()), false);
        XmlSerializerToObject reader(&file);
        reader.SectionBegin("particle system");
        system.Serialize(&reader);
        reader.SectionEnd();
    }
};

TEST_F(FastParticleSystemDeviceTest, ReadingAHandWrittenFileRebuildsThePool) {
    FastParticleSystem system;
    ReadXml(system, R"(<Root><Section id="particle system">
        <V id="autoGenerateParticles" val="0"/>
        <V id="numParticles" val="268435456"/>
        <V id="emitter" val="25"/>
        <V id="Particle orientation" val="3"/>
        <Section id="position"><V id="Type" val="3"/><Section id="emitter"><V id="radius" val="2"/></Section></Section>
        <Section id="lifeTime"><V id="Type" val="1"/><Section id="emitter"><V id="Base Value" val="2"/><V id="Variance" val="1"/></Section></Section>
        <V id="gravity" x="0" y="-1" z="0"/>
        <Section id="Billboard"><V id="Blend Src" val="9"/><V id="Blend Dest" val="-4"/><V id="Z Write" val="1"/><V id="Z Test" val="0"/></Section>
        </Section></Root>)");
    // 2^28 is refused: the pool is capped so four vertices each fit one draw.
    EXPECT_EQ(system.numParticles, FastParticleSystem::kMaxParticles);
    EXPECT_TRUE(system.HasRecords());
    EXPECT_EQ(system.GetFreeHead(), 0);
    EXPECT_EQ(system.flags, FastParticleSystem::FLAG_Z_WRITE);
    EXPECT_EQ(system.orientation, 3u);
    EXPECT_EQ(system.blendSrc, 1);
    EXPECT_EQ(system.blendDest, 1);
    EXPECT_EQ(VectorEmitter::GetEmitterType(system.positionEmitter.Get()), VectorEmitter::TYPE_CIRCLE);
    EXPECT_EQ(system.colorTableSize, 48u);  // longest life 3 s
    EXPECT_NE(system.material, nullptr);
    EXPECT_NE(system.GetShader(), nullptr);
    EXPECT_EQ(system.GetTexture(), nullptr);  // no texture named

    // Reading again empties the pool.
    system.flags |= FastParticleSystem::FLAG_AUTO_GENERATE;
    system.Update(0.2f);
    EXPECT_EQ(system.liveCount, 5u);
    ReadXml(system, R"(<Root><Section id="particle system"><V id="numParticles" val="4"/></Section></Root>)");
    EXPECT_EQ(system.numParticles, 4u);
    EXPECT_EQ(PsLiveRecords(system), 0u);
}

TEST_F(FastParticleSystemDeviceTest, BlendFactorsOutOfRangeAreWrittenAsMinusOne) {
    FastParticleSystem system;
    system.blendSrc = 9;
    system.blendDest = 7;
    std::vector<unsigned char> bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("s");
        system.Serialize(&writer);
        writer.SectionEnd();
    }
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    BinXmlSerializerToObject reader(&file);
    reader.SectionBegin("s");
    reader.SectionBegin("Billboard");
    int src = 0, dest = 0;
    EXPECT_TRUE(reader.Update("Blend Src", &src));
    EXPECT_TRUE(reader.Update("Blend Dest", &dest));
    EXPECT_EQ(src, -1);
    EXPECT_EQ(dest, 7);
}

TEST_F(FastParticleSystemDeviceTest, DrawsOneQuadPerLiveParticleOnlyWithATexture) {
    FastParticleSystem system;
    ReadXml(system, R"(<Root><Section id="particle system"><V id="numParticles" val="10"/>
        <Section id="lifeTime"><V id="Type" val="0"/><Section id="emitter"><V id="Value" val="1"/></Section></Section>
        <Section id="size"><V id="Type" val="0"/><Section id="emitter"><V id="Value" val="5"/></Section></Section>
        </Section></Root>)");
    system.Update(0.05f);  // 5 particles
    ASSERT_EQ(system.liveCount, 5u);
    GXHostStartRecording();
    system.Render(nullptr);  // no texture: nothing
    GXHostStopRecording();
    EXPECT_TRUE(GXHostTakeRecording().empty());

    system.texture = TextureManager::Instance()->GetMissingTexture();
    system.texture->AddReference();
    GXHostStartRecording();
    system.Render(nullptr);
    GXHostStopRecording();
    int begins = 0;
    for (const std::string& call : GXHostTakeRecording()) {
        if (call.rfind("GXBegin(", 0) == 0) {
            ++begins;
            EXPECT_EQ(call.substr(call.rfind(' ') + 1), "20)");
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(system.material->GetTexture(0), system.texture);
    EXPECT_EQ(GXHostGetError() & GX_HOST_ERR_VERTEX_STREAM, 0u);
}

TEST_F(FastParticleSystemDeviceTest, ACopyHasItsOwnPoolAndEmitters) {
    FastParticleSystem system;
    ReadXml(system, R"(<Root><Section id="particle system"><V id="numParticles" val="8"/><V id="emitter" val="33"/>
        <Section id="velocity"><V id="Type" val="1"/><Section id="emitter"><V id="Size" x="1" y="2" z="3"/></Section></Section>
        </Section></Root>)");
    system.Update(0.1f);
    FastParticleSystem copy(system);
    EXPECT_EQ(copy.emitter, 33.0f);
    EXPECT_EQ(copy.numParticles, 8u);
    EXPECT_TRUE(copy.HasRecords());
    EXPECT_NE(copy.GetParticles(), system.GetParticles());
    EXPECT_NE(copy.velocityEmitter.Get(), system.velocityEmitter.Get());
    EXPECT_EQ(VectorEmitter::GetEmitterType(copy.velocityEmitter.Get()), VectorEmitter::TYPE_BOX);
    EXPECT_EQ(PsLiveRecords(copy), 0u);
    FastParticleSystem unbuilt;
    FastParticleSystem unbuiltCopy(unbuilt);
    EXPECT_FALSE(unbuiltCopy.HasRecords());
    EXPECT_EQ(unbuiltCopy.material, nullptr);
}

// A system whose stored form names more members than a ".bml" file has tags
// for: the writer refuses the 65,537th name and stops, so the copy's stream
// ends before the settings.
struct PsManyNamesSystem : FastParticleSystem {
    void Serialize(Serializer* serializer) override {
        if (!serializer->IsReading()) {
            for (int i = 0; i <= 65536; ++i) {
                unsigned char value = 1;
                serializer->Update(String::Create("extra_%d", i).c_str(), &value);
            }
        }
        FastParticleSystem::Serialize(serializer);
    }
};

TEST_F(FastParticleSystemDeviceTest, ACopyWhoseSettingsCannotBeWrittenReportsItAndKeepsItsDefaults) {
    PsManyNamesSystem system;
    system.numParticles = 8;
    system.emitter = 33.0f;
    system.Create(String(), system.colors, 0.0f, 0.0f);
    testing::internal::CaptureStderr();
    FastParticleSystem copy(system);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FastParticleSystem: settings not copied"), std::string::npos) << err;
    EXPECT_EQ(copy.emitter, 100.0f);
    EXPECT_EQ(copy.numParticles, 0u);
    EXPECT_FALSE(copy.HasRecords());
    EXPECT_NE(copy.material, nullptr);  // built like its source, from the defaults
}

}  // namespace
