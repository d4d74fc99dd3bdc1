#pragma once
// The raw bytes of one packed animation file, kept so that a step decodes
// its animation only when it plays: a 32-byte aligned buffer rounded up to
// 32 bytes (zeros after the file), and the file's own length.
class AnimationCacheEntry {
public:
    unsigned char* data = nullptr;  // owned by the loader's cache
    unsigned size = 0;              // the file's length, not the rounded size
};
