#pragma once
// The engine's matrix state: world, view and projection stacks, a camera
// stack, a cached composite and the render views the frame loop walks.
// Main thread only.
#include <vector>

#include "base/core/Singleton.h"
#include "base/math/Matrix4.h"
#include "platform/os/OSTypes.h"

class Camera;
class RenderView;

class RenderEngine : public Singleton<RenderEngine, 4> {
public:
    // Reserves room and pushes one identity matrix on each matrix stack.
    void Init();
    // Pops the identity matrices.
    void Exit();

    // Popping below the identity base asserts (debug) and does nothing.
    void PushWorldMatrix(const Matrix4& m);
    void PopWorldMatrix();
    void PushViewMatrix(const Matrix4& m);
    void PopViewMatrix();
    void PushProjectionMatrix(const Matrix4& m);
    void PopProjectionMatrix();
    // Camera, inverse of its placement (view), its projection. Its matrices must be current.
    void PushCamera(const Camera* camera);
    // Popping an empty camera stack asserts (debug) and does nothing.
    void PopCamera();

    // projection x view x world, recomputed only when a stack changed.
    const Matrix4& GetCompositeMatrix() const;
    // Loads the projection and position matrix 0 into the processor when they changed.
    void ApplyMatrices();

    // Tops of the stacks (identity before Init).
    const Matrix4& GetWorldMatrix() const { return Top(worldStack); }
    const Matrix4& GetViewMatrix() const { return Top(viewStack); }
    const Matrix4& GetProjectionMatrix() const { return Top(projectionStack); }
    const Camera* GetCurrentCamera() const { return cameraStack.empty() ? nullptr : cameraStack.back(); }
    size_t GetCameraDepth() const { return cameraStack.size(); }
    size_t GetWorldDepth() const { return worldStack.size(); }
    u32 GetChangeCount() const { return changeCount; }
    RenderView* GetCurrentView() const {
        return currentViewIndex < renderViews.size() ? renderViews[currentViewIndex] : nullptr;
    }

    // Read and written directly by their users (frame loop, game).
    std::vector<RenderView*> renderViews;
    u32 currentViewIndex = 0;

private:
    static bool Push(std::vector<Matrix4>& stack, const Matrix4& m);
    static bool Pop(std::vector<Matrix4>& stack);
    static const Matrix4& Top(const std::vector<Matrix4>& stack) {
        return stack.empty() ? Matrix4::IDENTITY : stack.back();
    }

    std::vector<Matrix4> worldStack;
    std::vector<Matrix4> viewStack;
    std::vector<Matrix4> projectionStack;
    mutable Matrix4 compositeMatrix;
    bool worldDirty = true;
    bool viewDirty = true;
    bool projectionDirty = true;
    mutable bool compositeDirty = true;
    u32 changeCount = 0;
    std::vector<const Camera*> cameraStack;
};
