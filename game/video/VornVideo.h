#pragma once
// One video file played through the Vorn player, with its sound: decoded in
// step with the frame time, drawn as a scaled quad, and carried through disc
// read errors (closed at once, reopened by a later update, continued from
// the key frame before the failed one).
//
// Every open video is in one list (open order, no duplicates) guarded by a
// lock, so MuteAllAudio on the main thread can walk it while a "Loader"
// thread opens another; the frame textures are made under the render
// device's lock. Update, Render, Close and the error handling run on the
// main thread.
#include <vector>

#include "base/core/String.h"
#include "base/math/IVector2.h"
#include "game/video/VornTextures.h"
#include "platform/vorn/Vorn.h"

class VornVideo {
public:
    // The player's memory hooks (heap 1, 32-byte aligned).
    static void Initialize();
    // The player's sound output; its result (0: none, the error then read).
    static int UseDefaultSound(int unused);
    // Volume 0 (mute) or 1 of every open video.
    static void MuteAllAudio(bool mute);

    VornVideo();
    ~VornVideo();

    bool Open(const char* path, bool withSound);
    // False for a missing file, after six failed opens (retry: with a small
    // read between them) and the modal disc-error handling, or when the
    // frame textures cannot be made.
    bool Open(const char* path, bool retry, bool withSound);
    void Close();
    void Restart();
    IVector2 GetVideoSize() const;  // (0, 0) without a video
    int GetFps() const;             // 0 without a video
    void SetSoundEnabled(bool on);
    // Limited to 0..1 (a value that is no number is 0); only with a video
    // that has its sound.
    void SetVolume(float volume);
    bool IsFinished() const;
    bool IsInErrorState() const;
    void Update(float dt);
    void Render(float x, float y, float scaleX, float scaleY);

    // The player's handle: null when closed or broken.
    HVORN GetHandle() const { return handle; }
    float GetVolume() const { return volume; }

private:
    bool HandleVornDvdErrors();
    void OnError();
    bool RecoverFromError();
    void Forget();  // leaves the list of open videos

    HVORN handle = nullptr;
    VornTextures textures;
    bool sound = false;
    float volume = 1.0f;
    String fileName;
    bool error = false;
    int errorFrame = 0;
};

// The player's memory: heap 1 (the second memory bank), else heap 0, 32-byte
// aligned. Its sizes come from the video file: a block the heaps cannot give
// is null (the player then refuses the video), never the end of the program.
void* VornAlloc(u32 bytes);
void VornFree(void* block);
