#pragma once
// Bits of a game material's user-flags word. Material loading and batching
// read them; the shaders never do.
namespace MaterialUserFlags {
enum Bits : unsigned {
    ALPHA_TEST = 1u << 0,    // "Use Alpha Test"
    DOUBLE_SIDED = 1u << 1,  // "Double sided rendering"
};
}
