/*
 * Makes an animated camera controller from a skeleton file and an animation file. Both are loaded
 * through the resource manager, handles to the first model and first animation are passed to the
 * controller, and the local file references are dropped whether or not one was made.
 */
#include "engine/camera/CameraControllerUtil.h"

#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/ModelData.h"
#include "engine/camera/KVNAnimatedCameraController.h"

namespace {

// The camera bone of the skeleton files.
constexpr u32 kCameraBone = 1;

// Registered and loaded; one reference for the caller, or null when not found.
MarrowFile* LoadStub(const String& path) {
    // Null comes back only when no stub could be created; what the file holds is judged by the
    // caller from its counts.
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* file = manager->CreateFileStub(path);
    if (file != nullptr) {
        manager->LoadFileStub(file);
    }
    return file;
}

}  // namespace

KVNAnimatedCameraController* CameraControllerUtil::CreateAnimatedCameraController(const String& /*modelPath*/,
                                                                                   const String& skeletonPath,
                                                                                   const String& animationPath,
                                                                                   bool loop) {
    MarrowFile* skeletonFile = LoadStub(skeletonPath);
    if (skeletonFile == nullptr) {
        return nullptr;
    }
    MarrowFile* animationFile = LoadStub(animationPath);
    if (animationFile == nullptr) {
        // The skeleton file's reference is already held at this point, so this early return has to
        // release it.
        skeletonFile->RemoveReference();
        return nullptr;
    }
    KVNAnimatedCameraController* controller = nullptr;
    // The handles hold their files from here on.
    if (skeletonFile->GetModelDataCount() > 0 && animationFile->GetAnimationDataCount() > 0) {
        const ModelData model = skeletonFile->GetModelData(0);
        const AnimationData animation = animationFile->GetAnimationData(0);
        // The bone is an index, so index 1 needs a count of at least 2.
        if (model.GetBoneCount() > kCameraBone) {
            controller = new KVNAnimatedCameraController(model, kCameraBone, animation, loop);
        }
    }
    // The local handles are gone by now, so once these references are dropped, nothing in this
    // function keeps the files loaded.
    skeletonFile->RemoveReference();
    animationFile->RemoveReference();
    return controller;
}
