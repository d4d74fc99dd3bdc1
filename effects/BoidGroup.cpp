#include "effects/BoidGroup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/Random.h"
#include "base/core/VortaneAutoRegister.h"
#include "base/files/PathUtil.h"
#include "base/math/Matrix3.h"
#include "base/math/Quaternion.h"
#include "base/memory/MemoryAllocation.h"
#include "base/serialization/Serializer.h"
#include "effects/Boid.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/ModelData.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/elements/GameElementBin.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"

VORTANE_AUTO_REGISTER(Object, BoidGroup)
VORTANE_AUTO_REGISTER(GameElement, BoidGroup)
GAME_ELEMENT_BIN_REGISTER(BoidGroup)

namespace {

Vector3 ThirdColumn(const Matrix3& m) { return Vector3(m(0, 2), m(1, 2), m(2, 2)); }

bool IsDiffuseRole(const String& name) {
    return name == String("diffusemap0") || name == String("diffusemap") || name == String("color") ||
           name.CompareNoCase(String("diffuse color")) == 0;
}

// Row i of the distance table: |p_j - p_i| for every j, the diagonal 0. The
// lower half equals the mirrored upper half bit for bit (p_i - p_j is
// p_j - p_i negated exactly), so each row is computed on its own.
void BoidRowDistances(const float* xs, const float* ys, const float* zs, size_t n, size_t i, float* row) {
    const float xi = xs[i], yi = ys[i], zi = zs[i];
    size_t j = 0;
#if defined(__SSE2__)
    // Four at a time; sqrtps rounds as sqrtss does, so the values are the same.
    const __m128 vx = _mm_set1_ps(xi), vy = _mm_set1_ps(yi), vz = _mm_set1_ps(zi);
    for (; j + 4 <= n; j += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + j), vx);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + j), vy);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(zs + j), vz);
        const __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        _mm_storeu_ps(row + j, _mm_sqrt_ps(sq));
    }
#endif
    for (; j < n; ++j) row[j] = Vector3(xs[j] - xi, ys[j] - yi, zs[j] - zi).Length();
    row[i] = 0.0f;
}

// The indices j whose distance fails ">= radius" (a NaN counts), in order;
// returns their count. No branch per pair: the test is rarely predictable.
// out holds n + 3 slots.
int BoidGatherNeighbours(const float* row, size_t n, float radius, int* out) {
    int k = 0;
    size_t j = 0;
#if defined(__SSE2__)
    // For each mask of four lanes, the lanes set, packed to the front.
    alignas(16) static constexpr int kPacked[16][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
        {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
        {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    static constexpr int kSetLanes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128 r = _mm_set1_ps(radius);
    for (; j + 4 <= n; j += 4) {
        const int bits = ~_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(row + j), r)) & 0xF;
        // Writes four slots from k: the list has three spare at its end.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(kPacked[bits])),
                                       _mm_set1_epi32(int(j))));
        k += kSetLanes[bits];
    }
#endif
    for (; j < n; ++j) {
        out[k] = int(j);
        k += !(row[j] >= radius);
    }
    return k;
}

// The birds of all live flocks together: a cast of many flocks gets what is
// left, the later flocks none once the total is reached.
std::atomic<int> g_boidBirdsLive{0};

int BoidReserveBirds(int wanted) {
    int live = g_boidBirdsLive.load();
    int granted = 0;
    do {
        granted = std::clamp(BoidGroup::kMaxLiveBirds - live, 0, wanted);
    } while (granted > 0 && !g_boidBirdsLive.compare_exchange_weak(live, live + granted));
    return granted;
}

}  // namespace

BoidGroup::BoidGroup() : assemblyCallback(this, &BoidGroup::AssembleMaterialShader) {
    SetName(String("BoidGroup"));
    Reset();
}

BoidGroup::BoidGroup(const BoidGroup& other)
    : GameElement(other),
      radius(other.radius),
      count(other.count),
      fromColor(other.fromColor),
      toColor(other.toColor),
      birdSize(other.birdSize),
      maxAnims(other.maxAnims),
      periodFactor(other.periodFactor),
      amplitudeFactor(other.amplitudeFactor),
      maxYVelocity(other.maxYVelocity),
      maxSpeed(other.maxSpeed),
      swarmRadius(other.swarmRadius),
      collisionRadius(other.collisionRadius),
      avoidanceFactor(other.avoidanceFactor),
      groupTargetFactor(other.groupTargetFactor),
      swarmTargetFactor(other.swarmTargetFactor),
      swarmDirectionFactor(other.swarmDirectionFactor),
      boidFile(other.boidFile),
      position(other.position),
      assemblyCallback(this, &BoidGroup::AssembleMaterialShader) {
    // The source keeps its birds and table: the copy makes its own.
    Reset();
}

BoidGroup::~BoidGroup() { DeleteBirds(); }

void BoidGroup::DeleteBirds() {
    for (Boid* boid : boids) delete boid;
    boids.clear();
    g_boidBirdsLive -= reservedBirds;
    reservedBirds = 0;
}

int BoidGroup::GetLiveBirds() { return g_boidBirdsLive.load(); }

u64 BoidGroup::GetBirdBytes(const ModelData& model) {
    // The engine objects of a bird and its meshes (about 2 KB for the demo's
    // bird; its flock's first bird also loads the file, texture, shader and
    // material records, about 22 KB), poses of two 4x4 matrices a bone, and
    // the meshes' vertices and lists (made in the second bank, asked here of
    // the first, where they fall back to).
    return kBirdObjectBytes + 2 * 64 * u64(model.GetBoneCount()) + model.GetBuildGrant();
}

void BoidGroup::Serialize(Serializer* serializer) {
    serializer->SectionBegin("BoidGroup");
    serializer->SectionBegin("Boid File");
    boidFile.Serialize(serializer);
    serializer->SectionEnd();
    serializer->Update("Count", &count);
    serializer->Update("BirdSize", &birdSize);
    serializer->Update("Position", &position);
    serializer->Update("FromColor", &fromColor);
    serializer->Update("ToColor", &toColor);
    serializer->Update("Radius", &radius);
    serializer->Update("MAX_SPEED", &maxSpeed);
    serializer->Update("SWARM_RADIUS", &swarmRadius);
    serializer->Update("GROUP_TARGET_FACTOR", &groupTargetFactor);
    serializer->Update("SWARM_TARGET_FACTOR", &swarmTargetFactor);
    serializer->Update("SWARM_DIRECTION_FACTOR", &swarmDirectionFactor);
    serializer->Update("COLLISION_RADIUS", &collisionRadius);
    serializer->Update("AVOIDANCE_FACTOR", &avoidanceFactor);
    serializer->Update("MAX_Y_VELOCITY", &maxYVelocity);
    serializer->Update("MAX_ANIMS", &maxAnims);
    serializer->Update("PERIOD_FACTOR", &periodFactor);
    serializer->Update("AMPLITUDE_FACTOR", &amplitudeFactor);
    serializer->SectionEnd();
    if (serializer->IsReading()) Reset();
}

void BoidGroup::Reset() {
    distances.reset();
    DeleteBirds();
    time = 0.0f;
    if (count < 0 || count > kMaxCount) {
        // A table of count x count floats: a damaged count must not size it.
        std::fprintf(stderr, "BoidGroup: \"Count\" %d is outside 0 to %d; no birds\n", count, kMaxCount);
        return;
    }
    if (maxAnims < 0 || maxAnims > kMaxCount) {
        // Each frame tries this many starts: a damaged value must not set the frame's work.
        std::fprintf(stderr, "BoidGroup: \"MAX_ANIMS\" %d is outside 0 to %d; no bird flaps\n", maxAnims, kMaxCount);
    }
    // What the other live flocks left of the total.
    reservedBirds = boidFile.GetString().Length() > 0 ? BoidReserveBirds(count) : 0;
    if (reservedBirds < count && boidFile.GetString().Length() > 0) {
        std::fprintf(stderr, "BoidGroup: %d of %d birds; the live flocks hold the rest of %d\n", reservedBirds,
                     count, kMaxLiveBirds);
    }
    // count x count floats (4 MB at the largest count) and the birds: a flock
    // the heaps cannot hold has no birds and does nothing, the program goes on.
    const size_t birds = size_t(reservedBirds);
    const size_t tableBytes = sizeof(float) * birds * birds;
    distances.reset(static_cast<float*>(MemoryAllocation::TryAlloc(tableBytes, alignof(float))));
    if ((distances == nullptr && birds > 0) || !ReserveScratch(birds)) {
        DeleteBirds();
        distances.reset();
        std::fprintf(stderr, "BoidGroup: no memory for a flock of %d; no birds\n", count);
        return;
    }
    if (!CreateBirds()) {
        DeleteBirds();
        distances.reset();
        std::fprintf(stderr, "BoidGroup: no memory for a flock of %d; no birds\n", count);
        return;
    }
    // Birds not made (no file, no room) go back to the total.
    g_boidBirdsLive -= reservedBirds - int(boids.size());
    reservedBirds = int(boids.size());
}

bool BoidGroup::ReserveScratch(size_t birds) {
    // Held from the start: the updates then resize within it, and a flock's
    // frames ask nothing of a heap its birds have filled.
    std::vector<Vector3>().swap(scratchPositions);
    std::vector<Vector3>().swap(scratchForwards);
    std::vector<int>().swap(scratchNeighbours);
    std::vector<float>().swap(scratchXs);
    std::vector<float>().swap(scratchYs);
    std::vector<float>().swap(scratchZs);
    if (birds == 0) return true;
    const size_t bytes = birds * (2 * sizeof(Vector3) + sizeof(int) + 3 * sizeof(float)) + 3 * sizeof(int);
    if (!MemoryAllocation::CanAllocate(bytes)) return false;
    scratchPositions.reserve(birds);
    scratchForwards.reserve(birds);
    scratchNeighbours.reserve(birds + 3);
    scratchXs.reserve(birds);
    scratchYs.reserve(birds);
    scratchZs.reserve(birds);
    return true;
}

bool BoidGroup::CreateBirds() {
    const String file = boidFile.GetString();
    if (file.Length() == 0) return true;
    textureFolder = PathUtil::GetParentPath(PathUtil::GetPath(file)) + String("Textures");
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* marrow = manager->CreateFileStub(file);
    if (marrow == nullptr) return true;
    manager->LoadFileStub(marrow);
    if (!marrow->IsLoaded() || marrow->GetModelDataCount() == 0 || marrow->GetAnimationDataCount() == 0) {
        marrow->RemoveReference();
        return true;
    }
    const ModelData modelData = marrow->GetModelData(0);
    const AnimationData flap = marrow->GetAnimationData(0);
    bool served = MemoryAllocation::CanAllocate(sizeof(Boid*) * size_t(reservedBirds));
    if (served) boids.reserve(size_t(reservedBirds));
    MaterialShaderAssembly::AddAssemblyCallback(&assemblyCallback);
    const float r = float(radius);
    // Most of a bird is made by the engine's own allocations, which end the
    // program when no heap serves them: a bird is made only while the
    // default heap has room for it and one more. The flock keeps the birds
    // made before.
    const u64 birdBytes = GetBirdBytes(modelData);
    for (int i = 0; served && i < reservedBirds; ++i) {
        if (birdBytes > MemoryAllocation::kLargestRequest / 2 || !MemoryAllocation::CanAllocate(2 * birdBytes)) {
            std::fprintf(stderr, "BoidGroup: room for %d of %d birds of %llu bytes\n", i, reservedBirds,
                         (unsigned long long)birdBytes);
            break;
        }
        // Birds are bounded by the flocks' live total, not by the bird file.
        AnimatedModel* model = modelData.CreateAnimatedModel(nullptr, nullptr, false);
        if (model == nullptr) break;
        void* place = MemoryAllocation::TryAlloc(sizeof(Boid), alignof(Boid));
        if (place == nullptr) {
            delete model;
            served = false;
            break;
        }
        Boid* boid = new (place) Boid(model, flap);
        // One draw per use, in this order.
        const float px = 2.0f * r * Random::Float() - r;
        const float py = (2.0f * r * Random::Float() - r) * 0.25f;
        const float pz = 2.0f * r * Random::Float() - r;
        boid->SetPosition(position + Vector3(px, py, pz));
        const float a = Random::Float();
        const float b = Random::Float();
        const float c = Random::Float();
        // The unit-quaternion formula on a quaternion that is not normalised.
        Matrix3 rotation;
        Quaternion(1.0f, std::numbers::pi_v<float> * c, b - 0.5f, std::numbers::pi_v<float> * a)
            .ToRotationMatrix(rotation);
        boid->SetRotation(rotation);
        boid->velocity = ThirdColumn(rotation);
        boids.push_back(boid);
    }
    MaterialShaderAssembly::RemoveAssemblyCallback(&assemblyCallback);
    marrow->RemoveReference();
    return served;
}

float BoidGroup::GetDistance(int a, int b) const {
    const int n = int(boids.size());
    return distances[size_t(b) * size_t(n) + size_t(a)];
}

void BoidGroup::Update(float dt) {
    time += dt;
    const int n = int(boids.size());
    const size_t un = size_t(n);
    // Positions and headings are read for every neighbour pair: take them out
    // of the birds once. Each bird's entry is refreshed as soon as it moves,
    // so later birds see it where it now is, as they did through the bird.
    // The distances stay those of the update's start (xs, ys, zs).
    scratchPositions.resize(un);
    scratchForwards.resize(un);
    scratchNeighbours.resize(un + 3);
    scratchXs.resize(un);
    scratchYs.resize(un);
    scratchZs.resize(un);
    Vector3* positions = scratchPositions.data();
    Vector3* forwards = scratchForwards.data();
    int* neighbours = scratchNeighbours.data();
    for (size_t i = 0; i < un; ++i) {
        positions[i] = boids[i]->GetPosition();
        scratchXs[i] = positions[i].x;
        scratchYs[i] = positions[i].y;
        scratchZs[i] = positions[i].z;
        forwards[i] = ThirdColumn(boids[i]->GetRotation());
        forwards[i].Normalize();
    }
    float* table = distances.get();

    int flapping = 0;
    for (int i = 0; i < n; ++i) {
        Boid* bird = boids[size_t(i)];
        if (bird->IsAnimating()) ++flapping;
        const Vector3 p = positions[i];
        float* row = table + size_t(i) * un;
        BoidRowDistances(scratchXs.data(), scratchYs.data(), scratchZs.data(), un, size_t(i), row);
        const int k = BoidGatherNeighbours(row, un, swarmRadius, neighbours);
        Vector3 centre(0.0f, 0.0f, 0.0f);
        Vector3 heading(0.0f, 0.0f, 0.0f);
        Vector3 avoid(0.0f, 0.0f, 0.0f);
        for (int m = 0; m < k; ++m) {
            const int j = neighbours[m];
            const float d = row[j];
            centre = centre + positions[j];
            heading = heading + forwards[j];
            if (d < collisionRadius && d > 0.1f) {
                const Vector3 toward = positions[j] - p;
                if (toward.Dot(heading) > 0.1f) {
                    avoid = toward - heading * (heading.Dot(toward) / heading.Dot(heading));
                }
            }
        }
        Vector3 cohesion(0.0f, 0.0f, 0.0f);
        if (k > 0) {
            // Without a neighbour (not even itself) there is no centre to seek.
            centre = centre / float(k);
            heading = heading / float(k);
            cohesion = (centre - p) * swarmTargetFactor;
        }
        const float wave = amplitudeFactor * std::sin(periodFactor * (float(i) + time)) + 1.0f;
        const Vector3 anchor = (position - p) * (groupTargetFactor * wave);
        Vector3 v = bird->velocity +
                    ((-avoid) * avoidanceFactor + cohesion + anchor + heading * swarmDirectionFactor) * dt;
        // The bound is a size: a negative one bounds as its positive (the
        // clamp's limits must not cross).
        const float maxY = std::fabs(maxYVelocity);
        v.y = std::clamp(v.y, -maxY, maxY);
        const float s = v.Length();
        if (s > 0.0f) v = v / s;
        const Vector3 forward = -v;
        v = v * std::min(s, maxSpeed);
        bird->velocity = v;
        const Vector3 side = forward.Cross(Vector3(0.0f, -1.0f, 0.0f));
        const Vector3 up = forward.Cross(side);
        const Matrix3 rotation(side.x, up.x, forward.x, side.y, up.y, forward.y, side.z, up.z, forward.z);
        bird->SetPlacement(p + v * dt, rotation, birdSize);
        // As stored: the heading comes back through the bird's quaternion.
        positions[i] = bird->GetPosition();
        forwards[i] = ThirdColumn(bird->GetRotation());
        forwards[i].Normalize();
    }

    for (Boid* bird : boids) bird->Update(dt);

    const int flapBudget = maxAnims >= 0 && maxAnims <= kMaxCount ? maxAnims : 0;
    if (n > 0) {
        while (flapping < flapBudget) {
            Boid* bird = boids[size_t(Random::Int(n))];
            if (!bird->IsAnimating()) bird->StartAnimation(true);
            ++flapping;  // an attempt on a flapping bird is used up too
        }
    }
}

void BoidGroup::Render(RendererInterface*) const {
    RenderStatesBuffer states;
    states.Set(RenderState::AlphaTest, s32(1));
    states.Set(RenderState::AlphaRef, s32(128));
    states.Set(RenderState::AlphaFunc, s32(6));
    states.Set(RenderState::BlendMode, s32(0));
    for (Boid* bird : boids) bird->Render();
    states.Reset();
}

void BoidGroup::Queue() {
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}

bool BoidGroup::AssembleMaterialShader(const MaterialShaderAssembly::Description& description,
                                       ShaderMaterial*& material, Shader*& shader) {
    const MaterialShaderAssembly::DescriptionEntry* diffuse = nullptr;
    for (const MaterialShaderAssembly::DescriptionEntry& entry : description.entries) {
        if (entry.key == String("Texture") && IsDiffuseRole(entry.name) && entry.value.Is<String>()) diffuse = &entry;
    }
    material = new TextureShaderMaterial();
    material->MarkNeeded(0);
    TextureManager* textures = TextureManager::Instance();
    TextureBase<TextureImpl>* texture = nullptr;
    if (diffuse != nullptr) {
        texture = textures->LoadTexture(
            String::Create("%s/%s", textureFolder.c_str(), diffuse->value.Get<String>().c_str()),
            TextureManager::MIPMAP_BUILD);
    } else {
        // The texture file is required; the missing texture shows the fault.
        texture = textures->GetMissingTexture();
        if (texture != nullptr) texture->AddReference();
    }
    if (texture != nullptr) {
        material->SetTexture(texture, 0);
        texture->RemoveReference();
    }
    shader = ShaderManager::Instance()->CreateShader(String("TextureShader"));
    return true;
}
