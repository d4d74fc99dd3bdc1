// halctool vrn: our video container, written from a folder of pictures and
// printed as the player reads it (platform/vorn's reader and decoder).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/ImageReader.h"
#include "base/image/ImageReaderManager.h"
#include "platform/audio/AudioWav.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/halctool/VrnFrameColours.h"

namespace {

// Turns a folder of same-size pictures and an optional WAV into one video container, and prints
// such a container back as text. Building checks the options, sorts the pictures by file name,
// encodes each as JPEG, resamples the sound and hands it all to VornWrite; the output file is
// written only after every stage has succeeded. Dumping parses the container, refuses index
// entries that overlap, and then prints one line per frame with its mean colour.
constexpr int kVrnQuality = 85;

// strtoull skips leading spaces and accepts a sign, so the first character must be a digit; "-1"
// would otherwise wrap to a huge number. An overflowing text gives the largest 64-bit value and
// fails the upper limit. Zero is refused too, which lets VrnBuild use a rate of 0 for a missing
// --fps.
bool VrnParseCount(const char* text, u32& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != 0 || v == 0 || v > 0xFFFFFFFFull) return false;
    out = u32(v);
    return true;
}

// RATE or RATE/DIV.
bool VrnParseFps(const char* text, u32& rate, u32& divisor) {
    // "30000/1001" gives rate 30000 and divisor 1001, while "25" keeps the divisor at 1. A second
    // slash stays in the divisor's text, where VrnParseCount refuses it, as it does the empty text
    // of "25/".
    std::string s(text);
    const size_t slash = s.find('/');
    divisor = 1;
    if (slash == std::string::npos) return VrnParseCount(text, rate);
    return VrnParseCount(s.substr(0, slash).c_str(), rate) && VrnParseCount(s.substr(slash + 1).c_str(), divisor);
}

// The WAV's sound at 32,028 Hz stereo, by linear interpolation.
std::vector<s16> VrnResample(const SDR_WAV_INFO& wav) {
    // A mono file answers with its one channel for both sides, which is what makes the output
    // stereo. The bytes are joined low byte first and the cast to s16 restores the sign: FF FF
    // reads as -1.
    auto sample = [&](u64 frame, u32 channel) {
        const u32 c = wav.channels == 1 ? 0 : channel;
        const u8* p = wav.samples + (frame * wav.channels + c) * 2;
        return double(s16(u16(p[0] | p[1] << 8)));
    };
    // The rate must not be 0 here; VrnBuild refuses such a file beforehand. The product is formed
    // in 64 bits, and a last fraction of a frame is dropped: 48,000 frames at 48,000 Hz become
    // 32,028.
    const u64 frames = u64(wav.frames) * VORN_AUDIO_RATE / wav.rate;
    std::vector<s16> out(size_t(frames) * 2);
    for (u64 i = 0; i < frames; ++i) {
        const double at = double(i) * wav.rate / VORN_AUDIO_RATE;
        // The two source frames around the position, both held at the last one so that the end of
        // the sound repeats it instead of reading past the samples. At 16,014 Hz output frame 3
        // falls at 1.5: a is 1, b is 2 and t is 0.5, the plain mean of the two.
        const u64 a = std::min<u64>(u64(at), wav.frames - 1), b = std::min<u64>(a + 1, wav.frames - 1);
        const double t = at - double(a);
        for (u32 c = 0; c < 2; ++c) {
            const double v = sample(a, c) * (1.0 - t) + sample(b, c) * t;
            out[size_t(i) * 2 + c] = s16(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
    return out;
}

// The reader is chosen by the name's extension without its dot, not by the content. Null covers an
// unreadable or empty file and an extension without a reader; the caller owns the image it gets.
Image* VrnReadPicture(const std::filesystem::path& path) {
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path.string().c_str(), bytes) || bytes.empty()) return nullptr;
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    ImageReader* reader = ImageReaderManager::Instance()->FindReader(ext.c_str());
    if (reader == nullptr) return nullptr;
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    return reader->Read(&file);
}

int VrnBuild(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc < 2) return halctool::Usage("vrn");
    u32 rate = 0, divisor = 0, keyEvery = 10;
    const char* wavPath = nullptr;
    // Options come in name and value pairs after the folder and the output file. A name without a
    // value is a usage error, and an option given twice takes its later value.
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) return halctool::Usage("vrn");
        if (std::strcmp(argv[i], "--fps") == 0) {
            if (!VrnParseFps(argv[i + 1], rate, divisor)) return halctool::Usage("vrn");
        } else if (std::strcmp(argv[i], "--key-every") == 0) {
            if (!VrnParseCount(argv[i + 1], keyEvery)) return halctool::Usage("vrn");
        } else if (std::strcmp(argv[i], "--wav") == 0) {
            wavPath = argv[i + 1];
        } else {
            return halctool::Usage("vrn");
        }
    }
    if (rate == 0) return halctool::Usage("vrn");

    std::error_code ec;
    std::vector<std::filesystem::path> names;
    // With an error code the iterator reports failures instead of throwing, and the loop stops at
    // the first one. The check below then refuses a folder that was only partly listed.
    for (std::filesystem::directory_iterator it(argv[0], ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) names.push_back(it->path());
    }
    if (ec) return halctool::Fail("cannot read the folder %s", argv[0]);
    // A folder is listed in no fixed order, so the sort decides the frame order. It compares text,
    // not numbers: "10.png" comes before "2.png" unless the numbers are padded with zeros.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    if (names.empty()) return halctool::Fail("%s holds no pictures", argv[0]);

    std::vector<std::vector<u8>> pictures;
    int width = 0, height = 0;
    std::vector<u8> rgb;
    for (const auto& name : names) {
        std::unique_ptr<Image> image(VrnReadPicture(name));
        if (!image) return halctool::Fail("cannot read the picture %s", name.string().c_str());
        // The list is empty only for the first file, because every pass either adds a picture or
        // returns. That first picture sets the size all later ones must have.
        if (pictures.empty()) {
            width = image->width;
            height = image->height;
            if (width <= 0 || height <= 0 || u32(width) > VORN_MAX_SIDE || u32(height) > VORN_MAX_SIDE) {
                return halctool::Fail("%s is %d x %d; sides of 1 to 1024 pixels", name.string().c_str(), width, height);
            }
        } else if (image->width != width || image->height != height) {
            return halctool::Fail("%s is %d x %d, not %d x %d like the first picture", name.string().c_str(),
                                  image->width, image->height, width, height);
        }
        rgb.resize(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Red sits in the top byte and the lowest byte is dropped: 0x11223344 gives 11,
                // 22, 33.
                const u32 c = image->GetPixelRGBA(x, y).value;
                u8* p = &rgb[(size_t(y) * width + x) * 3];
                p[0] = u8(c >> 24);
                p[1] = u8(c >> 16);
                p[2] = u8(c >> 8);
            }
        }
        pictures.emplace_back();
        if (!VornJpegEncode(rgb.data(), u32(width), u32(height), kVrnQuality, pictures.back())) {
            return halctool::Fail("cannot encode %s", name.string().c_str());
        }
    }

    std::vector<s16> stereo;
    if (wavPath != nullptr) {
        std::vector<u8> wav;
        SDR_WAV_INFO info{};
        if (!halctool::ReadHostFile(wavPath, wav)) return halctool::Fail("cannot read %s", wavPath);
        // The parser takes a 32-bit length, so the size is tested before the cast. A rate of 0
        // would be a division by zero in VrnResample.
        if (wav.size() > 0xFFFFFFFFu || !SDR_wav_parse(wav.data(), u32(wav.size()), &info) || info.rate == 0 ||
            info.channels == 0 || info.channels > 2) {
            return halctool::Fail("%s: not a mono or stereo 16-bit PCM WAV file", wavPath);
        }
        // A WAV without frames leaves the sound empty, the same as no --wav at all.
        if (info.frames > 0) stereo = VrnResample(info);
    }

    std::vector<u8> out;
    std::string why;
    if (!VornWrite(u32(width), u32(height), rate, divisor, keyEvery, pictures, stereo, out, why)) {
        return halctool::Fail("%s", why.c_str());
    }
    if (!halctool::WriteHostFile(argv[1], out.data(), out.size())) return halctool::Fail("cannot write %s", argv[1]);
    return 0;
}

// Two index entries naming different but overlapping bytes, or false. Our
// writer lays the pictures end to end; entries naming one picture again are
// decoded once, but a picture named under many lengths would be decoded once
// per length (a 35 KB file of one large picture under 2,000 lengths).
bool VrnOverlap(const VornContainer& c, u32& first, u32& second) {
    // Frame numbers are sorted instead of the entries, so the index stays as it is and the message
    // can name frames. Comparing neighbours is enough: once sorted by offset, if each entry ends
    // at or before the start of the next different one, no pair further apart can overlap.
    std::vector<u32> order(c.frames);
    for (u32 i = 0; i < c.frames; ++i) order[i] = i;
    const auto span = [&c](u32 i) { return std::make_pair(c.index[i].offset, c.index[i].size); };
    std::sort(order.begin(), order.end(), [&](u32 a, u32 b) { return span(a) < span(b) || (span(a) == span(b) && a < b); });
    for (size_t k = 1; k < order.size(); ++k) {
        const VornFrameEntry& a = c.index[order[k - 1]];
        const VornFrameEntry& b = c.index[order[k]];
        if (a.offset == b.offset && a.size == b.size) continue;
        // 50 bytes at 100 reach 150 and collide with an entry at 140, but not with one at 150. The
        // sum is 64-bit because a 32-bit one could wrap and hide an overlap.
        if (u64(a.offset) + a.size > b.offset) {
            first = std::min(order[k - 1], order[k]);
            second = std::max(order[k - 1], order[k]);
            return true;
        }
    }
    return false;
}

int VrnDump(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("vrn");
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(argv[0], bytes)) return halctool::Fail("cannot read %s", argv[0]);
    if (bytes.size() > 0xFFFFFFFFu) return halctool::Fail("%s: over 4 GB", argv[0]);
    VornContainer c;
    std::string why;
    if (!VornParse(bytes.data(), u32(bytes.size()), bytes.size(), c, why)) {
        return halctool::Fail("%s: %s", argv[0], why.c_str());
    }
    // The last number is the rate in whole frames per second, rounded down: 30000/1001 prints 29.
    std::printf("video %u %u %u %u/%u %u\n", c.width, c.height, c.frames, c.rate, c.divisor, c.rate / c.divisor);
    if (c.audioFrames == 0) {
        std::printf("audio none\n");
    } else {
        std::printf("audio %u\n", c.audioFrames);
    }
    std::printf("keys");
    for (u32 k : c.keys) std::printf(" %u", k);
    std::printf("\n");
    u32 first = 0, second = 0;
    if (VrnOverlap(c, first, second)) {
        std::fflush(stdout);
        return halctool::Fail("%s: frames %u and %u share bytes without being the same picture", argv[0], first,
                              second);
    }
    // Set up only after VrnOverlap has passed, because that check bounds how much decoding the
    // loop below can cause.
    VrnFrameColours colours(c, bytes.data(), &VornJpegDecode);
    for (u32 i = 0; i < c.frames; ++i) {
        const VornFrameEntry& e = c.index[i];
        std::string colour;
        if (!colours.Colour(i, colour)) {
            std::fflush(stdout);
            return halctool::Fail("%s: frame %u is no %u x %u picture", argv[0], i, c.width, c.height);
        }
        std::printf("frame %u %u %u %s\n", i, e.offset, e.size, colour.c_str());
    }
    return 0;
}

// Dropping the command word makes argv[0] the first operand in both handlers.
int VrnCommand(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "build") == 0) return VrnBuild(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) return VrnDump(argc - 1, argv + 1);
    return halctool::Usage("vrn");
}

}  // namespace

HALCTOOL_COMMAND("vrn",
                 "  vrn build DIR OUT --fps RATE[/DIV] [--key-every K] [--wav IN.wav]\n"
                 "                      a video from DIR's pictures by name (JPEG, quality 85; one size),\n"
                 "                      a key every K frames (10), the WAV as 32,028 Hz stereo sound\n"
                 "  vrn dump FILE       video W H FRAMES RATE/DIV FPS, audio FRAMES|none, keys K...,\n"
                 "                      then frame I OFFSET SIZE RRGGBB (mean colour) per frame",
                 &VrnCommand);
