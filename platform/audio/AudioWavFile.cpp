/*
 * Writes a WAV file whose header is kept up to date while samples are appended. Create puts down a
 * header for zero frames first, so the samples start right behind it.
 */
#include "platform/audio/AudioWavFile.h"

#include <vector>

#include "platform/audio/AI.h"
#include "platform/audio/AudioWav.h"

AudioWavFile* AudioWavFile::Create(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return nullptr;
    auto* wav = new AudioWavFile(file);
    wav->UpdateSizes();
    return wav;
}

AudioWavFile::~AudioWavFile() {
    UpdateSizes();
    std::fclose(m_file);
}

void AudioWavFile::Write(const s16* frames, u32 count) {
    // A RIFF file ends at 4 GB: later frames are dropped, the header stays valid.
    const u32 room = (0xFFFFFFFFu - 36u) / 4u - m_frames;
    // The cap is 1,073,741,814 frames, the most for which SDR_wav_header still accepts the size.
    if (count > room) count = room;
    if (count == 0) return;
    std::vector<u8> bytes(size_t(count) * 4);
    for (size_t i = 0; i < size_t(count) * 2; ++i) {
        // Going through u16 makes the shift work on the bit pattern: -2 is stored as FE FF.
        bytes[2 * i] = u8(u16(frames[i]) & 0xFF);
        bytes[2 * i + 1] = u8(u16(frames[i]) >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), m_file);
    m_frames += count;
    if (m_frames - m_framesAtUpdate >= AI_SAMPLE_RATE) UpdateSizes();
}

void AudioWavFile::UpdateSizes() {
    u8 header[SDR_WAV_HEADER_SIZE];
    SDR_wav_header(header, AI_SAMPLE_RATE, 2, m_frames);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, m_file);
    // Write appends at the current position, so it must be back at the end.
    std::fseek(m_file, 0, SEEK_END);
    std::fflush(m_file);
    m_framesAtUpdate = m_frames;
}
