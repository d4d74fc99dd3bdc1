// voicegen: the demo disc's trainer voice, run by the build (game/CMakeLists.txt).
//   voicegen lines LANGUAGE DIR       every line's words as DIR/NAME.wav (mono)
//   voicegen pack OUT NAME=FILE...    the voice archive of those files, in order
//   voicegen link OUT START END ANNOUNCE [MASK:LINE]...
//                                     an animation's link file; MASK in hex
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/AudioWav.h"
#include "tools/voicegen/DemoVoiceLines.h"
#include "tools/voicegen/LinkFileWriter.h"
#include "tools/voicegen/VoiceArchiveWriter.h"
#include "tools/voicegen/VoiceSynth.h"

namespace {

// Returns the exit code for a bad command line, 2, so callers can return it directly; failures in
// reading, packing or writing give 1.
int Usage() {
    std::fputs(
        "usage: voicegen lines ENGLISH|GERMAN|FRENCH|SPANISH|ITALIAN DIR\n"
        "       voicegen pack OUT NAME=FILE...\n"
        "       voicegen link OUT START END ANNOUNCE [MASK:LINE]...\n",
        stderr);
    return 2;
}

// The close is part of the test because buffered data may fail to reach the disk just then. It is
// also evaluated before ok, so a short write still closes the file. The partial file is then
// removed, lest the build take it for a finished one.
bool Save(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "voicegen: cannot write %s\n", path.c_str());
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool Number(const char* text, int base, unsigned long long max, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, base);
    // Refuses empty text and trailing characters. A '-' in front needs its own test, as strtoull
    // would accept it and wrap the value to a large unsigned number.
    return *text != '\0' && *text != '-' && *end == '\0' && out <= max;
}

int Lines(const std::string& language, const std::string& dir) {
    for (const voicegen::DemoVoiceLines::Line& line : voicegen::DemoVoiceLines::All()) {
        const char* words = voicegen::DemoVoiceLines::Words(line, language);
        // The answer depends on the language alone, so an unknown one stops at the first line,
        // before any file is written.
        if (words == nullptr) return Usage();
        const std::vector<s16> pcm = voicegen::VoiceSynth::Speak(words);
        std::vector<u8> file(SDR_WAV_HEADER_SIZE);
        SDR_wav_header(file.data(), voicegen::VoiceSynth::kRate, 1, u32(pcm.size()));
        for (s16 s : pcm) {
            // WAV samples are little-endian: -2 is 0xFFFE and is stored as FE FF.
            file.push_back(u8(u16(s) & 0xFF));
            file.push_back(u8(u16(s) >> 8));
        }
        if (!Save(dir + "/" + line.name + ".wav", file)) return 1;
    }
    return 0;
}

// Reads all inputs into memory first; OUT is opened only after each could be opened and the writer
// accepted them. With no NAME=FILE it writes an archive whose count is 0.
int Pack(int argc, char** argv) {
    std::vector<voicegen::VoiceArchiveWriter::Entry> entries;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first '=', so a path may contain more of them but a name cannot.
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) return Usage();
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "voicegen: cannot read %s\n", arg.substr(eq + 1).c_str());
            return 1;
        }
        entries.push_back({arg.substr(0, eq), std::vector<u8>(std::istreambuf_iterator<char>(in), {})});
    }
    std::vector<u8> out;
    std::string error;
    if (!voicegen::VoiceArchiveWriter::Write(entries, out, &error)) {
        std::fprintf(stderr, "voicegen: %s\n", error.c_str());
        return 1;
    }
    return Save(argv[2], out) ? 0 : 1;
}

// Parses every argument before saving, so a malformed one leaves an existing OUT untouched.
int Link(int argc, char** argv) {
    if (argc < 6) return Usage();
    voicegen::LinkFileWriter::Link link;
    unsigned long long start = 0, end = 0, announce = 0;
    // The beats are stored as single bytes, hence the limit of 255; the limits also make the casts
    // below lossless.
    if (!Number(argv[3], 10, 255, start) || !Number(argv[4], 10, 255, end) ||
        !Number(argv[5], 10, 0xFFFFFFFFull, announce)) {
        return Usage();
    }
    link.startBeat = u8(start);
    link.endBeat = u8(end);
    link.announceLineId = u32(announce);
    for (int i = 6; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        unsigned long long mask = 0, line = 0;
        // "5:12" gives mask 0x5, bits 0 and 2, and line id 12: the mask is hexadecimal, the id
        // decimal.
        if (colon == std::string::npos || !Number(arg.substr(0, colon).c_str(), 16, ~0ull, mask) ||
            !Number(arg.substr(colon + 1).c_str(), 10, 0xFFFFFFFFull, line)) {
            return Usage();
        }
        link.records.push_back({u64(mask), u32(line)});
    }
    return Save(argv[2], voicegen::LinkFileWriter::Write(link)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    // The argument counts are tested here for lines and pack, whereas Link tests its own. Whatever
    // matches no command falls through to the usage text.
    if (command == "lines" && argc == 4) return Lines(argv[2], argv[3]);
    if (command == "pack" && argc >= 3) return Pack(argc, argv);
    if (command == "link") return Link(argc, argv);
    return Usage();
}
