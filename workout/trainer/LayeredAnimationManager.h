#pragma once
// A whole of animation layers (the trainer's face over its mood, blink and
// eye layers), as opposed to one layer. It carries no state; the layers are
// SimpleLayeredAnimationManagers.
class LayeredAnimationManager {
public:
    virtual ~LayeredAnimationManager() = default;

protected:
    LayeredAnimationManager() = default;
    LayeredAnimationManager(const LayeredAnimationManager&) = default;
    LayeredAnimationManager& operator=(const LayeredAnimationManager&) = default;
};
