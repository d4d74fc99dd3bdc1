#pragma once
// Base64 decoding (the standard alphabet). Characters outside the alphabet,
// such as line breaks and blanks, are skipped; '=' ends a group.
#include "base/core/String.h"

class Base64 {
public:
    // Releases the array at data (delete[]), then decodes text into a new
    // array of exactly size bytes; data stays null and size 0 when nothing
    // results.
    static void Decode(char*& data, unsigned int& size, const String& text);

    static void DecodeBlock(const unsigned char in[4], unsigned char out[3]);
};
