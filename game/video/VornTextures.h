#pragma once
// The video player kit's texture code: the frame buffers the player decodes
// into (three full-size planes: Y, Cb, Cr) and one RGBA8 texture that holds
// their colour (BT.601, full range), drawn as one quad straight through the
// graphics processor. Memory comes from the player's hooks.
#include "platform/gx/GX.h"
#include "platform/vorn/Vorn.h"

class Shader;
class VertexDeclaration;

struct VornTextures {
    VORNFRAMEBUFFERS buffers{};  // filled by VornGetFrameBuffersInfo, planes by Create
    u8* texels = nullptr;        // RGBA8, tiled as the graphics processor reads it
    u32 texelBytes = 0;
    GXTexObj texture{};
    u32 converted = ~0u;         // buffers.Decoded when the texture was last written
};

// Allocates the planes (black) and the texture; false when the sizes are
// not a picture's or memory runs out (nothing is left allocated).
bool Create_Vorn_textures(VornTextures* textures);
void Free_Vorn_textures(VornTextures* textures);
// Draws the latest decoded frame as a quad at (x, y) of width x xScale by
// height x yScale, after converting it when the player has decoded a new
// one. Shader and declaration are not used (the quad sets the processor
// itself); alpha below 1 blends, premultiplied (non-zero) as such.
void Draw_Vorn_textures(VornTextures* textures, const Shader* shader, const VertexDeclaration* declaration,
                        u32 width, u32 height, float x, float y, float xScale, float yScale, float alpha,
                        int premultipliedAlpha);
// Blocks until the graphics processor is done with the textures: here at
// once, as it takes them when the draw is issued.
void Wait_for_Vorn_textures(VornTextures* textures);

// Writes the planes' colour into an RGBA8 texture of the same size (tiles
// of 4 x 4: 32 bytes of alpha-red pairs, then 32 of green-blue).
void ConvertVornPlanes(const VORNFRAMEBUFFERS& buffers, u8* texels);
// The same, writing each row's texels also into rows (width x height, as
// r | g << 8 | b << 16 | a << 24) when it is not null.
void ConvertVornPlanes(const VORNFRAMEBUFFERS& buffers, u8* texels, u32* rows);
