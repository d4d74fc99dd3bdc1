#pragma once
// Writes engine texture files (.q5): the header, the level sizes and the
// levels in the graphics processor's layout, so that the texture manager
// loads them with a plain copy.
#include <vector>

#include "engine/textures/TextureImpl.h"
#include "platform/os/OSTypes.h"

class Image;

class TextureQ5Writer {
public:
    // Flags word: the levels are read as one contiguous block.
    static constexpr u32 kFlagBlock = 0x100;
    // The reader's (and the graphics processor's) largest side.
    static constexpr u32 kMaxSide = 1024;
    // Bytes 0-19 and 40-63, which the reader skips.
    static constexpr char kSignature[] = "fitness q5 texture  ";
    static constexpr char kWriterTag[] = "halcyrum q5 writer 1";

    // The file's bytes. With mips, levels are box-filtered halvings as the
    // texture manager's image path makes them, and only when both sides are
    // powers of two (as there); otherwise one level. Empty when the format
    // cannot be encoded or a side is 0 or over kMaxSide.
    static std::vector<u8> Write(const Image& image, TextureFormat format, bool mips, u32 flags);
};
