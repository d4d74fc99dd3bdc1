#pragma once
// Vertices written straight into the graphics FIFO, between a shader's
// prologue and epilogue.
#include "engine/device/Conversion.h"

class Shader;
class ShaderMaterial;
class VertexDeclaration;

class RenderImmediate {
public:
    static void Init() {}
    static void Exit() {}
    // Runs the shader's prologue, binds the declaration for direct input and
    // begins the primitive; the caller then writes exactly vertexCount
    // vertices. Over 65,535 vertices asserts (debug) and begins nothing.
    static void Begin(const Shader* shader, const ShaderMaterial* material, const VertexDeclaration* declaration,
                      PrimitiveType type, unsigned vertexCount, unsigned unused);
    static void End();
    static bool IsOpen() { return beginCalled; }

private:
    static inline const Shader* shader = nullptr;
    static inline const ShaderMaterial* material = nullptr;
    static inline bool beginCalled = false;
};
