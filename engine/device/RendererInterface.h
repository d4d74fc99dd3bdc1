/*
 * An abstract, stateless interface that separates queueing objects and submitting them from
 * issuing primitives, with one RenderPrimitives overload per kind of draw call.
 */
#pragma once
// The renderer render objects draw themselves through.
#include "engine/device/DrawCalls.h"

class RenderObject;
class Shader;
class ShaderMaterial;

class RendererInterface {
public:
    RendererInterface() = default;
    virtual ~RendererInterface() = default;
    virtual void Queue(RenderObject* object) = 0;
    virtual void Submit() = 0;
    // The overloads differ only in the type of call. A derived class must override them all to be
    // instantiable, and overriding just some hides the others from calls made through that class.
    virtual void RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const BufferDrawCall& call) = 0;
    virtual void RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const DrawCall& call) = 0;
    virtual void RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                                  const IndexedBufferDrawCall& call) = 0;
    virtual void RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const IndexedDrawCall& call) = 0;
    virtual void RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                                  const CommandBufferDrawCall& call) = 0;
};
