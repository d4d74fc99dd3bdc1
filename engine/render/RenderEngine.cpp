/*
 * Keeps separate world, view and projection stacks and loads their tops into the graphics
 * processor on demand. Pushes and pops only mark what changed; ApplyMatrices and
 * GetCompositeMatrix do the work later, each with its own flags, so neither hides a change from
 * the other. Init must come first, as it lays down the identity base that Pop protects.
 */
#include "engine/render/RenderEngine.h"

#include <cassert>

#include "engine/render/Camera.h"
#include "platform/gx/GX.h"

void RenderEngine::Init() {
    for (std::vector<Matrix4>* stack : {&worldStack, &viewStack, &projectionStack}) {
        stack->clear();
        stack->reserve(32);
        stack->push_back(Matrix4::IDENTITY);
    }
    cameraStack.reserve(16);
    renderViews.reserve(4);
    worldDirty = viewDirty = projectionDirty = compositeDirty = true;
}

void RenderEngine::Exit() {
    // Removes one entry per stack, so a stack ends up empty only if its pushes and pops were
    // balanced.
    for (std::vector<Matrix4>* stack : {&worldStack, &viewStack, &projectionStack}) {
        if (!stack->empty()) stack->pop_back();
    }
}

bool RenderEngine::Push(std::vector<Matrix4>& stack, const Matrix4& m) {
    stack.push_back(m);
    return true;
}

bool RenderEngine::Pop(std::vector<Matrix4>& stack) {
    assert(stack.size() > 1 && "RenderEngine: pop below the identity base");
    // The check is repeated because assert vanishes in release builds. Returning false keeps the
    // callers from marking a change that did not happen.
    if (stack.size() <= 1) return false;
    stack.pop_back();
    return true;
}

void RenderEngine::PushWorldMatrix(const Matrix4& m) {
    Push(worldStack, m);
    worldDirty = compositeDirty = true;
    ++changeCount;
}

void RenderEngine::PopWorldMatrix() {
    if (!Pop(worldStack)) return;
    worldDirty = compositeDirty = true;
    ++changeCount;
}

void RenderEngine::PushViewMatrix(const Matrix4& m) {
    Push(viewStack, m);
    viewDirty = compositeDirty = true;
    ++changeCount;
}

void RenderEngine::PopViewMatrix() {
    if (!Pop(viewStack)) return;
    viewDirty = compositeDirty = true;
    ++changeCount;
}

void RenderEngine::PushProjectionMatrix(const Matrix4& m) {
    Push(projectionStack, m);
    projectionDirty = compositeDirty = true;
    ++changeCount;
}

void RenderEngine::PopProjectionMatrix() {
    if (!Pop(projectionStack)) return;
    projectionDirty = compositeDirty = true;
    ++changeCount;
}

// The matrices are copied but the camera is kept by pointer, so it must outlive its stay on the
// stack. Moving it after the push has no effect on the view until it is pushed again.
void RenderEngine::PushCamera(const Camera* camera) {
    cameraStack.push_back(camera);
    PushViewMatrix(camera->GetTransformation().GetMatrix().Inverse());
    PushProjectionMatrix(camera->GetProjection());
}

void RenderEngine::PopCamera() {
    assert(!cameraStack.empty() && "RenderEngine: PopCamera with no camera pushed");
    if (cameraStack.empty()) return;
    cameraStack.pop_back();
    // Takes whatever is on top of both stacks, so view or projection matrices pushed after the
    // camera must be popped before it.
    PopViewMatrix();
    PopProjectionMatrix();
}

const Matrix4& RenderEngine::GetCompositeMatrix() const {
    if (compositeDirty) {
        compositeMatrix = GetProjectionMatrix() * GetViewMatrix() * GetWorldMatrix();
        compositeDirty = false;
    }
    return compositeMatrix;
}

// The engine looks along +z with clip depth 0..1; the processor along -z with
// clip depth -w..0.
void RenderEngine::ApplyMatrices() {
    if (projectionDirty) {
        projectionDirty = false;
        const Matrix4& p = GetProjectionMatrix();
        Mtx44 m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = p(r, c);
        // A perspective matrix has 0 here because w comes from z; an orthographic one has 1.
        if (p(3, 3) == 0.0f) {
            // Subtracts w from clip z and flips the sign of view z, taking p(3, 2) as 1. With near
            // 1 and far 5, p(2, 2) = 1.25 and p(2, 3) = -1.25, so m[2][2] = -0.25: the near point
            // z = -1 gives 0.25 - 1.25 = -1, which is -w, and the far point z = -5 gives 0.
            m[2][2] = 1.0f - p(2, 2);
            m[3][2] = -p(3, 2);
            GXSetProjection(m, GX_PERSPECTIVE);
        } else {
            m[2][2] = -p(2, 2);
            m[2][3] = p(2, 3) - 1.0f;
            GXSetProjection(m, GX_ORTHOGRAPHIC);
        }
    }
    // World and view share one position matrix in the processor, so a change in either reloads
    // their product.
    if (viewDirty || worldDirty) {
        viewDirty = worldDirty = false;
        const Matrix4 mv = GetViewMatrix() * GetWorldMatrix();
        Mtx m;
        // Negating row 2 turns +z into -z, the direction the projection above expects.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = r == 2 ? -mv(r, c) : mv(r, c);
        GXLoadPosMtxImm(m, GX_PNMTX0);
    }
}
