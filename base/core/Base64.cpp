/*
 * Decodes Base64 text into a newly allocated array that the caller owns. Decode gathers four
 * symbols at a time, DecodeBlock packs them into three bytes, and a vector collects the results so
 * that the final array can be allocated at its exact size.
 */
#include "base/core/Base64.h"

#include <cstring>
#include <vector>

namespace {

// Value of a character of the alphabet, or -1.
int SymbolValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void Base64::DecodeBlock(const unsigned char in[4], unsigned char out[3]) {
    // The casts drop bits that belong to the previous byte. "TWE=" gives 19, 22, 4, 0 and so the
    // bytes 77 and 97, "Ma".
    out[0] = static_cast<unsigned char>(in[0] << 2 | (in[1] >> 4 & 3));
    out[1] = static_cast<unsigned char>(in[1] << 4 | (in[2] >> 2 & 15));
    out[2] = static_cast<unsigned char>(in[2] << 6 | (in[3] & 63));
}

void Base64::Decode(char*& data, unsigned int& size, const String& text) {
    delete[] data;
    data = nullptr;
    size = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    size_t length = std::strlen(text.c_str());
    std::vector<unsigned char> scratch;
    scratch.reserve(length * 3 / 4 + 3);
    const unsigned char* end = p + length;
    while (p < end) {
        unsigned char in[4] = {0, 0, 0, 0};
        int counted = 0;
        for (int place = 0; place < 4; ++place) {
            // Skip characters outside the alphabet; '=' or the end fills with 0.
            int value = -1;
            while (p < end && *p != '=' && (value = SymbolValue(*p)) < 0) ++p;
            if (p >= end || *p == '=') {
                // Each '=' uses up one place, so both in "TQ==" are consumed within their group.
                if (p < end) ++p;
                in[place] = 0;
                continue;
            }
            ++p;
            in[place] = static_cast<unsigned char>(value);
            ++counted;
        }
        // Two, three or four symbols carry one, two or three bytes; a lone symbol has only six
        // bits and is dropped.
        if (counted > 1) {
            unsigned char out[3];
            DecodeBlock(in, out);
            scratch.insert(scratch.end(), out, out + (counted - 1));
        }
    }
    if (scratch.empty()) return;
    size = unsigned(scratch.size());
    data = new char[size];
    std::memcpy(data, scratch.data(), size);
}
