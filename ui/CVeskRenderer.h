#pragma once
// The game's renderer of one panel's movie. It keeps the matrices and the
// target the panel sets; it lacks the drawing: what a renderer must provide
// answers 0 (drawn), the rest keeps the middleware base's answers.
#include "base/math/Matrix4.h"
#include "ui_middleware/Renderer.h"

class IRenderTarget;

namespace CVesk {

class CBackBufferDuplicator;

class CVeskRenderer : public vesk::Renderer {
public:
    explicit CVeskRenderer(CBackBufferDuplicator* duplicator) : duplicator(duplicator) {}

    int RenderDirect(const void* vertices, unsigned long count, VertexFormat format,
                     PrimitiveType primitive) override;
    int SetColor(const vesk::Color& color) override;

    IRenderTarget* renderTarget = nullptr;
    Matrix4 projectionMatrix;
    Matrix4 viewMatrix;
    CBackBufferDuplicator* duplicator;
};

}  // namespace CVesk
