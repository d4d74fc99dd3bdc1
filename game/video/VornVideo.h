#pragma once
// One video file played through the Vorn player, with its sound.
//
// Lacks, until the video work lands: the player itself (there is none on the
// host yet), so Open never succeeds and nothing is decoded or drawn; no
// disc-error recovery. The statics keep the list of open videos empty.
#include "base/core/String.h"
#include "base/math/IVector2.h"

class VornVideo {
public:
    static void Initialize();
    static int UseDefaultSound(int);
    static void MuteAllAudio(bool mute);

    VornVideo();
    ~VornVideo();

    bool Open(const char* path, bool withSound);
    bool Open(const char* path, bool retry, bool withSound);
    void Close();
    void Restart();
    IVector2 GetVideoSize() const;  // (0, 0) without a video
    int GetFps() const;             // 0 without a video
    void SetSoundEnabled(bool on);
    void SetVolume(float volume);
    bool IsFinished() const;
    bool IsInErrorState() const;
    void Update(float dt);
    void Render(float x, float y, float scaleX, float scaleY);

private:
    bool sound = false;
    [[maybe_unused]] float volume = 1.0f;  // kept for the player; SetVolume is a no-op until it lands
    String fileName;
    bool error = false;
};
