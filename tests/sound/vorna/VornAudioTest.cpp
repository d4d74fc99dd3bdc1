// Vorn-audio: block decoding by hand-made bit streams, the stream's framing,
// resynchronisation and seeking, the provider, and our encoder's quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderProvider.h"
#include "sound/vorna/VornAudioDecoder.h"
#include "sound/vorna/VornAudioStream.h"
#include "tests/support/SmallDefaultHeap.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

// Bits into little-endian words, least significant first.
struct bits {
    std::vector<u8> Bytes;
    u64 Acc = 0;
    u32 Count = 0;
    void Put(u32 v, u32 k) {
        for (u32 i = 0; i < k; ++i) {
            Acc |= u64((v >> i) & 1) << Count;
            if (++Count == 32) Flush();
        }
    }
    void Flush() {
        if (Count == 0) return;
        for (int i = 0; i < 4; ++i) Bytes.push_back(u8(Acc >> (8 * i)));
        Acc = 0;
        Count = 0;
    }
};

std::vector<u8> Words(std::initializer_list<u32> words, size_t zeros) {
    std::vector<u8> out;
    auto put = [&out](u32 w) {
        for (int i = 0; i < 4; ++i) out.push_back(u8(w >> (8 * i)));
    };
    for (u32 w : words) put(w);
    for (size_t i = 0; i < zeros; ++i) put(0);
    return out;
}

struct decoder {
    std::vector<u8> Memory;
    VornAudioDecoder* D;
    std::vector<float> Scratch;
    decoder(u32 rate, u32 channels, u32 flags)
        : Memory(VornAudioDecompressMemoryLE(rate, channels) + 16), Scratch(2 * 2048) {
        D = VornAudioDecompressOpenLE(Memory.data(), rate, channels, flags);
    }
    std::vector<s16> Decode(const std::vector<u8>& in, size_t* consumed = nullptr, u32* skip = nullptr,
                            size_t limit = SIZE_MAX) {
        std::vector<s16> out(2 * 2048 * 2);
        u32 bytes = 0;
        const u8* next = nullptr;
        const u8* end = in.data() + std::min(limit, in.size());
        VornAudioDecompressLE(D, out.data(), &bytes, in.data(), &next, end, Scratch.data(), skip);
        if (consumed) *consumed = size_t(next - in.data());
        out.resize(bytes / 2);
        return out;
    }
};

TEST(VornAudioDecoder, BandStartTables) {
    struct {
        u32 rate;
        u32 bands;
        std::vector<u32> first, last;  // e_0.. and ..e_B
    } cases[] = {
        {16000, 22, {1, 3, 6, 9, 12, 16}, {204, 246, 256}},
        {22050, 23, {1, 4, 9, 13, 18, 23}, {357, 441, 512}},
        {44100, 25, {1, 4, 9, 13, 18, 23}, {557, 719, 1024}},
        {48000, 25, {1, 4, 8, 12, 17, 21}, {512, 661, 1024}},
    };
    for (const auto& c : cases) {
        u32 e[VORNA_MAX_BANDS + 1];
        ASSERT_EQ(VornAudioBandStarts(c.rate, e), c.bands) << c.rate;
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(e[i], c.first[i]) << c.rate << " e" << i;
        for (size_t i = 0; i < c.last.size(); ++i) {
            EXPECT_EQ(e[c.bands + 1 - c.last.size() + i], c.last[i]) << c.rate;
        }
    }
    EXPECT_EQ(VornAudioBlockLength(22049), 512u);
    EXPECT_EQ(VornAudioBlockLength(22050), 1024u);
    EXPECT_EQ(VornAudioBlockLength(44100), 2048u);
}

TEST(VornAudioDecoder, ConstantBlocksAndTheirBlend) {
    decoder d(16000, 1, 1);
    size_t consumed = 0;
    const auto first = d.Decode(Words({0x0000805C}, 17), &consumed);
    ASSERT_EQ(first.size(), 480u);
    EXPECT_EQ(consumed, 72u);
    for (s16 v : first) ASSERT_EQ(v, 22);
    const auto second = d.Decode(Words({0x0001005C}, 17), &consumed);
    ASSERT_EQ(second.size(), 480u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(second[size_t(i)], 22 + ((i * 23) >> 5)) << i;
    for (size_t i = 32; i < 480; ++i) ASSERT_EQ(second[i], 45) << i;
    // Negative coefficient 0: sign bit set.
    decoder n(16000, 1, 1);
    const auto negative = n.Decode(Words({0x4000805C}, 17));  // sign: bit 2 + 5 + 23
    EXPECT_EQ(negative[0], -22);
}

TEST(VornAudioDecoder, ShortAndEmptyBlocks) {
    decoder d(16000, 1, 1);
    // No bytes: silence, nothing consumed, the output count still reported.
    const std::vector<u8> none;
    size_t consumed = 99;
    const auto silent = d.Decode(Words({0x0000805C}, 0), &consumed, nullptr, 0);
    EXPECT_EQ(silent.size(), 480u);
    EXPECT_EQ(consumed, 0u);
    for (s16 v : silent) ASSERT_EQ(v, 0);
    // Bits that run out inside the quantisers: the channel is silent, consumption stays in bounds.
    decoder e(16000, 1, 1);
    const auto cut = e.Decode(Words({0x0000805C}, 17), &consumed, nullptr, 20);
    EXPECT_EQ(cut.size(), 480u);
    EXPECT_LE(consumed, 20u);
    for (s16 v : cut) ASSERT_EQ(v, 0);
}

// A mono 16 kHz block with one non-zero coefficient 2 of magnitude mag in a
// run of width w, placed so that the magnitude ends on a word boundary.
std::vector<u8> SignAtWordEnd(u32 quantiser = 0) {
    bits b;
    b.Put(0, 2);
    b.Put(0, 29);
    b.Put(0, 29);
    for (int i = 0; i < 22; ++i) b.Put(i == 0 ? quantiser : 0, 8);  // 236 bits so far
    b.Put(0, 1);  // run of 8 at coefficient 2
    b.Put(5, 4);  // width 5
    b.Put(1, 5);  // magnitude 1: bit 250..255 -> ends at 250? see below
    return b.Bytes;
}

TEST(VornAudioDecoder, SignBitPastTheEndIsAnOverrunWithoutLoadingIt) {
    // 236 + 5 + 5 = 246 bits; pad with two zero runs first so the magnitude ends at bit 256.
    bits b;
    b.Put(0, 2);
    b.Put(0, 29);
    b.Put(0, 29);
    for (int i = 0; i < 22; ++i) b.Put(0, 8);
    b.Put(0, 1);  // run 2..9: width 0
    b.Put(0, 4);
    b.Put(0, 1);  // run 10..17: width 0
    b.Put(0, 4);
    b.Put(0, 1);  // run 18..25: width 5, first magnitude 1 ends bit 255
    b.Put(5, 4);
    b.Put(1, 5);
    ASSERT_EQ(b.Count, 0u);
    ASSERT_EQ(b.Bytes.size(), 32u);
    std::vector<u8> in = b.Bytes;
    in.resize(64, 0xFF);  // bytes past end that must not be read
    decoder d(16000, 1, 1);
    size_t consumed = 0;
    d.Decode(in, &consumed, nullptr, 32);
    EXPECT_EQ(consumed, 36u);  // beyond end: the stream treats the frame as damaged
    (void)SignAtWordEnd;
}

TEST(VornAudioDecoder, QuantiserIndexAbove95Uses95) {
    auto block = [](u32 q) {
        bits b;
        b.Put(0, 2);
        b.Put(0, 29);
        b.Put(0, 29);
        for (int i = 0; i < 22; ++i) b.Put(i == 0 ? q : 0, 8);
        b.Put(0, 1);
        b.Put(1, 4);  // width 1
        b.Put(1, 1);  // coefficient 2 = 1 * scale
        b.Put(0, 1);  // positive
        for (int i = 0; i < 7; ++i) b.Put(0, 1);
        for (int run = 0; run < 70; ++run) b.Put(0, 5);
        b.Flush();
        return b.Bytes;
    };
    decoder a(16000, 1, 1), c(16000, 1, 1), e(16000, 1, 1);
    const auto at200 = a.Decode(block(200));
    const auto at95 = c.Decode(block(95));
    const auto at94 = e.Decode(block(94));
    EXPECT_EQ(at200, at95);
    EXPECT_NE(at95, at94);
}

TEST(VornAudioDecoder, DroppingAfterAnExactSeek) {
    decoder d(16000, 1, 1);
    u32 skip = 20;
    const auto out = d.Decode(Words({0x0000805C}, 17), nullptr, &skip);
    EXPECT_EQ(out.size(), 464u);  // 40 bytes reduced to 32: 16 samples dropped
    EXPECT_EQ(skip, 0u);
    decoder e(16000, 1, 1);
    skip = 500;
    EXPECT_EQ(e.Decode(Words({0x0000805C}, 17), nullptr, &skip).size(), 0u);
    EXPECT_EQ(skip, 20u);
}

TEST(VornAudioDecoder, StereoInterleavedOrSeparateRuns) {
    // Channel 0: coefficient 0 = 256; channel 1: 512 (both constant).
    bits b;
    b.Put(0, 2);
    for (u32 m : {256u, 512u}) {
        b.Put(23, 5);
        b.Put(m, 23);
        b.Put(0, 1);
        b.Put(0, 29);
        for (int i = 0; i < 22; ++i) b.Put(0, 8);
        for (int run = 0; run < 64; ++run) b.Put(0, 5);
    }
    b.Flush();
    decoder inter(16000, 2, 1);
    const auto i = inter.Decode(b.Bytes);
    ASSERT_EQ(i.size(), 960u);
    for (size_t k = 0; k < 960; k += 2) {
        ASSERT_EQ(i[k], 22);
        ASSERT_EQ(i[k + 1], 45);
    }
    decoder runs(16000, 2, 3);
    const auto r = runs.Decode(b.Bytes);
    ASSERT_EQ(r.size(), 960u);
    for (size_t k = 0; k < 480; ++k) {
        ASSERT_EQ(r[k], 22);
        ASSERT_EQ(r[480 + k], 45);
    }
    // Separate runs drop whole frames (multiples of 8) from both runs.
    decoder skipper(16000, 2, 3);
    u32 skip = 13;
    const auto s = skipper.Decode(b.Bytes, nullptr, &skip);
    ASSERT_EQ(s.size(), 2u * 472);
    EXPECT_EQ(s[0], 22);
    EXPECT_EQ(s[472], 45);
}

// A file image served through the fetch callback.
struct memory_file {
    std::vector<u8> Bytes;
    size_t Pos = 0;
    size_t MaxPiece = SIZE_MAX;
    std::vector<s32> Requests;
    static s32 Fetch(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
        auto* f = reinterpret_cast<memory_file*>(user);
        f->Requests.push_back(bytes);
        if (offset != -1) f->Pos = size_t(offset);
        if (f->Pos >= f->Bytes.size()) return 0;
        const size_t n = std::min({size_t(bytes), f->Bytes.size() - f->Pos, f->MaxPiece});
        std::memcpy(buffer, f->Bytes.data() + f->Pos, n);
        f->Pos += n;
        return s32(n);
    }
};

// The provider's functions as the runtime finds them.
const SCI_STREAM_FUNCTIONS Functions{
    nullptr,
    [](void* s, void* out, s32 bytes) { return SCI_stream_process(static_cast<BcfStream*>(s), out, bytes); },
    [](void* s, u32 token, void* out, const void* in, void* after) {
        return SCI_stream_property(static_cast<BcfStream*>(s), token, out, in, after);
    },
    nullptr,
    nullptr,
};

// Decodes to the end as the runtime's callers do (SCI_stream_pull).
std::vector<s16> DecodeAll(memory_file& f, BcfStream** keep = nullptr, s32 piece = 4096) {
    BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, 0);
    std::vector<s16> pcm;
    if (s == nullptr) return pcm;
    std::vector<u8> buffer(static_cast<size_t>(piece));
    for (;;) {
        const s32 got = SCI_stream_pull(Functions, s, buffer.data(), piece);
        if (got <= 0) break;
        for (s32 i = 0; i + 1 < got; i += 2) pcm.push_back(s16(buffer[size_t(i)] | buffer[size_t(i) + 1] << 8));
    }
    if (keep) {
        *keep = s;
    } else {
        SCI_stream_close(s);
    }
    return pcm;
}

std::vector<u8> Header(u8 version, u8 channels, u32 rate, u32 samples, u32 largest, u32 size, u32 seekWord) {
    std::vector<u8> h = {0x31, 0x46, 0x43, 0x42, version, channels};
    auto put = [&h](u32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.push_back(u8(v >> (8 * i)));
    };
    put(rate, 2);
    put(samples, 4);
    put(largest, 4);
    put(size, 4);
    put(seekWord, 4);
    return h;
}

TEST(VornAudioStream, OneFrameFileLaidOutByHand) {
    memory_file f;
    f.Bytes = Header(2, 1, 16000, 480, 72, 24 + 2 + 76, 1 | (16u << 16));
    f.Bytes.insert(f.Bytes.end(), {76, 0, 0x99, 0x99, 72, 0});
    const auto payload = Words({0x0000805C}, 17);
    f.Bytes.insert(f.Bytes.end(), payload.begin(), payload.end());
    ASSERT_EQ(f.Bytes.size(), 102u);
    const auto pcm = DecodeAll(f);
    ASSERT_EQ(pcm.size(), 480u);
    for (s16 v : pcm) ASSERT_EQ(v, 22);
    // One-byte fetches give the same PCM.
    memory_file slow;
    slow.Bytes = f.Bytes;
    slow.MaxPiece = 1;
    EXPECT_EQ(DecodeAll(slow), pcm);
}

TEST(VornAudioStream, CorruptHeadersAreRefused) {
    const std::vector<u8> good = Header(2, 1, 16000, 480, 72, 26, 1);
    struct {
        const char* what;
        size_t at;
        u8 value;
    } cases[] = {{"magic", 0, 0x32}, {"version 3", 4, 3}, {"channels 0", 5, 0}, {"channels 9", 5, 9},
                 {"rate 0", 6, 0},   {"largest 65536", 14, 1}, {"seek table past the file size", 16, 20}};
    for (const auto& c : cases) {
        memory_file f;
        f.Bytes = good;
        f.Bytes.insert(f.Bytes.end(), {76, 0});
        f.Bytes[c.at] = c.value;
        if (c.at == 6) f.Bytes[7] = 0;
        EXPECT_EQ(SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, 0), nullptr) << c.what;
    }
    memory_file shortHeader;
    shortHeader.Bytes.assign(good.begin(), good.begin() + 23);
    EXPECT_EQ(SCI_stream_open(reinterpret_cast<uintptr_t>(&shortHeader), memory_file::Fetch, 0), nullptr);
    memory_file shortTable;
    shortTable.Bytes = Header(2, 1, 16000, 480, 72, 1000, 3);
    shortTable.Bytes.insert(shortTable.Bytes.end(), {1, 0, 2, 0, 3});
    EXPECT_EQ(SCI_stream_open(reinterpret_cast<uintptr_t>(&shortTable), memory_file::Fetch, 0), nullptr);
}

std::vector<s16> Signal(u32 frames, u32 channels, u32 rate, int kind, u32 seed = 1) {
    std::vector<s16> pcm(size_t(frames) * channels);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-8000.0, 8000.0);
    const double pi = std::acos(-1.0);
    for (u32 i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (u32 c = 0; c < channels; ++c) {
            double v = 0;
            if (kind == 0) v = 12000 * std::sin(2 * pi * (100 + 0.4 * rate * t / 2) * t + c);  // sweep
            if (kind == 1) v = 5000 * (std::sin(2 * pi * 262 * t) + std::sin(2 * pi * 330 * t + c) + std::sin(2 * pi * 392 * t));
            if (kind == 2) v = noise(rng);
            if (kind == 3) v = 1000.0 * (c + 1);  // a level per channel
            pcm[size_t(i) * channels + c] = s16(v);
        }
    }
    return pcm;
}

std::vector<u8> Encode(const std::vector<s16>& pcm, u32 channels, u32 rate, u32 version = 2, u32 seek = 16) {
    std::vector<u8> out;
    std::string error;
    soundbuild::vorna_options o;
    o.Version = version;
    o.SeekFrames = seek;
    EXPECT_TRUE(soundbuild::VornAudioEncode(pcm.data(), u32(pcm.size() / channels), channels, rate, o, out, &error))
        << error;
    return out;
}

double Snr(const std::vector<s16>& a, const std::vector<s16>& b) {
    double s = 0, n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        s += double(a[i]) * a[i];
        n += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    return 10 * std::log10(s / std::max(n, 1.0));
}

TEST(VornAudioStream, EncodedSignalsComeBackAtTheirLengthAbove30dB) {
    struct {
        u32 rate, channels;
        int kind;
    } cases[] = {{16000, 1, 0}, {22050, 1, 1}, {44100, 2, 0}, {44100, 2, 2}, {32000, 2, 1}, {48000, 6, 2}, {48000, 6, 1}};
    for (const auto& c : cases) {
        const u32 frames = c.rate / 2 + 123;
        const auto pcm = Signal(frames, c.channels, c.rate, c.kind);
        memory_file f;
        f.Bytes = Encode(pcm, c.channels, c.rate);
        auto out = DecodeAll(f);
        const u32 n = VornAudioBlockLength(c.rate);
        const size_t blocks = (frames + n * 15 / 16 - 1) / (n * 15 / 16);
        ASSERT_EQ(out.size(), blocks * (n * 15 / 16) * c.channels) << c.rate << "/" << c.channels;
        out.resize(pcm.size());  // cut to the header's sample count
        EXPECT_GE(Snr(pcm, out), 30.0) << c.rate << " Hz, " << c.channels << " ch, kind " << c.kind;
    }
}

TEST(VornAudioStream, FramesYieldPerRate) {
    struct {
        u32 rate, channels, bytesPerFrame;
    } cases[] = {{22050, 1, 1920}, {44100, 2, 7680}, {16000, 1, 960}};
    for (const auto& c : cases) {
        memory_file f;
        f.Bytes = Encode(Signal(100, c.channels, c.rate, 1), c.channels, c.rate);
        BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, 0);
        ASSERT_NE(s, nullptr);
        std::vector<u8> buffer(20000);
        EXPECT_EQ(SCI_stream_process(s, buffer.data(), s32(buffer.size())), s32(c.bytesPerFrame)) << c.rate;
        SCI_stream_close(s);
    }
}

TEST(VornAudioStream, SixChannelsComeOutInChannelOrder) {
    memory_file f;
    f.Bytes = Encode(Signal(3000, 6, 48000, 3), 6, 48000);
    BcfStream* s = nullptr;
    const auto out = DecodeAll(f, &s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->decoderCount, 3u);
    SCI_stream_close(s);
    ASSERT_GE(out.size(), 6u * 1920);
    for (size_t frame = 100; frame < 1900; frame += 97) {
        for (u32 c = 0; c < 6; ++c) EXPECT_NEAR(out[frame * 6 + c], 1000.0 * (c + 1), 40.0) << frame << " ch" << c;
    }
}

TEST(VornAudioStream, GarbageBetweenFramesIsSkippedAfterResync) {
    const auto pcm = Signal(16000, 1, 16000, 1);
    std::vector<u8> clean = Encode(pcm, 1, 16000);
    memory_file ref;
    ref.Bytes = clean;
    const auto expected = DecodeAll(ref);
    // Find the third frame and put garbage in front of it.
    const u32 seekCount = clean[20] | clean[21] << 8;
    size_t at = 24 + 2 * seekCount;
    for (int i = 0; i < 2; ++i) at += 4 + (clean[at + 2] | clean[at + 3] << 8);
    std::vector<u8> damaged(clean.begin(), clean.begin() + long(at));
    for (int i = 0; i < 37; ++i) damaged.push_back(u8(i * 7 + 1));
    damaged.insert(damaged.end(), clean.begin() + long(at), clean.end());
    memory_file f;
    f.Bytes = damaged;
    const auto out = DecodeAll(f);
    // The frame before the garbage fails its successor check; all others decode.
    ASSERT_EQ(out.size(), expected.size() - 480);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 480, expected.begin()));
    // After the lost frame the rest matches once the blend has settled.
    for (size_t i = 2 * 480 + 32; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i + 480]) << i;
}

// A damaged stream gives nothing from one process call and resynchronises on
// the next: callers ask again until the stream ends. Garbage before the first
// frame costs nothing; garbage before frame 2 costs frame 1 (its successor
// check fails), also when each request takes one frame.
TEST(VornAudioStream, DamagedStreamsAreReadToTheirEnd) {
    const std::vector<u8> clean = Encode(Signal(16000, 1, 16000, 1), 1, 16000);
    memory_file ref;
    ref.Bytes = clean;
    const auto expected = DecodeAll(ref);
    ASSERT_EQ(expected.size(), 16320u);
    const size_t first = 24 + 2 * size_t(clean[20] | clean[21] << 8);
    const size_t second = first + 4 + (clean[first + 2] | clean[first + 3] << 8);
    struct {
        size_t at;
        s32 piece;
        size_t samples;
    } cases[] = {{first, 4096, 16320}, {first, 960, 16320}, {second, 960, 15840}, {second, 4096, 15840}};
    for (const auto& c : cases) {
        memory_file f;
        f.Bytes.assign(clean.begin(), clean.begin() + long(c.at));
        for (int i = 0; i < 37; ++i) f.Bytes.push_back(u8(i * 7 + 1));
        f.Bytes.insert(f.Bytes.end(), clean.begin() + long(c.at), clean.end());
        const auto out = DecodeAll(f, nullptr, c.piece);
        EXPECT_EQ(out.size(), c.samples) << c.at << " / " << c.piece;
        if (out.size() == c.samples && c.at == first) {
            EXPECT_EQ(out, expected);
        }
        // The provider itself answers the first request with nothing.
        if (c.at == first) {
            f.Pos = 0;
            BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, 0);
            ASSERT_NE(s, nullptr);
            std::vector<u8> buffer(4096);
            EXPECT_EQ(SCI_stream_process(s, buffer.data(), 4096), 0);
            EXPECT_EQ(SCI_stream_process(s, buffer.data(), 4096), 4096);
            SCI_stream_close(s);
        }
    }
}

// The constant 16 kHz mono block of 72 bytes (480 samples of 22) as a frame.
std::vector<u8> HandFrame() {
    std::vector<u8> frame = {0x99, 0x99, 72, 0};
    const auto payload = Words({0x0000805C}, 17);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// A version 1 file without seek table: the header, then the pieces.
std::vector<u8> HandFile(const std::vector<std::vector<u8>>& pieces, u32 samples) {
    size_t size = 24;
    for (const auto& p : pieces) size += p.size();
    std::vector<u8> file = Header(1, 1, 16000, samples, 72, u32(size), 0);
    for (const auto& p : pieces) file.insert(file.end(), p.begin(), p.end());
    return file;
}

// A frame header whose payload lies between the largest frame and 4 more,
// followed at its end by a marker: resynchronisation took it and recognition
// refused it, for ever. One limit: it is passed over like other garbage.
TEST(VornAudioStream, ResyncAndRecognitionShareOneFrameLimit) {
    std::vector<u8> fake = {0x99, 0x99, 74, 0};
    fake.resize(4 + 74, 0x11);
    for (s32 piece : {4096, 960}) {
        memory_file f;
        f.Bytes = HandFile({HandFrame(), fake, HandFrame(), HandFrame()}, 1440);
        const auto out = DecodeAll(f, nullptr, piece);
        ASSERT_EQ(out.size(), 1440u) << piece;
        for (s16 v : out) ASSERT_EQ(v, 22);
    }
}

// A frame's successor check needs the next marker's two bytes: with 2 or 3
// bytes after the last frame they are checked, with 1 they cannot be.
TEST(VornAudioStream, FrameRecognitionWithTwoOrThreeBytesAfterAFrame) {
    struct {
        std::vector<u8> trailer;
        size_t samples;
    } cases[] = {
        {{}, 1440},
        {{0x99, 0x99}, 1440},
        {{0x99, 0x99, 0x00}, 1440},
        {{0x12, 0x34}, 960},
        {{0x12, 0x34, 0x56}, 960},
        {{0x12}, 1440},
    };
    for (const auto& c : cases) {
        memory_file f;
        f.Bytes = HandFile({HandFrame(), HandFrame(), HandFrame(), c.trailer}, 1440);
        EXPECT_EQ(DecodeAll(f).size(), c.samples) << c.trailer.size() << " bytes after the last frame";
    }
}

namespace {

std::atomic<u32> s_VornLargestRequest{0};
void* VornCountingAlloc(u32 bytes) {
    u32 seen = s_VornLargestRequest.load();
    while (bytes > seen && !s_VornLargestRequest.compare_exchange_weak(seen, bytes)) {
    }
    return bytes > (64u << 20) ? nullptr : std::malloc(bytes ? bytes : 1);
}
void VornCountingFree(void* p) { std::free(p); }

}  // namespace

// A 258-byte file whose header claims a 4 GB file and a seek table of
// 536,608,768 entries: refused by the stream's real length when the caller
// gives it, and otherwise when the table runs out, before anything is sized
// by the count.
TEST(VornAudioStream, SeekTableBeyondTheRealStreamIsRefusedBeforeAllocating) {
    memory_file f;
    f.Bytes = Header(1, 1, 16000, 480, 72, 0xFFFFFFFFu, 0x1FFC0000u);
    f.Bytes.resize(258, 0x10);
    for (u32 total : {258u, 0u}) {
        f.Pos = 0;
        s_VornLargestRequest = 0;
        SDR_mem_use_malloc(&VornCountingAlloc);
        SDR_mem_use_free(&VornCountingFree);
        BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, total);
        SDR_mem_use_malloc(nullptr);
        SDR_mem_use_free(nullptr);
        EXPECT_EQ(s, nullptr) << total;
        EXPECT_LT(s_VornLargestRequest.load(), 1u << 20) << total;
    }
}

// A file's bytes fetched without allocating: the fetches of a stream opened
// while a small heap stands in for the default one.
struct fixed_file {
    const u8* bytes;
    u32 size;
    u32 at = 0;
    static s32 Fetch(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
        auto* f = reinterpret_cast<fixed_file*>(user);
        if (offset != -1) f->at = std::min(u32(offset), f->size);
        const u32 n = std::min(u32(bytes), f->size - f->at);
        std::memcpy(buffer, f->bytes + f->at, n);
        f->at += n;
        return s32(n);
    }
};

// A seek table of 100,000 entries (a 200 KB table, 400 KB of offsets) is
// kept in the stream's block from the runtime's memory and nowhere else: the
// default heap (256 KB here) holds no copy of it, known length or not.
TEST(VornAudioStream, TheSeekTableIsKeptInTheRuntimesMemoryOnly) {
    constexpr u32 entries = 100000;
    std::vector<u8> file = Header(1, 1, 16000, 480, 72, 24 + 2 * entries + 76, entries);
    file.resize(24 + 2 * entries, 0);
    file.insert(file.end(), {76, 0, 0x99, 0x99, 72, 0});
    file.resize(24 + 2 * entries + 76, 0);
    for (u32 total : {u32(file.size()), 0u}) {
        bool installed = false, opened = false;
        u32 firstOffsets[2] = {};
        {
            SmallDefaultHeap small(256u << 10);
            installed = small.Installed();
            if (installed) {
                fixed_file f{file.data(), u32(file.size())};
                BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), fixed_file::Fetch, total);
                opened = s != nullptr;
                if (s) {
                    firstOffsets[0] = s->seekOffsets[0];
                    firstOffsets[1] = s->seekOffsets[entries - 1];
                }
                SCI_stream_close(s);
            }
        }
        if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
        EXPECT_TRUE(opened) << total;
        EXPECT_EQ(firstOffsets[0], 24 + 2 * entries) << total;
        EXPECT_EQ(firstOffsets[1], 24 + 2 * entries) << total;  // every piece empty
    }
}

// The stream's one allocation refused: no stream, and the provider's error
// text says why.
TEST(VornAudioStream, AllocationFailureGivesNullAndOutOfMemory) {
    memory_file f;
    f.Bytes = Encode(Signal(1000, 1, 16000, 1), 1, 16000);
    SCI_startup();
    SDR_mem_use_malloc([](u32) -> void* { return nullptr; });
    BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, 0);
    SDR_mem_use_malloc(nullptr);
    const char* error = SCI_error();
    const std::string text = error ? error : "(none)";
    SCI_startup();  // clears the text for the tests after this one
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(text, "Out of memory");
}

TEST(VornAudioStream, DamagedFramesNeverReadOutOfBounds) {
    const auto pcm = Signal(8000, 2, 22050, 2);
    const std::vector<u8> clean = Encode(pcm, 2, 22050, 2, 2);
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        memory_file f;
        f.Bytes = clean;
        for (int k = 0; k < 6; ++k) {
            const size_t at = 24 + rng() % (f.Bytes.size() - 24);
            f.Bytes[at] = u8(rng());
        }
        if (round % 3 == 0) f.Bytes.resize(24 + rng() % (f.Bytes.size() - 24));
        f.MaxPiece = 1 + rng() % 3000;
        DecodeAll(f, nullptr, s32(1 + rng() % 9000));
    }
}

TEST(VornAudioStream, SeekTablesExactSeekAndJumps) {
    // Version 1, seek word 3: three seek points and no exact seeking.
    memory_file v1;
    v1.Bytes = Encode(Signal(40 * 480 - 100, 1, 16000, 1), 1, 16000, 1, 16);  // 40 frames
    EXPECT_EQ(v1.Bytes[20], 3);
    BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&v1), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header.seekCount, 3u);
    u32 ms = 1000, offset = 0;
    EXPECT_EQ(SCI_stream_property(s, 15, nullptr, &ms, &offset), 0);
    SCI_stream_close(s);

    // 44.1 kHz, 16 frames per seek point: 1000 ms is seek point 1, skip 13252.
    memory_file v2;
    v2.Bytes = Encode(Signal(44100 * 2, 1, 44100, 1), 1, 44100, 2, 16);
    s = SCI_stream_open(reinterpret_cast<uintptr_t>(&v2), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->header.framesPerSeek, 16u);
    ASSERT_GE(s->header.seekCount, 2u);
    ASSERT_EQ(SCI_stream_property(s, 15, nullptr, &ms, &offset), 1);
    EXPECT_EQ(offset, s->seekOffsets[1]);
    EXPECT_EQ(s->skip, 13252u);
    ms = 100;  // before the first seek point's end: point 0, skip 4410
    ASSERT_EQ(SCI_stream_property(s, 15, nullptr, &ms, &offset), 1);
    EXPECT_EQ(offset, s->seekOffsets[0]);
    EXPECT_EQ(s->skip, 4410u);
    SCI_stream_close(s);

    // Jumps: one frame per seek point.
    memory_file j;
    j.Bytes = Encode(Signal(16000, 1, 16000, 1), 1, 16000, 2, 1);
    s = SCI_stream_open(reinterpret_cast<uintptr_t>(&j), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    const u32 p0 = s->seekOffsets[0], p1 = s->seekOffsets[1], p2 = s->seekOffsets[2];
    struct {
        u32 position, after;
    } jumps[] = {{p0, p0}, {p1, p2}, {p1 - 10, p1}};
    for (const auto& c : jumps) {
        SCI_stream_seek(s, -1);
        j.Pos = c.position;
        ASSERT_EQ(SCI_stream_property(s, 14, nullptr, &c.position, nullptr), 1);
        std::vector<u8> out(2);
        SCI_stream_process(s, out.data(), 2);
        // The frame read after the jump starts where the jump ended.
        EXPECT_EQ(s->position - s->filled, c.after) << c.position;
    }
    SCI_stream_close(s);

    // Seek block 1 made empty (its size moved to block 2): points 1 and 2
    // share an offset, and a jump from it goes to point 3, as a walk from
    // point 0 finds the last point at or before the position and goes on to
    // the next one unless that is the last. Before point 0 the jump goes to
    // it; past the last point, to the file's end.
    memory_file e;
    e.Bytes = j.Bytes;
    const u32 block1 = u32(e.Bytes[26] | e.Bytes[27] << 8), block2 = u32(e.Bytes[28] | e.Bytes[29] << 8);
    ASSERT_LE(block1 + block2, 0xFFFFu);
    e.Bytes[26] = e.Bytes[27] = 0;
    e.Bytes[28] = u8(block1 + block2);
    e.Bytes[29] = u8((block1 + block2) >> 8);
    s = SCI_stream_open(reinterpret_cast<uintptr_t>(&e), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    const u32 count = s->header.seekCount;
    ASSERT_GE(count, 8u);
    const u32* points = s->seekOffsets;
    ASSERT_EQ(points[1], points[2]);
    const u32 end = u32(e.Bytes.size());
    struct {
        u32 position, after;
    } edges[] = {{points[1], points[3]},         {points[1] + 1, points[3]},
                 {points[3] - 1, points[3]},     {points[0] - 2, points[0]},
                 {points[5], points[6]},         {points[count - 1] + 1, end},
                 {points[count - 2] + 3, points[count - 1]}};
    for (const auto& c : edges) {
        SCI_stream_seek(s, -1);
        e.Pos = c.position;
        ASSERT_EQ(SCI_stream_property(s, 14, nullptr, &c.position, nullptr), 1);
        std::vector<u8> out(2);
        SCI_stream_process(s, out.data(), 2);
        EXPECT_EQ(s->position - s->filled, c.after) << c.position;
    }
    SCI_stream_close(s);

    // 65,540 seek blocks of 65,535 bytes: the sums pass 4 GB at point
    // 65,535 and the points after it start again near 0. A position past
    // point 65,534 is beyond every later point as well: the walk goes on to
    // the last and the jump discards towards the file's end (a piece of the
    // input buffer, 208 bytes, before the fetch finds nothing).
    memory_file w;
    w.Bytes = Header(1, 1, 16000, 16000, 100, 0xFFFFFFFFu, 65540);
    for (u32 i = 0; i < 65540; ++i) {
        w.Bytes.push_back(0xFF);
        w.Bytes.push_back(0xFF);
    }
    s = SCI_stream_open(reinterpret_cast<uintptr_t>(&w), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->seekRising, 65535u);
    ASSERT_EQ(s->seekOffsets[65535], 33u);
    const u32 far = s->seekOffsets[65534] + 6;
    ASSERT_EQ(SCI_stream_property(s, 14, nullptr, &far, nullptr), 1);
    std::vector<u8> out(2);
    EXPECT_EQ(SCI_stream_process(s, out.data(), 2), 0);
    EXPECT_EQ(s->position, far + 208);
    SCI_stream_close(s);
}

TEST(VornAudioStream, Properties) {
    memory_file f;
    f.Bytes = Encode(Signal(22050, 2, 22050, 1), 2, 22050);
    BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&f), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    auto get = [&s](u32 token) {
        u32 v = 0;
        EXPECT_EQ(SCI_stream_property(s, token, &v, nullptr, nullptr), 1) << token;
        return v;
    };
    EXPECT_EQ(get(3), u32(f.Bytes.size()) * 1000u / 1000u);
    EXPECT_EQ(get(4), 22050u);
    EXPECT_EQ(get(8), 22050u);
    EXPECT_EQ(get(5), 16u);
    EXPECT_EQ(get(6), 2u);
    EXPECT_EQ(get(10), 2u);
    EXPECT_EQ(get(7), 2u * 22050 * 16);
    EXPECT_EQ(get(12), s->position);
    u32 unused = 0;
    EXPECT_EQ(SCI_stream_property(s, 99, &unused, nullptr, nullptr), 0);
    EXPECT_EQ(SCI_stream_property(s, 4, &unused, &unused, nullptr), 0);
    const u32 half = s->header.fileSize / 2;
    SCI_stream_property(s, 14, nullptr, &half, nullptr);
    float percent = 0;
    ASSERT_EQ(SCI_stream_property(s, 13, &percent, nullptr, nullptr), 1);
    EXPECT_NEAR(percent, 50.0f, 0.01f);
    SCI_stream_close(s);

    // 0 ms: input bit rate 0.
    memory_file empty;
    empty.Bytes = Header(2, 1, 16000, 0, 0, 24, 0);
    s = SCI_stream_open(reinterpret_cast<uintptr_t>(&empty), memory_file::Fetch, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(get(3), 0u);
    std::vector<u8> out(100);
    EXPECT_EQ(SCI_stream_process(s, out.data(), 100), 0);
    SCI_stream_close(s);
}

TEST(VornAudioProvider, RegistersAndServesByExtension) {
    const HPROVIDER p = PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
    ASSERT_NE(p, PRB_NO_PROVIDER);
    SCI_STREAM_FUNCTIONS f{};
    ASSERT_EQ(PRB_find_stream_provider("*DATA/UI.SDSBNK*5000*4096.vorna", &f), 1);
    const char* text = nullptr;
    ASSERT_EQ(PROVIDER_property(0, &text, nullptr, nullptr), 1);
    EXPECT_EQ(std::memcmp(text, "SDS Vorn Audio Files\0*.VORNA\0\0", 30), 0);
    ASSERT_EQ(PROVIDER_property(2, &text, nullptr, nullptr), 1);
    EXPECT_EQ(std::memcmp(text, "Raw PCM files\0*.RAW\0\0", 21), 0);
    ASSERT_EQ(PROVIDER_property(u32(-100), &text, nullptr, nullptr), 1);
    EXPECT_STREQ(text, "SDS Vorn Audio Decoder");
    u32 version = 0;
    ASSERT_EQ(PROVIDER_property(u32(-101), &version, nullptr, nullptr), 1);
    EXPECT_EQ(version, 0x120u);
    EXPECT_EQ(PROVIDER_property(0x1001, &version, nullptr, nullptr), 0);
    EXPECT_EQ(PROVIDER_property(0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SCI_startup(), 0);
    EXPECT_EQ(SCI_error(), nullptr);
    // Through the registry's functions.
    memory_file m;
    m.Bytes = Encode(Signal(1000, 1, 16000, 1), 1, 16000);
    void* stream = f.open(reinterpret_cast<uintptr_t>(&m), memory_file::Fetch, 0);
    ASSERT_NE(stream, nullptr);
    std::vector<u8> out(960);
    EXPECT_EQ(f.process(stream, out.data(), 960), 960);
    EXPECT_EQ(f.close(stream), 0);
}

}  // namespace
