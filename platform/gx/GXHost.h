#pragma once
// Host-side additions to the graphics stand-in, for tests, tools and the
// front end: call recording, read-back and the "unsupported" report.
#include "platform/gx/GXEnum.h"

#include <string>
#include <vector>

// Recording: while on, every library call is appended as one line of text,
// "GXSetZMode(1, 3, 1)" (arguments as decimal numbers, floats as %g, pointers as
// "ptr"), in call order. Vertex writes between GXBegin and its last vertex are
// not recorded one by one.
void GXHostStartRecording();
void GXHostStopRecording();
std::vector<std::string> GXHostTakeRecording();

// Reports of things the stand-in cannot do. Each distinct report is printed
// once on stderr; the flags stay set until cleared.
enum GXHostError : u32 {
    GX_HOST_ERR_NONE = 0,
    GX_HOST_ERR_UNSUPPORTED = 1u << 0,  // a feature that is not drawn (lighting, indirect, ...)
    GX_HOST_ERR_DISPLAY_LIST = 1u << 1, // a display list with a command this stand-in rejects
    GX_HOST_ERR_VERTEX_STREAM = 1u << 2,// GXBegin/vertex writes out of step
    GX_HOST_ERR_BAD_ARGUMENT = 1u << 3, // an argument outside the library's range
    GX_HOST_ERR_STALLED = 1u << 4,      // GXDrawDone while the processor waits at a break point
};
u32 GXHostGetError();
const char* GXHostGetErrorText();  // the last report
void GXHostClearError();

// Read-back of the embedded frame buffer (finishes queued drawing first).
GXColor GXHostReadEfbColor(u32 x, u32 y);  // alpha 255 in formats without alpha
u32 GXHostReadEfbDepth(u32 x, u32 y);      // 24-bit depth
u32 GXHostEfbWidth();                      // 640
u32 GXHostEfbHeight();                     // 528

// Decodes one texel of tiled texture data (big-endian, any texture format this
// stand-in samples) to RGBA; intensity formats give r = g = b = I.
GXColor GXHostDecodeTexel(const void* data, u16 width, u16 height, GXTexFmt format, u32 x, u32 y);

// Writes a texture of one level (width x height at data) together with its
// decoded texels, so that the texture cache need not decode the memory again:
// fill(context, texels) writes the texture's bytes at data and the same
// texture as width x height texels r | g << 8 | b << 16 | a << 24, rows top to
// bottom. The cache still checks the bytes on the texture's next use, as after
// any write. False, without calling fill, for a format that is not sampled.
bool GXHostWriteTexture(const void* data, u16 width, u16 height, GXTexFmt format,
                        void (*fill)(void* context, u32* texels), void* context);

// Resets every state of the library to its start-up value (tests).
void GXHostReset();

// Worker threads used for drawing (0 = decide from the host; 1 = draw on the
// calling thread only). Results do not depend on it.
void GXHostSetWorkerCount(u32 count);
