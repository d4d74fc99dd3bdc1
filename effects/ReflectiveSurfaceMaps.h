#pragma once
// The maps and camera a reflective surface shader shares with every material
// that uses it, one set per shader class (the parameter). The textures are the
// level's: the shader keeps the pointers it is given (null clears them) and
// takes no reference.
#include "engine/textures/TextureBase.h"

class PerspectiveCamera;

template <class SurfaceShader>
class ReflectiveSurfaceMaps {
public:
    using Texture = TextureBase<TextureImpl>;

    static void SetReflection(Texture* texture) { reflection = texture; }
    static Texture* GetReflection() { return reflection; }
    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }
    static void SetFresnel(Texture* texture) { fresnel = texture; }
    static Texture* GetFresnel() { return fresnel; }
    // The scene camera whose heading, pitch and aspect place the reflection;
    // not owned.
    static void SetPerspectiveCamera(const PerspectiveCamera* camera_) { camera = camera_; }
    static const PerspectiveCamera* GetPerspectiveCamera() { return camera; }

private:
    static inline Texture* reflection = nullptr;
    static inline Texture* normal = nullptr;
    static inline Texture* fresnel = nullptr;
    static inline const PerspectiveCamera* camera = nullptr;
};
