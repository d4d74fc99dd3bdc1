#pragma once
// Shaders shared per class name: the seven engine shaders from Init to Exit,
// others made by the shader factory on request and listed while they live.
// Locked: loader threads create and release shaders while building materials.
#include <map>
#include <mutex>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class Shader;

class ShaderManager : public Singleton<ShaderManager, 4> {
public:
    enum DefaultShader {
        COLOR_SHADER,
        POSITION_ONLY_SHADER,
        TEXTURE_COLOR_SHADER,
        TEXTURE_SHADER,
        TEXTURE_ALPHA_ONLY_SHADER,
        MULTISAMPLE_ANTI_ALIASING_SHADER,
        MISSING_SHADER,
        DEFAULT_SHADER_COUNT,
    };

    void Init();
    // Every cached shader is destroyed: other holders release theirs first.
    void Exit();
    // One reference for the caller. An unregistered name is fatal; a factory
    // that makes nothing gives MissingShader.
    Shader* CreateShader(const String& className);
    void RemoveShader(const Shader* shader);

    Shader* FindShader(const String& className) const;
    size_t GetShaderCount() const;

    static inline Shader* defaultShaders[DEFAULT_SHADER_COUNT] = {};

private:
    struct Less {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };

    mutable std::recursive_mutex lock;
    std::map<String, Shader*, Less> shaders;
};
