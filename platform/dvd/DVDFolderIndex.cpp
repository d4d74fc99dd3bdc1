/*
 * Answers which real name in a host folder matches a case-folded one, from sorted listings it
 * keeps between calls. Find stats the folder, drops a kept listing whose device, inode or
 * modification time no longer match, and has Read build a new one when none is left. It then
 * binary-searches the sorted offsets. Insertion in Find, Drop and Clear keep bytes_ equal to the
 * sum of the kept folders' Bytes().
 */
#include "platform/dvd/DVDFolderIndex.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

char FoldedChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares two NUL-ended names by their case-folded letters.
int CompareFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Unsigned, so that bytes above 127 sort after ASCII whether or not char is signed.
        const unsigned char x = static_cast<unsigned char>(FoldedChar(*a));
        const unsigned char y = static_cast<unsigned char>(FoldedChar(*b));
        if (x != y || x == 0) return int(x) - int(y);
    }
}

bool StatFolder(const fs::path& folder, struct stat& st) {
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SamePath(const HostVector<char>& kept, const std::string& path) {
    // The kept path includes its NUL, hence the extra byte: "/ab" is kept as 4.
    return kept.size() == path.size() + 1 && std::memcmp(kept.data(), path.c_str(), path.size() + 1) == 0;
}

}  // namespace

DVDFolderIndex::Answer DVDFolderIndex::Find(const fs::path& folder, const std::string& folded, std::string& name) {
    struct stat st {};
    if (!StatFolder(folder, st)) return Answer::Unknown;
    const std::string& path = folder.native();
    size_t at = folders_.size();
    for (size_t i = 0; i < folders_.size(); ++i) {
        if (SamePath(folders_[i].path, path)) {
            at = i;
            break;
        }
    }
    if (at < folders_.size()) {
        const Folder& f = folders_[at];
        if (f.dev != u64(st.st_dev) || f.ino != u64(st.st_ino) || f.mtimeSec != s64(st.st_mtim.tv_sec) ||
            f.mtimeNsec != s64(st.st_mtim.tv_nsec)) {
            Drop(at);
            // Equal to the size means "not kept", which sends a stale folder through the reading
            // branch below.
            at = folders_.size();
        }
    }
    if (at == folders_.size()) {
        // Only a folder that has settled is kept (see kSettleSeconds).
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // With a stamp of 100, a call at second 101 gets Unknown and one at 102 may keep the
        // folder; a stamp in the future also gives Unknown.
        if (s64(st.st_mtim.tv_sec) + kSettleSeconds > s64(now.tv_sec)) return Answer::Unknown;
        Folder f;
        if (!Read(folder, f)) return Answer::Unknown;
        // Changed while it was read: nothing can be trusted of what was read.
        struct stat after {};
        if (!StatFolder(folder, after) || after.st_ino != st.st_ino || after.st_dev != st.st_dev ||
            after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
            return Answer::Unknown;
        }
        f.path.assign(path.c_str(), path.c_str() + path.size() + 1);
        f.dev = u64(st.st_dev);
        f.ino = u64(st.st_ino);
        f.mtimeSec = s64(st.st_mtim.tv_sec);
        f.mtimeNsec = s64(st.st_mtim.tv_nsec);
        // Bytes() counts capacities, so it is taken once the path is set and Read has trimmed the
        // rest.
        const size_t need = f.Bytes();
        // Checked before making room, or an oversized folder would evict every other one and still
        // not fit.
        if (need > kMaxBytes) return Answer::Unknown;
        // Room: the least recently used folders go first.
        while (!folders_.empty() && (folders_.size() >= kMaxFolders || bytes_ + need > kMaxBytes)) {
            size_t oldest = 0;
            for (size_t i = 1; i < folders_.size(); ++i) {
                if (folders_[i].lastUse < folders_[oldest].lastUse) oldest = i;
            }
            Drop(oldest);
        }
        if (folders_.capacity() < kMaxFolders) folders_.reserve(kMaxFolders);
        bytes_ += need;
        folders_.push_back(std::move(f));
        at = folders_.size() - 1;
    }
    Folder& f = folders_[at];
    f.lastUse = ++uses_;
    const char* names = f.names.data();
    const char* want = folded.c_str();
    auto it = std::lower_bound(f.order.begin(), f.order.end(), want,
                               [names](u32 off, const char* w) { return CompareFolded(names + off, w) < 0; });
    // lower_bound lands on the first of equal names, so with "A" read before "a", "A" is returned.
    if (it == f.order.end() || CompareFolded(names + *it, want) != 0) return Answer::Missing;
    name.assign(names + *it);
    return Answer::Found;
}

void DVDFolderIndex::Clear() {
    // Assigning a new vector also gives up the reserved storage, which clear() would keep.
    folders_ = HostVector<Folder>();
    bytes_ = 0;
}

bool DVDFolderIndex::Read(const fs::path& folder, Folder& out) const {
    std::error_code ec;
    fs::directory_iterator d(folder, ec);
    for (fs::directory_iterator end; !ec && d != end; d.increment(ec)) {
        const std::string name = d->path().filename().string();
        // Too big to keep: stop before holding more than the bound.
        if (out.names.size() + name.size() + 1 + (out.order.size() + 1) * sizeof(u32) > kMaxBytes) return false;
        // The offset is taken before the name is appended: "ab" then "c" gives 0 and 3.
        out.order.push_back(u32(out.names.size()));
        out.names.insert(out.names.end(), name.c_str(), name.c_str() + name.size() + 1);
    }
    // A partial listing would make Find report existing names as Missing.
    if (ec) return false;
    // Ties (names that differ only by case) keep directory order: offsets grow with it.
    const char* names = out.names.data();
    std::sort(out.order.begin(), out.order.end(), [names](u32 a, u32 b) {
        const int c = CompareFolded(names + a, names + b);
        return c != 0 ? c < 0 : a < b;
    });
    out.names.shrink_to_fit();
    out.order.shrink_to_fit();
    return true;
}

void DVDFolderIndex::Drop(size_t i) {
    // Must precede the erase, after which index i no longer refers to this folder.
    bytes_ -= folders_[i].Bytes();
    folders_.erase(folders_.begin() + std::ptrdiff_t(i));
}
