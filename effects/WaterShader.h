#pragma once
// The water surfaces' shader: reflection, normal and fresnel maps shared by every water material.
// The textures are the level's: the shader keeps the pointers it is given
// (null clears them) and takes no reference.
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class Camera;

class WaterShader : public Shader {
public:
    using Texture = TextureBase<TextureImpl>;

    static void SetReflection(Texture* texture) { reflection = texture; }
    static Texture* GetReflection() { return reflection; }
    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }
    static void SetFresnel(Texture* texture) { fresnel = texture; }
    static Texture* GetFresnel() { return fresnel; }
    // The camera whose view projects the reflection; not owned.
    static void SetPerspectiveCamera(const Camera* camera_) { camera = camera_; }
    static const Camera* GetPerspectiveCamera() { return camera; }

private:
    static inline Texture* reflection = nullptr;
    static inline Texture* normal = nullptr;
    static inline Texture* fresnel = nullptr;
    static inline const Camera* camera = nullptr;
};
