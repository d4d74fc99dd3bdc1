#pragma once
// The voice files of the archive by the key of their name: one block of
// entries sorted by key, taken once through TryAlloc and searched by halves.
// The archive decides how many entries there are; the block is bounded by
// kMaxEntries and taken only while the default heap keeps its reserve beside
// it, so that an archive the heap cannot spare has no voices and the game
// plays on.
#include <cstddef>

#include "platform/os/OSTypes.h"

namespace CSound {

// Where one voice file lies inside the archive.
struct SNonDlcVoiceHelper {
    u32 offset = 0;
    u32 size = 0;
};

class VoiceIndex {
public:
    // 3 MB of entries: an eighth of the console's default heap, for the
    // whole session.
    static constexpr u32 kMaxEntries = 1u << 18;
    static constexpr u32 kEntryBytes = 12;

    VoiceIndex() = default;
    ~VoiceIndex();
    VoiceIndex(const VoiceIndex&) = delete;
    VoiceIndex& operator=(const VoiceIndex&) = delete;

    // Empties the index and takes room for capacity entries; false (and
    // empty) beyond kMaxEntries or when the default heap could not keep its
    // reserve beside them.
    bool Reserve(u64 capacity);
    // Within the capacity taken; entries beyond it are dropped.
    void Add(u32 key, SNonDlcVoiceHelper place);
    // Sorts the entries once; of one key, the entry of the greatest place
    // (offset, then size) stays: for files added in archive order, the last.
    void Finish();
    void Clear();

    // The place of the key's file; null when there is none. After Finish.
    const SNonDlcVoiceHelper* Find(u32 key) const;
    size_t Size() const { return count; }
    bool Empty() const { return count == 0; }

private:
    struct Entry {
        u32 key;
        SNonDlcVoiceHelper place;
    };
    static_assert(sizeof(Entry) == kEntryBytes);

    Entry* entries = nullptr;  // a TryAlloc block of capacity entries
    u32 capacity = 0;
    u32 count = 0;
};

}  // namespace CSound
