/*
 * Holds the archive's voice places in one heap block, filled in a fixed order: Reserve takes the
 * block, Add appends, Finish sorts and drops repeated keys, then Find searches by halves. Find
 * relies on the order Finish made, so an Add after Finish needs another Finish.
 */
#include "sound/CSound_VoiceIndex.h"

#include <algorithm>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"

namespace CSound {

VoiceIndex::~VoiceIndex() { Clear(); }

void VoiceIndex::Clear() {
    if (entries != nullptr) MemoryAllocation::Free(entries, true);
    entries = nullptr;
    capacity = count = 0;
}

// The old block is freed first, so on failure the former entries are gone too. A request for 0
// succeeds without a block, and each later Add is dropped.
bool VoiceIndex::Reserve(u64 wanted) {
    Clear();
    if (wanted == 0) return true;
    if (wanted > kMaxEntries) return false;
    const u64 bytes = wanted * kEntryBytes;
    if (!ScratchArena::DefaultHeapHasRoom(bytes)) return false;
    entries = static_cast<Entry*>(MemoryAllocation::TryAlloc((unsigned long)bytes, 16));
    if (entries == nullptr) return false;
    capacity = u32(wanted);
    return true;
}

void VoiceIndex::Add(u32 key, SNonDlcVoiceHelper place) {
    if (count < capacity) entries[count++] = Entry{key, place};
}

void VoiceIndex::Finish() {
    auto before = [](const Entry& a, const Entry& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.place.offset != b.place.offset) return a.place.offset < b.place.offset;
        return a.place.size < b.place.size;
    };
    std::sort(entries, entries + count, before);
    // The last entry of each run of one key stays.
    u32 kept = 0;
    // kept never passes i, so compacting in place overwrites no unread entry. Key 5 at offsets 10
    // and 40, then key 7, leaves 5 at 40 and 7.
    for (u32 i = 0; i < count; ++i) {
        if (i + 1 < count && entries[i + 1].key == entries[i].key) continue;
        entries[kept++] = entries[i];
    }
    count = kept;
}

const SNonDlcVoiceHelper* VoiceIndex::Find(u32 key) const {
    const Entry* begin = entries;
    const Entry* end = begin + count;
    const Entry* at = std::lower_bound(begin, end, key, [](const Entry& e, u32 k) { return e.key < k; });
    return at != end && at->key == key ? &at->place : nullptr;
}

}  // namespace CSound
