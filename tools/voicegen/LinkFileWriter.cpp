/*
 * Serialises a Link byte by byte, so the result does not depend on the host's byte order, and
 * derives the file's name.
 */
#include "tools/voicegen/LinkFileWriter.h"

#include <cctype>

namespace voicegen {
namespace {

// Shifts the highest byte out first: 0x0102 in 4 bytes gives 00 00 01 02.
void PutBe(std::vector<u8>& out, u64 v, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(u8(v >> shift));
}

}  // namespace

std::vector<u8> LinkFileWriter::Write(const Link& link) {
    std::vector<u8> out;
    // A record takes 8 + 4 + 4 bytes, the tail 1 + 1 + 4.
    out.reserve(link.records.size() * 16 + 6);
    for (const Record& r : link.records) {
        PutBe(out, r.beatMask, 8);
        PutBe(out, r.lineId, 4);
        PutBe(out, 0, 4);
    }
    out.push_back(link.startBeat);
    out.push_back(link.endBeat);
    PutBe(out, link.announceLineId, 4);
    return out;
}

std::string LinkFileWriter::FileName(const std::string& animation) {
    if (animation.size() < 2) return std::string();
    std::string name = animation.substr(0, animation.size() - 2) + "rrz.link";
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace voicegen
