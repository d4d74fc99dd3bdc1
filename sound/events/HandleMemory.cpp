/*
 * Hands out blocks by moving s_Current up from the base while the entry table grows down from the
 * top of the same memory; allocation fails when the two would meet. Freeing only marks the block
 * and releases its entry, so the space comes back when Handle_Defrag slides the live blocks down
 * and lowers s_Current. Every access goes through Handle_Resolve, which compares the handle's
 * check with the entry's. Handle_Init must run before anything can be allocated.
 */
#include "sound/events/HandleMemory.h"

#include <cstdint>
#include <cstring>

u8* g_SonderEvValidHandlePtr = nullptr;
u32 g_SonderEvValidHandleCount = 0;

namespace {

u8* s_Heap = nullptr;
s32 s_HeapMax = 0;
u8* s_BasePointer = nullptr;
u8* s_Current = nullptr;
u32 s_SonderEvFreeBase = 0;   // index of the first free table entry, 0: none
u32 s_SonderEvLastMagic = 1;
bool s_ShouldDefrag = false;

constexpr s32 FreedHeader = 1;

s32 ReadWord(const u8* p) {
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void WriteWord(u8* p, s32 v) { std::memcpy(p, &v, 4); }

struct entry {
    s32 size;
    u32 check;
    s32 data;  // offset of the data from s_Heap, or the free-list link
};

u8* EntryAddress(u32 index) { return g_SonderEvValidHandlePtr - HANDLE_ENTRY_BYTES * index; }
entry ReadEntry(u32 index) {
    entry e;
    std::memcpy(&e, EntryAddress(index), sizeof e);
    return e;
}
void WriteEntry(u32 index, const entry& e) { std::memcpy(EntryAddress(index), &e, sizeof e); }

u8* TableBottom() { return g_SonderEvValidHandlePtr - HANDLE_ENTRY_BYTES * g_SonderEvValidHandleCount; }

}  // namespace

static_assert(sizeof(entry) == HANDLE_ENTRY_BYTES);

void Handle_Init(void* memory, s32 size) {
    s_Heap = static_cast<u8*>(memory);
    s_HeapMax = size;
    uintptr_t base = (reinterpret_cast<uintptr_t>(s_Heap) + 15) & ~uintptr_t(15);
    // The first block needs 4 header bytes below its data. An already aligned s_Heap gives a gap
    // of 0, so the base moves on to s_Heap + 16.
    if (base - reinterpret_cast<uintptr_t>(s_Heap) < 4) base += 16;
    s_BasePointer = reinterpret_cast<u8*>(base);
    s_Current = s_BasePointer;
    g_SonderEvValidHandlePtr = s_Heap + size;
    g_SonderEvValidHandleCount = 0;
    s_SonderEvFreeBase = 0;
    s_ShouldDefrag = false;
    if (s_Current + 4 <= g_SonderEvValidHandlePtr) WriteWord(s_Current - 4, 0);
}

void Handle_Shutdown() {
    s_Heap = s_BasePointer = s_Current = nullptr;
    s_HeapMax = 0;
    g_SonderEvValidHandlePtr = nullptr;
    g_SonderEvValidHandleCount = 0;
    s_SonderEvFreeBase = 0;
    s_ShouldDefrag = false;
}

Handle Handle_Allocate(s32 size) {
    if (s_Heap == nullptr || size < 0 || size > 0x7FFFFF00) return NullHandle;
    // The 4 extra bytes are the header of the block that follows, which keeps its data 16-aligned
    // too: size 12 takes 16 bytes, size 13 takes 32.
    const s64 need = (s64(size) + 4 + 15) & ~s64(15);
    const s64 room = TableBottom() - s_Current;
    // A reused entry already has its place in the table, so only a new one needs 12 more bytes.
    if (room < need + (s_SonderEvFreeBase ? 0 : s64(HANDLE_ENTRY_BYTES))) return NullHandle;
    u32 index;
    if (s_SonderEvFreeBase) {
        index = s_SonderEvFreeBase;
        const s32 link = ReadEntry(index).data;
        // Links are differences between indices: entry 5 freed while 2 heads the list stores 3,
        // and 5 - 3 leads back to 2. A link of 0 ends the list.
        s_SonderEvFreeBase = link ? u32(s64(index) - link) : 0;
    } else {
        index = ++g_SonderEvValidHandleCount;
    }
    u8* data = s_Current;
    s_Current += need;
    WriteWord(s_Current - 4, 0);
    const u32 check = s_SonderEvLastMagic;
    // The counter skips 0, because 0 is the check of a free entry.
    if (++s_SonderEvLastMagic == 0) s_SonderEvLastMagic = 1;
    WriteEntry(index, entry{s32(need), check, s32(data - s_Heap)});
    WriteWord(data - 4, -s32(index));
    return Handle{index, check};
}

void* Handle_Resolve(Handle h) {
    if (h.index == 0 || h.index > g_SonderEvValidHandleCount || h.check == 0) return nullptr;
    const entry e = ReadEntry(h.index);
    return e.check == h.check ? s_Heap + e.data : nullptr;
}

s32 Handle_Size(Handle h) {
    if (Handle_Resolve(h) == nullptr) return 0;
    return ReadEntry(h.index).size;
}

void Handle_Free(Handle h) {
    u8* data = static_cast<u8*>(Handle_Resolve(h));
    if (data == nullptr) return;
    entry e = ReadEntry(h.index);
    WriteWord(data - 4, FreedHeader);
    // The size goes into the block itself because its table entry may be reused before
    // Handle_Defrag walks past.
    WriteWord(data, e.size);
    if (h.index == g_SonderEvValidHandleCount) {
        e.check = 0;
        WriteEntry(h.index, e);
        --g_SonderEvValidHandleCount;
    } else {
        e.check = 0;
        e.data = s_SonderEvFreeBase ? s32(s64(h.index) - s64(s_SonderEvFreeBase)) : 0;
        WriteEntry(h.index, e);
        s_SonderEvFreeBase = h.index;
    }
    s_ShouldDefrag = true;
}

void Handle_Defrag() {
    if (!s_ShouldDefrag || s_Heap == nullptr) return;
    u8* next = s_BasePointer;
    for (u8* p = s_BasePointer; p < s_Current;) {
        const s32 header = ReadWord(p - 4);
        if (header == 0) break;
        if (header == FreedHeader) {
            p += ReadWord(p);
            continue;
        }
        const u32 index = u32(-header);
        entry e = ReadEntry(index);
        if (p != next) {
            // Moves the block's own header and data but not the next block's header, which the
            // walk still has to read. Source and target may overlap, hence memmove.
            std::memmove(next - 4, p - 4, size_t(e.size));
            e.data = s32(next - s_Heap);
            WriteEntry(index, e);
        }
        next += e.size;
        p += e.size;
    }
    WriteWord(next - 4, 0);
    s_Current = next;
    s_ShouldDefrag = false;
}
