#pragma once
// Movable handle memory: every record of the sound-event system lives in the
// one block given at start-up. Blocks are reached through handles (a table
// index and a check value) and slid down once per frame after frees, so the
// block never fragments and a stale handle never reaches reused memory.
//
// Layout: blocks grow up from a 16-aligned base, each a 4-byte header word
// before 16-aligned data, (size + 4) rounded up to 16 bytes in all; header 0
// ends the blocks, 1 marks a freed block (its first data word holds its
// size), any other value is the owner's negated table index. The handle
// table grows down from the end, 12 bytes an entry: occupied size, check
// (0 when free), and the data's offset from the block start (for a free
// entry: the link to the next free one).
#include "platform/os/OSTypes.h"

struct Handle {
    u32 index;  // 0: none
    u32 check;
    bool operator==(const Handle&) const = default;
};

constexpr Handle NullHandle{0, 0};
constexpr u32 HANDLE_ENTRY_BYTES = 12;

void Handle_Init(void* memory, s32 size);
void Handle_Shutdown();
// A block of at least size bytes; NullHandle when it does not fit.
Handle Handle_Allocate(s32 size);
// Frees the block; null, stale and out-of-range handles are ignored.
void Handle_Free(Handle h);
// Slides live blocks down over freed ones when something was freed since
// the last call; handles stay valid, data pointers of moved blocks change.
void Handle_Defrag();
// The block's data, or null for a null, stale or out-of-range handle.
void* Handle_Resolve(Handle h);
template <typename T>
T* Handle_Get(Handle h) {
    return static_cast<T*>(Handle_Resolve(h));
}
// Bytes the block occupies (header included); 0 for an invalid handle.
s32 Handle_Size(Handle h);

// The table as other parts see it: the top of the table (end of the block)
// and the number of entries.
extern u8* g_SonderEvValidHandlePtr;
extern u32 g_SonderEvValidHandleCount;
