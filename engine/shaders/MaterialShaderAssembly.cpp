#include "engine/shaders/MaterialShaderAssembly.h"

#include <algorithm>
#include <mutex>

#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/ShaderManager.h"

namespace {

std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

std::vector<MaterialShaderAssembly::Callback*>& Callbacks() {
    static std::vector<MaterialShaderAssembly::Callback*> callbacks;
    return callbacks;
}

MaterialShaderAssembly::Callback& DefaultCallback() {
    static MaterialShaderAssembly::Callback callback(&MaterialShaderAssembly::DefaultAssemblyCallback);
    return callback;
}

}  // namespace

void MaterialShaderAssembly::Init() { AddAssemblyCallback(&DefaultCallback()); }

void MaterialShaderAssembly::Exit() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Callbacks().clear();
}

void MaterialShaderAssembly::AddAssemblyCallback(Callback* callback) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Callbacks().push_back(callback);
}

void MaterialShaderAssembly::RemoveAssemblyCallback(Callback* callback) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto it = std::find(Callbacks().begin(), Callbacks().end(), callback);
    if (it != Callbacks().end()) Callbacks().erase(it);
}

bool MaterialShaderAssembly::AssembleFromDescription(const Description& description, ShaderMaterial*& material,
                                                     Shader*& shader) {
    std::vector<Callback*> callbacks;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        callbacks = Callbacks();
    }
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
        if ((**it)(description, material, shader)) return true;
    }
    return false;
}

bool MaterialShaderAssembly::DefaultAssemblyCallback(const Description&, ShaderMaterial*& material, Shader*& shader) {
    shader = ShaderManager::Instance()->CreateShader("ColorShader");
    material = new ColorShaderMaterial();
    return true;
}

size_t MaterialShaderAssembly::GetCallbackCount() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return Callbacks().size();
}
