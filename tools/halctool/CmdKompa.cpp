// halctool kompa: one-chunk Kompa0 / Kompa1 streams through the program's own
// encoders and decoders. The tool's files carry a small header of their own
// so that a decode knows how many bytes to produce.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "animation_format/MarrowKompa0.h"
#include "animation_format/MarrowKompa1.h"
#include "platform/marrow/MarrowLog.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

namespace {

// The text printed for a usage error. The file layout it describes is written and read by RunKompa
// below, so the two must change together.
constexpr const char* KompaUsage =
    "  kompa encode --algo 0|1 IN OUT  compresses IN as one Kompa chunk\n"
    "  kompa decode --algo 0|1 IN OUT  restores a file made by 'kompa encode'\n"
    "                                  file: \"KMP0\" or \"KMP1\", the decompressed size (uint32\n"
    "                                  little-endian), then the chunk (header and stream, little-endian)";

// Four magic bytes, then four size bytes. Decoding takes everything after these 8 bytes as the
// chunk, so a 108-byte file holds a 100-byte chunk.
constexpr std::size_t ToolHeaderSize = 8;
// No decode may ask for more than this (the runtime's largest allocation).
constexpr u32 MaximumDecodedSize = u32(256) << 20;

// The decoders' messages, kept for the one-line failure.
struct last_error {
    // Holds the latest error only, since each new one replaces it. It stays empty when a decoder
    // fails without logging an error, and RunKompa then prints its own words.
    std::string Message;
    static void Collect(marrow::log_message_type Type, marrow::log_message_origin, const char*, s32,
                        const char* Message, void* UserData) {
        if (Type == marrow::ErrorLogMessage) {
            static_cast<last_error*>(UserData)->Message = Message;
        }
    }
};

// The five words are the verb, --algo, the digit, IN and OUT, in that fixed order. The count is
// tested first because the other tests read argv[1] and argv[2].
int RunKompa(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "--algo") != 0 ||
        (std::strcmp(argv[2], "0") != 0 && std::strcmp(argv[2], "1") != 0)) {
        return halctool::Usage("kompa");
    }
    bool encode = std::strcmp(argv[0], "encode") == 0;
    if (!encode && std::strcmp(argv[0], "decode") != 0) {
        return halctool::Usage("kompa");
    }
    // Encoding is a writer's work, on host memory; decoding reads as the
    // program does, into the tool's output (host memory: a 100-byte file may
    // stand for 256 MB).
    std::optional<HostMemory> hostMemory;
    // Declared before the vectors, so when encoding they are freed before host memory is switched
    // off again.
    if (encode) hostMemory.emplace();
    const char algo = argv[2][0];
    // The digit is the fourth magic byte, so a KMP1 file decoded with --algo 0 is refused by the
    // magic test and never reaches the wrong decoder.
    const char magic[4] = {'K', 'M', 'P', algo};
    std::vector<u8> input;
    if (!halctool::ReadHostFile(argv[3], input)) {
        return halctool::Fail("cannot read %s", argv[3]);
    }
    std::vector<u8> output;
    if (encode) {
        // The limit, 268435456 bytes, also fits in s32, so the cast of the size below cannot
        // overflow.
        if (input.size() > MaximumDecodedSize) {
            return halctool::Fail("%s is too large (at most %u bytes)", argv[3], MaximumDecodedSize);
        }
        std::vector<u8> chunk;
        const s32 size = s32(input.size());
        bool encoded = algo == '0' ? marrow::Kompa0CompressChunk(false, input.data(), size, &chunk)
                                   : marrow::Kompa1CompressChunk(false, input.data(), size, &chunk);
        if (!encoded) {
            return halctool::Fail("cannot encode %s", argv[3]);
        }
        output.assign(magic, magic + 4);
        // Lowest byte first: a size of 1000 (0x3E8) is stored as E8 03 00 00.
        for (u32 i = 0; i < 4; ++i) {
            output.push_back(u8(u32(size) >> (8 * i)));
        }
        output.insert(output.end(), chunk.begin(), chunk.end());
    } else {
        // The length test must stay first: it covers the magic and size bytes read here and keeps
        // the subtraction of ToolHeaderSize below from wrapping.
        if (input.size() < ToolHeaderSize || std::memcmp(input.data(), magic, 4) != 0) {
            return halctool::Fail("%s: not a Kompa%c file made by 'kompa encode'", argv[3], algo);
        }
        u32 size = u32(input[4]) | u32(input[5]) << 8 | u32(input[6]) << 16 | u32(input[7]) << 24;
        if (size > MaximumDecodedSize || input.size() - ToolHeaderSize > MaximumDecodedSize) {
            return halctool::Fail("%s: sizes are out of range", argv[3]);
        }
        {
            // The inner block ends host memory as soon as the output has its size, so the decoder
            // itself runs without it.
            const HostMemory outputMemory;
            output.resize(size);
        }
        last_error error;
        marrow::log_callback previous;
        // The callback gets a pointer to the local error object, so the previous callback must be
        // back in place before this scope ends. That is why the result is tested only after the
        // restore.
        marrow::GetLogCallback(&previous);
        marrow::SetLogCallback(marrow::log_callback{last_error::Collect, &error});
        const s32 stored = s32(input.size() - ToolHeaderSize);
        u8* chunk = input.data() + ToolHeaderSize;
        bool decoded = algo == '0' ? marrow::Kompa0Decompress(false, stored, chunk, s32(size), output.data())
                                   : marrow::Kompa1Decompress(false, stored, chunk, s32(size), output.data());
        marrow::SetLogCallback(previous);
        if (!decoded) {
            return halctool::Fail("%s: %s", argv[3], error.Message.empty() ? "damaged stream" : error.Message.c_str());
        }
    }
    // Reached only after a successful encode or decode, so a failure above leaves OUT untouched.
    if (!halctool::WriteHostFile(argv[4], output.data(), output.size())) {
        return halctool::Fail("cannot write %s", argv[4]);
    }
    return 0;
}

}  // namespace

HALCTOOL_COMMAND("kompa", KompaUsage, RunKompa);
