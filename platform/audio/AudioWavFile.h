#pragma once
// The dump of the audio output: a 32,028 Hz 16-bit stereo WAV file written as
// frames leave the output. Its sizes are rewritten every second of audio and
// when it closes, so a run cut short still leaves a readable file.
#include <cstdio>

#include "platform/os/OSTypes.h"

class AudioWavFile {
public:
    // Null when the file cannot be created.
    static AudioWavFile* Create(const char* path);
    // Writes the final sizes and closes.
    ~AudioWavFile();
    AudioWavFile(const AudioWavFile&) = delete;
    AudioWavFile& operator=(const AudioWavFile&) = delete;

    // Appends count interleaved stereo frames (little-endian on disk).
    void Write(const s16* frames, u32 count);
    // Rewrites the header's sizes for the frames written so far.
    void UpdateSizes();
    u32 Frames() const { return m_frames; }

private:
    explicit AudioWavFile(std::FILE* file) : m_file(file) {}
    std::FILE* m_file;
    u32 m_frames = 0;
    u32 m_framesAtUpdate = 0;
};
