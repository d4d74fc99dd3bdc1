#pragma once
// The ground under water: a normal map shared by every such material.
// The textures are the level's: the shader keeps the pointers it is given
// (null clears them) and takes no reference.
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"

class WaterGroundShader : public Shader {
public:
    using Texture = TextureBase<TextureImpl>;

    static void SetNormal(Texture* texture) { normal = texture; }
    static Texture* GetNormal() { return normal; }

private:
    static inline Texture* normal = nullptr;
};
