#pragma once
// "ShaderTestState", a developer screen for the water passes: the models of
// "[SMP]/SimpleSh3.mrw" and the ground of "[SMP]/WaterGround.mrw" drawn
// mirrored into a reflection target, clipped into a refraction target, then
// into the back buffer. A model file that does not load ends Init early;
// Render then skips the passes whose targets were not made, and Exit frees
// only what exists.
#include <list>

#include "engine/textures/TextureBase.h"
#include "game/GameState.h"

class DirectionalLight;
class FreeFlyController;
class Model;
class RenderTarget;
class TextureImpl;

class ShaderTestState : public GameState {
public:
    ShaderTestState() = default;
    ShaderTestState(const ShaderTestState&) : ShaderTestState() {}
    ShaderTestState& operator=(const ShaderTestState&) = delete;
    ~ShaderTestState() override;

    const char* GetName() const override { return "ShaderTestState"; }
    void Init(GameStateParameters*) override;
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float dt) override;
    void Render() const override;

    const std::list<Model*>& GetModels() const { return models; }
    const std::list<Model*>& GetGroundModels() const { return groundModels; }
    DirectionalLight* GetLight() const { return light; }
    FreeFlyController* GetController() const { return cameraController; }
    // The water targets and normal map; null outside Init-Exit or when Init
    // ended early.
    RenderTarget* GetReflectionTarget() const { return reflectionRT; }
    RenderTarget* GetRefractionTarget() const { return refractionRT; }
    TextureBase<TextureImpl>* GetNormalTexture() const { return normalTex; }

private:
    void RenderExceptWater() const;

    FreeFlyController* cameraController = nullptr;  // owned
    std::list<Model*> models;                        // owned
    std::list<Model*> groundModels;                  // owned; the first is the ground, the rest water
    DirectionalLight* light = nullptr;               // owned; an unowned member of the cast "Level"
    // Each instance its own: a screen made before the last one left must not
    // share them.
    RenderTarget* reflectionRT = nullptr;            // owned
    RenderTarget* refractionRT = nullptr;            // owned
    TextureBase<TextureImpl>* normalTex = nullptr;   // a reference owned
    bool initialised = false;
};
