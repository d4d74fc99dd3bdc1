#pragma once
// A flock of birds circling its anchor: made by name from a level's cast
// ("BoidGroup"), its settings serialised by name, updated, queued and drawn
// by its element bin. Each update steers every bird by cohesion, alignment,
// avoidance and a pull toward the anchor that swells and fades over time,
// and keeps about MAX_ANIMS birds flapping.
#include <memory>
#include <vector>

#include "base/core/String.h"
#include "base/files/Filename.h"
#include "base/math/Color.h"
#include "base/math/Vector3.h"
#include "engine/elements/GameElement.h"
#include "engine/shaders/MaterialShaderAssembly.h"

class Boid;
class ModelData;

class BoidGroup : public GameElement {
public:
    // The defaults, then Reset (no birds while the file is empty).
    BoidGroup();
    // Copies the settings and builds birds of its own.
    BoidGroup(const BoidGroup& other);
    BoidGroup& operator=(const BoidGroup&) = delete;
    ~BoidGroup() override;

    // Section "BoidGroup": section "Boid File", then the settings by name;
    // reading ends in Reset.
    void Serialize(Serializer* serializer) override;
    // Alpha-tested (>= 128), unblended, every bird in order.
    void Render(RendererInterface* renderer) const override;
    void Queue() override;
    void Update(float dt) override;
    // A new distance table, the birds made again from the file, time 0.
    virtual void Reset();

    // Distance between birds a and b as of the last update's start.
    float GetDistance(int a, int b) const;
    // The birds' materials: a TextureShaderMaterial with the diffuse texture
    // from the texture folder, drawn by a new "TextureShader".
    bool AssembleMaterialShader(const MaterialShaderAssembly::Description& description, ShaderMaterial*& material,
                                Shader*& shader);

    const std::vector<Boid*>& GetBoids() const { return boids; }
    const String& GetTextureFolder() const { return textureFolder; }

    // Birds outside this count are refused (no birds, a log line); so is a
    // "MAX_ANIMS" outside it (no bird flaps, a log line).
    static constexpr int kMaxCount = 1024;
    // The birds of all live flocks together: a flock gets what the others
    // left (a log line when that is fewer than its count).
    static constexpr int kMaxLiveBirds = kMaxCount;
    static int GetLiveBirds();
    // What the heaps are asked to hold for one bird of the model: a bird is
    // made only while the default heap has room for two.
    static constexpr u64 kBirdObjectBytes = 16 * 1024;
    static u64 GetBirdBytes(const ModelData& model);

    float time = 0.0f;
    int radius = 500;
    int count = 10;
    Color fromColor{0.0f, 0.0f, 0.0f, 1.0f};  // serialised and copied; nothing draws with them
    Color toColor{1.0f, 1.0f, 1.0f, 1.0f};
    float birdSize = 100.0f;
    int maxAnims = 2;
    float periodFactor = 0.5f;
    float amplitudeFactor = 0.25f;
    float maxYVelocity = 1.0f;
    float maxSpeed = 500.0f;
    float swarmRadius = 7.0f;
    float collisionRadius = 3.0f;
    float avoidanceFactor = 1.0f;
    float groupTargetFactor = 0.07f;
    float swarmTargetFactor = 0.2f;
    float swarmDirectionFactor = 0.3f;
    Filename boidFile;
    Vector3 position{0.0f, 0.0f, 0.0f};  // the flock's anchor

private:
    // False when the heaps could not hold every bird (the caller then drops them all).
    bool CreateBirds();
    // The updates' working copies for this many birds; false when the heaps
    // cannot hold them.
    bool ReserveScratch(size_t birds);
    void DeleteBirds();

    std::vector<Boid*> boids;
    int reservedBirds = 0;  // of the live total, given back by DeleteBirds
    std::unique_ptr<float[]> distances;  // count x count, rebuilt every update
    // Per-update working copies, kept to spare an allocation every frame.
    std::vector<Vector3> scratchPositions;
    std::vector<Vector3> scratchForwards;
    std::vector<int> scratchNeighbours;
    std::vector<float> scratchXs, scratchYs, scratchZs;  // positions at the update's start
    String textureFolder;
    MaterialShaderAssembly::Callback assemblyCallback;
};
