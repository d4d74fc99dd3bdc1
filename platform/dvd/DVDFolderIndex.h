#pragma once
// The disc stand-in's memory of host folders' names, so that a name asked for
// in another letter case (or not there at all) is answered without reading
// the whole folder again: each folder read is kept as its names sorted by
// their case-folded form, checked against the folder's identity and
// modification time (one stat) on every use and read again once it changed.
//
// Invariants: a kept listing is only trusted when the folder had not changed
// for a while before it was read and did not change while it was read, so a
// file written into the folder afterwards always changes the time it was
// checked against. What is kept is host memory (the console's drive holds
// its table itself), at most kMaxFolders folders and kMaxBytes of names and
// order together; the least recently used folder makes room. A folder that
// cannot be kept is answered as unknown and the caller reads it itself.
//
// Not thread-safe: the drive calls it under its table lock.
#include <filesystem>
#include <string>

#include "platform/os/HostAllocator.h"
#include "platform/os/OSTypes.h"

class DVDFolderIndex {
public:
    enum class Answer { Found, Missing, Unknown };

    static constexpr size_t kMaxFolders = 64;
    static constexpr size_t kMaxBytes = size_t(8) << 20;
    // A folder changed less than this many seconds ago is not kept: file
    // systems with coarse times could change it again within the same stamp.
    static constexpr long kSettleSeconds = 2;

    // The real name in `folder` whose case-folded form is `folded` (the first
    // in the host's directory order when several are), into `name`.
    Answer Find(const std::filesystem::path& folder, const std::string& folded, std::string& name);

    // Forgets every folder (a new disc root).
    void Clear();

    // Bytes of host memory the kept folders take (names, order, paths).
    size_t KeptBytes() const { return bytes_; }
    size_t KeptFolders() const { return folders_.size(); }

private:
    struct Folder {
        HostVector<char> path;   // the host path it was read at
        u64 dev = 0;
        u64 ino = 0;
        s64 mtimeSec = 0;
        s64 mtimeNsec = 0;
        HostVector<char> names;  // each name NUL-ended, in directory order
        HostVector<u32> order;   // offsets into names, by folded name, then directory order
        u64 lastUse = 0;
        size_t Bytes() const { return path.capacity() + names.capacity() + order.capacity() * sizeof(u32); }
    };

    bool Read(const std::filesystem::path& folder, Folder& out) const;
    void Drop(size_t i);

    HostVector<Folder> folders_;
    size_t bytes_ = 0;
    u64 uses_ = 0;
};
