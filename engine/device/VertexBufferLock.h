#pragma once
// Lock modes: 0 read only; any other value: the caller writes.
#include "platform/os/OSTypes.h"

enum VertexBufferLock : u32 { VERTEX_BUFFER_LOCK_READ = 0, VERTEX_BUFFER_LOCK_WRITE = 1 };
enum IndexBufferLock : u32 { INDEX_BUFFER_LOCK_READ = 0, INDEX_BUFFER_LOCK_WRITE = 1 };
// How often a buffer is rewritten; no effect on this platform.
enum VertexBufferUsage : u32 { VERTEX_BUFFER_USAGE_STATIC = 0, VERTEX_BUFFER_USAGE_DYNAMIC = 1 };
