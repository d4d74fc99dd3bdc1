#pragma once
// The core's URL streams: a table per instance of the streams it opened and
// of the buffers the host handed it. A buffer is given back to the host once
// (SI_ReleaseURLStreamDataBuffer) when its target goes or the instance dies.
// Streams for loaded movies and images are opened by the script stage
// (SwfOpenClipStream); tests also open them through the SwfTest_ hooks below,
// as the core would.
#include <cstddef>
#include <cstdint>

#include "platform/swf/FI.h"

// Gives back every buffer the instance still holds and forgets its streams.
void SwfURLStreamsDestroy(PlatformPlayer* player);

// Opens a stream whose movie or image goes into the timeline with that
// serial: asks the host (SI_OpenURLStream) under a new stream id with the
// load's flags; 1 when the host took the request, else 0 and the stream is
// forgotten. Without memory for the stream, error 14 is reported and the host
// is not asked (0).
int SwfOpenClipStream(PlatformPlayer* player, const char* url, uint32_t clip, uint32_t flags);

extern "C" {

// What becomes of the data of a stream opened by a test: its target is there
// or gone.
enum SwfTestStreamTarget : int { SwfTestTargetGone = 0, SwfTestTargetPresent = 1 };

// Opens stream id for url as the core does: records it, then asks the host
// (SI_OpenURLStream) and returns the host's answer; -1 without an instance.
int SwfTest_OpenURLStream(PC_Object* handle, const char* url, uint16_t streamId, int target);
// The stream's target goes: the buffers written to it are given back.
void SwfTest_RemoveURLStreamTarget(PC_Object* handle, uint16_t streamId);
// Whether stream id is still open (neither written nor closed).
bool SwfTest_IsURLStreamOpen(PC_Object* handle, uint16_t streamId);
// The status FI_URLStreamClosed stored for the stream (-1: not closed).
long SwfTest_URLStreamCloseStatus(PC_Object* handle, uint16_t streamId);
// Buffers the instance holds.
std::size_t SwfTest_HeldURLBuffers(PC_Object* handle);
}
