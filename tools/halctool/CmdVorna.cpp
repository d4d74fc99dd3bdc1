// halctool vorna: Vorn-audio files encoded by our encoder and decoded through
// the runtime's provider registry, file layer and the program's decoder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderWav.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

constexpr const char* VornaUsage =
    "  vorna encode IN.wav OUT [--version 0|1|2] [--seek-frames F]  encodes 16-bit PCM (defaults 2, 16)\n"
    "  vorna decode IN OUT.wav  decodes through the provider, cut to the header's sample count\n"
    "  vorna info FILE          rate= channels= samples= ms= frames= seekpoints= perseek= version= largest= size=";

bool ParseUnsigned(const char* text, u32 limit, u32& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*text == 0 || *end != 0 || v > limit) return false;
    out = u32(v);
    return true;
}

int Encode(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    soundbuild::vorna_options options;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return halctool::Usage("vorna");
        if (std::strcmp(argv[i], "--version") == 0) {
            if (!ParseUnsigned(argv[i + 1], 2, options.Version)) return halctool::Usage("vorna");
        } else if (std::strcmp(argv[i], "--seek-frames") == 0) {
            if (!ParseUnsigned(argv[i + 1], 0xFFFF, options.SeekFrames) || options.SeekFrames == 0) {
                return halctool::Usage("vorna");
            }
        } else {
            return halctool::Usage("vorna");
        }
    }
    std::vector<u8> wav;
    if (!halctool::ReadHostFile(argv[1], wav)) return halctool::Fail("cannot read %s", argv[1]);
    SDR_WAV_INFO info{};
    if (wav.size() > 0xFFFFFFFFu || !SDR_wav_parse(wav.data(), u32(wav.size()), &info)) {
        return halctool::Fail("%s: not a 16-bit PCM WAV file", argv[1]);
    }
    // The parser takes what is there of a cut data chunk (the runtime plays
    // it so); the encoder refuses it rather than encode part of a song.
    const u8* chunk = info.samples - 8;
    const u64 declared = u64(chunk[4]) | u64(chunk[5]) << 8 | u64(chunk[6]) << 16 | u64(chunk[7]) << 24;
    const u64 present = wav.size() - u64(info.samples - wav.data());
    if (declared > present) {
        return halctool::Fail("%s: the WAV file is cut short: its data holds %llu of the %llu bytes it declares",
                              argv[1], (unsigned long long)present, (unsigned long long)declared);
    }
    std::vector<s16> pcm(size_t(info.frames) * info.channels);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = s16(info.samples[2 * i] | info.samples[2 * i + 1] << 8);
    std::vector<u8> out;
    std::string error;
    if (!soundbuild::VornAudioEncode(pcm.data(), info.frames, info.channels, info.rate, options, out, &error)) {
        return halctool::Fail("%s: %s", argv[1], error.c_str());
    }
    if (!halctool::WriteHostFile(argv[2], out.data(), out.size())) return halctool::Fail("cannot write %s", argv[2]);
    return 0;
}

s32 FetchFromFile(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
    const u32 handle = u32(user);
    if (offset != -1 && SDS_seek(handle, offset, 0) == -1) return 0;
    return SDS_read(handle, buffer, bytes);
}

int Decode(const char* in, const char* outPath) {
    halctool::SetUpDisc();
    PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
    SCI_STREAM_FUNCTIONS f{};
    if (!PRB_find_stream_provider("stream.VORNA", &f)) return halctool::Fail("no Vorn-audio decoder registered");
    u32 handle = SDS_INVALID_HANDLE;
    if (!SDS_open(in, &handle)) return halctool::Fail("cannot open %s", in);
    void* stream = f.open(uintptr_t(handle), FetchFromFile, SDS_length(handle));
    if (stream == nullptr) {
        SDS_close(handle);
        return halctool::Fail("%s: not a Vorn-audio file", in);
    }
    u32 rate = 0, channels = 0;
    f.property(stream, 4, &rate, nullptr, nullptr);
    f.property(stream, 6, &channels, nullptr, nullptr);
    // The sample count comes from the header the stream checked.
    const u64 samples = static_cast<BcfStream*>(stream)->header.sampleCount;
    const u64 wanted = samples * channels * 2;
    // The stream decodes as the game's does; the WAV it fills is the tool's
    // output, on host memory (a file of 150 KB decodes to 2 MB).
    std::vector<u8> pcm, piece;
    {
        const HostMemory hostMemory;
        pcm.resize(SDR_WAV_HEADER_SIZE);
        piece.resize(65536);
    }
    while (pcm.size() - SDR_WAV_HEADER_SIZE < wanted) {
        const s32 got = SCI_stream_pull(f, stream, piece.data(), s32(piece.size()));
        if (got <= 0) break;
        const HostMemory hostMemory;
        pcm.insert(pcm.end(), piece.begin(), piece.begin() + got);
    }
    f.close(stream);
    SDS_close(handle);
    const u64 decoded = pcm.size() - SDR_WAV_HEADER_SIZE;
    if (decoded < wanted) {
        return halctool::Fail("%s: damaged data: %llu of %llu samples decoded", in,
                              (unsigned long long)(decoded / (2 * channels)), (unsigned long long)samples);
    }
    pcm.resize(SDR_WAV_HEADER_SIZE + wanted);
    if (!SDR_wav_header(pcm.data(), rate, channels, u32(samples))) return halctool::Fail("%s: too long for WAV", in);
    if (!halctool::WriteHostFile(outPath, pcm.data(), pcm.size())) return halctool::Fail("cannot write %s", outPath);
    return 0;
}

int Info(const char* path) {
    std::vector<u8> file;
    if (!halctool::ReadHostFile(path, file)) return halctool::Fail("cannot read %s", path);
    VornAudioHeader h{};
    if (file.size() < VORNA_HEADER_SIZE || !VornAudioParseHeader(file.data(), &h)) {
        return halctool::Fail("%s: not a Vorn-audio file", path);
    }
    // The header carries the file's exact size (the sample loader takes the
    // length from it): a file cut short, even at a frame boundary, or grown
    // is refused.
    if (h.fileSize != file.size()) {
        return halctool::Fail("%s: the header gives %u bytes, the file has %llu", path, h.fileSize,
                              (unsigned long long)file.size());
    }
    u64 at = VORNA_HEADER_SIZE + 2 * u64(h.seekCount);
    u32 frames = 0;
    while (at + 4 <= file.size()) {
        const u32 marker = file[at] | file[at + 1] << 8;
        const u32 payload = file[at + 2] | file[at + 3] << 8;
        // The stream refuses a payload above the largest frame as well.
        if (marker != VORNA_FRAME_MARKER || payload > h.largestFrame || at + 4 + payload > file.size()) {
            return halctool::Fail("%s: damaged frame at byte %llu", path, (unsigned long long)at);
        }
        at += 4 + payload;
        ++frames;
    }
    if (at != file.size()) return halctool::Fail("%s: damaged frame at byte %llu", path, (unsigned long long)at);
    // Every frame gives 15/16 of a block per channel; fewer frames than the
    // sample count needs means frames are missing.
    const u64 deliverable = u64(frames) * (VornAudioBlockLength(h.rate) * 15 / 16);
    if (deliverable < h.sampleCount) {
        return halctool::Fail("%s: %u frames hold %llu samples, the header gives %u", path, frames,
                              (unsigned long long)deliverable, h.sampleCount);
    }
    std::printf("rate=%u channels=%u samples=%u ms=%u frames=%u seekpoints=%u perseek=%u version=%u largest=%u size=%u\n",
                h.rate, h.channels, h.sampleCount, u32(u64(h.sampleCount) * 1000 / h.rate), frames, h.seekCount,
                h.framesPerSeek, h.version, h.largestFrame, h.fileSize);
    return 0;
}

int RunVorna(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[0], "encode") == 0) return Encode(argc, argv);
    if (argc == 3 && std::strcmp(argv[0], "decode") == 0) return Decode(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return Info(argv[1]);
    return halctool::Usage("vorna");
}

}  // namespace

HALCTOOL_COMMAND("vorna", VornaUsage, RunVorna);
