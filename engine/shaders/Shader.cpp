/*
 * Runs a draw as prologue, device call and epilogue around hooks that do nothing unless a derived
 * shader overrides them. The prologue goes from material flags to the cached set-up to the
 * material's set-up, and only then applies matrices, render states and texture stages.
 */
#include "engine/shaders/Shader.h"

#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureUnit.h"

Shader::~Shader() {
    // Tested because a shader may be destroyed when no manager exists.
    if (ShaderManager* manager = ShaderManager::instance.load()) manager->RemoveShader(this);
}

void Shader::PreRenderFlags(const ShaderMaterial*) {}
void Shader::CachedPreRender() const {}
void Shader::CachedPostRender() const {}
void Shader::PreRender(const ShaderMaterial*) const {}
void Shader::PostRender(const ShaderMaterial*) const {}

// PreRenderFlags may record choices in the shader's own fields: the shared
// object is set up for one draw at a time (drawing thread, device lock).
void Shader::RenderProlog(const ShaderMaterial* material) const {
    const_cast<Shader*>(this)->PreRenderFlags(material);
    CachedPreRender();
    PreRender(material);
    RenderEngine::Instance()->ApplyMatrices();
    RenderStatesCache::Flush();
    // Binding a texture only records it, so this flush has to follow the hooks; any earlier and
    // the draw would sample the previous bindings.
    TextureUnit::Flush();
}

void Shader::RenderEpilog(const ShaderMaterial* material) const {
    // Undone in reverse order: the material's part first, then the cached part.
    PostRender(material);
    CachedPostRender();
}

template <class DrawCallType>
void Shader::RenderPrimitives(const ShaderMaterial* material, const DrawCallType& call) const {
    RenderProlog(material);
    RenderDevice::Instance()->RenderPrimitives(call);
    RenderEpilog(material);
}

// The template's body is visible only in this source file, so a draw call type without an
// instantiation here fails to link.
template void Shader::RenderPrimitives(const ShaderMaterial*, const BufferDrawCall&) const;
template void Shader::RenderPrimitives(const ShaderMaterial*, const DrawCall&) const;
template void Shader::RenderPrimitives(const ShaderMaterial*, const IndexedBufferDrawCall&) const;
template void Shader::RenderPrimitives(const ShaderMaterial*, const IndexedDrawCall&) const;
template void Shader::RenderPrimitives(const ShaderMaterial*, const CommandBufferDrawCall&) const;
