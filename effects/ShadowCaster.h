#pragma once
// The shared shadow pass: a 256 x 256 render target "Shadows" drawn from the
// light, projected onto the scene.
//
// Lacks, until the scene effects land: the render target, the shadow shader
// and the projective matrix. No target exists, so GetShadowTexture is null.

class ShadowCaster {
public:
    static void InitRenderTargets();
    static void ExitRenderTargets();
    static void Update(float dt);
    static void BeginRender();
    static void EndRender();
    static void* GetShadowTexture();
    static bool AreRenderTargetsInitialised();

private:
    static bool targetsInitialised;
};
