#pragma once
// One loaded exercise or face animation, filled by the trainer's animation
// loader: a packed file may stay as raw bytes (cacheEntry plus one reference
// on its file) until the step plays and its data is decoded.
class AnimationCacheEntry;
class AnimationData;
class MarrowFile;

class AnimationStub {
public:
    AnimationStub() = default;
    // Deletes the animation data, then drops the file reference.
    virtual ~AnimationStub();
    AnimationStub(const AnimationStub&) = delete;
    AnimationStub& operator=(const AnimationStub&) = delete;

    // Takes ownership; a different animation held before is deleted first, so
    // a second load never leaks the first.
    void SetAnimation(AnimationData* data);
    void DeleteAnimation();

    AnimationCacheEntry* cacheEntry = nullptr;  // the loader's, not owned
    MarrowFile* animationFile = nullptr;        // one reference held
    AnimationData* animationData = nullptr;     // owned
};
