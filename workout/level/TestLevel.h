#pragma once
// The workout's environment level: its static scene (filed to its batch
// handlers through the environment model store), its animated props, and the
// level-wide light, fog, ambient, scattering, post-process and cloud settings,
// which it creates in Init, fills from its level file through the cast
// "Level" and destroys in Exit.
//
// The shared scene objects and the render queue's default handler allow one
// level at a time: a second level initialised while one is live is a fatal
// error. Init runs on the loader thread while the main thread draws; Update,
// Render and Exit run on the main thread.
#include <memory>
#include <vector>

#include "base/core/Object.h"
#include "base/core/String.h"
#include "effects/EnvironmentLevel.h"
#include "effects/EnvironmentModelProxy.h"
#include "engine/textures/TextureBase.h"

class AmbientCube;
class CameraController;
class CloudSettings;
class DirectionalLight;
class GeneralGameElement;
class Matrix4;
class ScatteringParameters;
class Shader;
class AnimateTypeHandler;

class TestLevel : public Object, public EnvironmentLevel {
public:
    using Texture = TextureBase<TextureImpl>;
    static constexpr unsigned kCausticFrames = 32;

    // Holds "SimplifyShader" for its lifetime.
    TestLevel();
    // Runs Exit first when the level is still live; destroys the material cast.
    ~TestLevel() override;

    // Loads the level "[WO_ENV]\NAME\" from the archive "[PP]/datafiles/NAME.dat".
    void Init(const String& name);
    // Frees what Init created (the model groups too); the level can be initialised again.
    void Exit();
    // Props, vegetation sway, cloud rotation.
    void Update(float dt);
    // Fog, scene, pool and (when the level has water and a camera controller) water.
    void Render();
    // The store's passes: opaque, sky, glass, animate; then every prop.
    void RenderScene() const;
    void RenderPool() const;
    void RenderWater() const;
    void VfxPreRender() {}

    // The level has no render targets of its own; these only note the call.
    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised();

    void SetWaterRequired(WaterRequirement requirement) override { waterRequirement = requirement; }
    void SetCameraController(const CameraController* controller) { cameraController = controller; }
    void AddCloudMatrix(Matrix4* matrix) override { cloudMatrices.push_back(matrix); }
    void InitVegetationCount(const std::vector<String>& names) override;
    GimgBatchTypeHandler* GetTypeHandler(unsigned index) const override;
    // The trainer's environment model over the animated model, its batches sorted.
    Model* CreateEnvironmentModel(AnimatedModel* model) override;

    // "Level Name".
    void Serialize(Serializer* serializer) override;

    // For the owner and tests.
    static TestLevel* GetLiveLevel() { return liveLevel; }
    const String& GetLevelPath() const { return levelPath; }
    WaterRequirement GetWaterRequirement() const { return waterRequirement; }
    float GetCloudAngle() const { return cloudAngle; }
    const std::vector<GeneralGameElement*>& GetProps() const { return props; }
    const std::vector<Matrix4*>& GetCloudMatrices() const { return cloudMatrices; }
    const EnvironmentModelProxy& GetModelStore() const { return *modelStore; }
    DirectionalLight* GetLight() const { return light; }
    Texture* GetCausticTexture(unsigned index) const { return index < kCausticFrames ? causticTextures[index] : nullptr; }
    Texture* GetWaterNormalTexture() const { return waterNormalTexture; }
    Texture* GetWaterReflectionTexture() const { return waterReflectionTexture; }
    Texture* GetWaterFresnelTexture() const { return waterFresnelTexture; }
    Texture* GetGlassFresnelTexture() const { return glassFresnelTexture; }

private:
    void CreateHandlers();
    void DestroyHandlers();
    void CreateSharedObjects();
    void DestroySharedObjects();
    void LoadTextures();
    AnimateTypeHandler* Animate() const;

    String levelPath;
    String materialCastName;
    // Replaced by a fresh store in Exit: a store keeps its groups until it dies.
    std::unique_ptr<EnvironmentModelProxy> modelStore = std::make_unique<EnvironmentModelProxy>();
    GimgBatchTypeHandler* typeHandlers[kTypeHandlerCount] = {};
    std::vector<GeneralGameElement*> props;
    std::vector<Matrix4*> cloudMatrices;
    float cloudAngle = 0.0f;
    const CameraController* cameraController = nullptr;
    DirectionalLight* light = nullptr;
    AmbientCube* ambientCube = nullptr;
    AmbientCube* skinCube = nullptr;
    ScatteringParameters* scattering = nullptr;
    CloudSettings* cloudSettings = nullptr;
    WaterRequirement waterRequirement = WATER_REQUIREMENT_NONE;
    Texture* waterNormalTexture = nullptr;
    Texture* waterReflectionTexture = nullptr;
    Texture* waterFresnelTexture = nullptr;
    Texture* glassFresnelTexture = nullptr;
    Shader* simplifyShader = nullptr;
    Texture* causticTextures[kCausticFrames] = {};

    static TestLevel* liveLevel;
    static bool targetsInitialised;
};
