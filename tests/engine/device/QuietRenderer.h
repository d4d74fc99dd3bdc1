#pragma once
// A renderer for tests: a queued object renders at once and every draw call is
// ignored. Tests derive from it and override only the calls they watch (with
// `using QuietRenderer::RenderPrimitives;` so the other overloads stay visible).
#include "engine/device/RendererInterface.h"
#include "engine/render/RenderObject.h"

class QuietRenderer : public RendererInterface {
public:
    void Queue(RenderObject* object) override { object->Render(this); }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override {}
};
