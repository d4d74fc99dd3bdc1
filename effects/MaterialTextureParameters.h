#pragma once
// The texture parameters a game material declares: the first material of its
// class describes each (name, "TextureBase<TextureImpl> *") in its class's
// MaterialDescription; every material marks the slots as needed.
#include <initializer_list>

#include "engine/shaders/ShaderMaterial.h"

class MaterialTextureParameters {
public:
    struct Parameter {
        const char* name;
        ShaderMaterial::TextureType slot;
    };

    static void Declare(ShaderMaterial* material, std::initializer_list<Parameter> parameters);
};
