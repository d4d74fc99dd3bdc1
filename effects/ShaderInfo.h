#pragma once
// A material cast's choice of shader and material: a shader type indexing the
// 23-entry tables below, the shared shader and a material of its class, each
// held with one reference. Registered in the Object factory as "ShaderInfo".
// A material that cannot be had leaves the entry without one (null).
//
// Entries made for the materials a model file names (TryMake) are counted
// while they live: all of them together stay within kMaxLiveMade.
#include "base/core/Object.h"
#include "base/core/String.h"

class Shader;
class ShaderMaterial;

class ShaderInfo : public Object {
public:
    static constexpr int kShaderTypes = 23;
    static constexpr int kDefaultType = 7;  // "TextureShader"

    // Factory name of the shader of each type.
    static const char* const SHADER_NAME_LUT[kShaderTypes];
    // Makes a new, default-constructed material for each type.
    using MaterialFactory = ShaderMaterial* (*)();
    static const MaterialFactory FACTORY_FUNCTION_LUT[kShaderTypes];

    // Type 7 with Create done: the factory's form.
    ShaderInfo();
    // Type of the first table name equal to `name` (7 when none), then Create.
    explicit ShaderInfo(const String& name);
    // The factory's clone: type, used flag and both objects, each with a
    // reference of the copy's own (both entries release theirs).
    ShaderInfo(const ShaderInfo& other);
    ShaderInfo& operator=(const ShaderInfo& other);
    ~ShaderInfo() override;  // Destroy; a counted entry leaves the total

    // The entries made for models' materials that may live at once.
    static constexpr unsigned kMaxLiveMade = 2048;
    static unsigned GetLiveMade();
    // A new entry of shaderName (as the constructor), counted in the total
    // while it lives; null (nothing made, nothing counted) when the total is
    // spent or its entry or material cannot be had.
    static ShaderInfo* TryMake(const String& shaderName);

    // Shader and material of the current type.
    void Create();
    // Releases both references; both null.
    void Destroy();
    // Nothing to assign: kept for callers of the interface.
    void AssignTextures() {}
    // "ShaderType", then the section "Material" with the material's own keys.
    // A type read replaces shader and material by fresh ones of that type
    // before the section is read; a type outside the table reads as 7.
    void Serialize(Serializer* serializer) override;

    int shaderType = kDefaultType;
    bool used = false;
    Shader* shader = nullptr;
    ShaderMaterial* material = nullptr;

private:
    bool counted = false;  // in the total of made entries (never copied)
};
