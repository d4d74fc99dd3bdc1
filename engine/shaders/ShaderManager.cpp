/*
 * Keeps one shared shader per class name in a map of plain pointers that holds no references of
 * its own. CreateShader hands out a counted reference to the listed shader, or makes and lists a
 * new one. When the last reference goes, the shader's destructor calls RemoveShader, which takes
 * the entry out. The default shaders live on the reference kept in defaultShaders until Exit drops
 * it.
 */
#include "engine/shaders/ShaderManager.h"

#include "base/core/GenericFactory.h"
#include "engine/shaders/ColorShader.h"
#include "engine/shaders/MissingShader.h"
#include "engine/shaders/MultisampleAntiAliasingShader.h"
#include "engine/shaders/PositionOnlyShader.h"
#include "engine/shaders/TextureAlphaOnlyShader.h"
#include "engine/shaders/TextureColorShader.h"
#include "engine/shaders/TextureShader.h"

void ShaderManager::Init() {
    Shader* made[DEFAULT_SHADER_COUNT] = {new ColorShader(),         new PositionOnlyShader(),
                                          new TextureColorShader(),  new TextureShader(),
                                          new TextureAlphaOnlyShader(), new MultisampleAntiAliasingShader(),
                                          new MissingShader()};
    // Same order as the array above and the DefaultShader enum: one index pairs object, name and
    // slot.
    static const char* const kNames[DEFAULT_SHADER_COUNT] = {
        "ColorShader",           "PositionOnlyShader",           "TextureColorShader", "TextureShader",
        "TextureAlphaOnlyShader", "MultisampleAntiAliasingShader", "MissingShader"};
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (int i = 0; i < DEFAULT_SHADER_COUNT; ++i) {
        // Keeps the one reference that comes with new; the map entry below adds none.
        defaultShaders[i] = made[i];
        shaders[String(kNames[i])] = made[i];
    }
}

void ShaderManager::Exit() {
    for (Shader*& shader : defaultShaders) {
        // A default shader that nobody else holds dies here and unlists itself; one still held
        // stays in the map for the loop below.
        if (shader != nullptr) shader->RemoveReference();
        shader = nullptr;
    }
    for (;;) {
        Shader* shader = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (shaders.empty()) return;
            shader = shaders.begin()->second;
        }
        // Its destructor erases the entry.
        if (shader->TryAddReference()) {
            while (shader->GetReferenceCount() > 1) shader->RemoveReference();
            // The loop above stops at 1, the reference taken by TryAddReference: with two other
            // holders the count goes 3, 2, 1, and this call destroys the shader.
            shader->RemoveReference();
        } else {
            RemoveShader(shader);  // dying on another thread: forget it
        }
    }
}

Shader* ShaderManager::CreateShader(const String& className) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        auto it = shaders.find(className);
        // A shader whose count already reached 0 is being destroyed: never revived.
        if (it != shaders.end() && it->second->TryAddReference()) return it->second;
    }
    // Made outside the lock: a shader's constructor may take its time or ask
    // for other shaders. Another thread may have made the class meanwhile.
    Shader* shader = GenericFactory<Shader, String>::Instance()->Create(className, true);
    Shader* shared = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (shader == nullptr) {
            // Nothing is listed under the requested name, so the next request asks the factory
            // again. The result is null when the default slot is empty, as before Init and after
            // Exit.
            Shader* missing = defaultShaders[MISSING_SHADER];
            if (missing != nullptr) missing->AddReference();
            return missing;
        }
        // Looked up again because the lock was open during creation; otherwise two threads could
        // each list a shader for the same class.
        auto it = shaders.find(className);
        if (it != shaders.end() && it->second->TryAddReference()) {
            shared = it->second;  // the first one made stays the class's only shader
        } else {
            // Any entry still here belongs to a dying shader. Its destructor searches by pointer
            // and so leaves the new entry alone. The creation reference passes to the caller.
            shaders[className] = shader;
            return shader;
        }
    }
    // Never listed, so its destructor finds no entry of its own to erase.
    shader->RemoveReference();
    return shared;
}

void ShaderManager::RemoveShader(const Shader* shader) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Compares pointers rather than names, so a shader whose entry was replaced cannot erase its
    // successor.
    for (auto it = shaders.begin(); it != shaders.end(); ++it) {
        if (it->second == shader) {
            shaders.erase(it);
            return;
        }
    }
}

// Adds no reference: the pointer is good only while someone else holds the shader.
Shader* ShaderManager::FindShader(const String& className) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto it = shaders.find(className);
    return it == shaders.end() ? nullptr : it->second;
}

size_t ShaderManager::GetShaderCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return shaders.size();
}
