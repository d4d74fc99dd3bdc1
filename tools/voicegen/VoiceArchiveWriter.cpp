/*
 * Checks the names and the total size, then lays the entries out as a count, a name table, a size
 * table and the data.
 */
#include "tools/voicegen/VoiceArchiveWriter.h"

namespace voicegen {
namespace {

constexpr size_t kNameBytes = 24;

void PutBe32(std::vector<u8>& out, u32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(u8(v >> shift));
}

}  // namespace

bool VoiceArchiveWriter::Write(const std::vector<Entry>& entries, std::vector<u8>& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    // The offsets the reader computes: 4 + 28 n, then each size in turn.
    u64 end = 4 + u64(28) * entries.size();
    // Every check comes before out is cleared, so a failure leaves the caller's bytes as they
    // were.
    for (const Entry& e : entries) {
        if (e.name.empty() || e.name.size() >= kNameBytes || e.name.find('\0') != std::string::npos) {
            return fail("voice name \"" + e.name + "\" is empty, holds a NUL or is longer than 23 characters");
        }
        end += e.bytes.size();
    }
    // The sum is kept in 64 bits; once it passes, the count and each size fit the 32-bit casts
    // below.
    if (end > 0xFFFFFFFFull) return fail("the archive would pass 4 GB");
    out.clear();
    out.reserve(size_t(end));
    PutBe32(out, u32(entries.size()));
    for (const Entry& e : entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        // At least one NUL always follows: vo_intro has 8 characters and gets 16.
        out.insert(out.end(), kNameBytes - e.name.size(), u8(0));
    }
    for (const Entry& e : entries) PutBe32(out, u32(e.bytes.size()));
    for (const Entry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return true;
}

}  // namespace voicegen
