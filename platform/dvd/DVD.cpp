#include "platform/dvd/DVD.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dvd/DVDFolderIndex.h"
#include "platform/host/HostOptions.h"
#include "platform/os/HostAllocator.h"
#include "platform/os/OSHost.h"

namespace fs = std::filesystem;

namespace {

// The drive's table is the stand-in's own bookkeeping (the console's drive
// holds its table itself): every name it keeps, and every listing it hands
// out, lives in host memory, so the game's heaps carry only what the game
// allocates, however many names a disc holds. (What a call works with for
// its own length may come from anywhere; it is given back before it returns.)
struct Entry {
    HostString host;      // where it lies on the host: its real path, no links in it
    HostString discPath;  // "/dir/name" with the host's letter case; "/" for the root
    bool isDir;
};

struct HostStringHash {
    size_t operator()(const HostString& s) const noexcept { return std::hash<std::string_view>()(std::string_view(s)); }
};

// Entry numbers by case-folded disc path.
using EntryIndex = std::unordered_map<HostString, s32, HostStringHash, std::equal_to<HostString>,
                                      HostAllocator<std::pair<const HostString, s32>>>;

HostString HostText(const fs::path& p) { return HostString(p.native().data(), p.native().size()); }

bool SameText(const fs::path& p, const HostString& s) { return std::string_view(p.native()) == std::string_view(s); }

// An open disc file: a plain descriptor read with pread, so an open file holds
// no stdio buffer and a read no seek state (opening a song's stream after
// another leaves nothing behind on the host's allocator).
struct HostFile {
    int fd;
};

struct Listing {
    HostVector<HostString> names;
    HostVector<s32> entries;
    HostVector<u8> dirs;
};

enum class Kind { Read, Check };

struct Command {
    s32 priority;
    u64 sequence;
    Kind kind;
    DVDCommandBlock* block;
    DVDFileInfo* fileInfo;  // reads only
    bool operator<(const Command& o) const {
        return priority != o.priority ? priority < o.priority : sequence < o.sequence;
    }
};

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return s;
}

// A disc path's key in the table: its letters A-Z as a-z.
HostString Folded(std::string_view s) {
    HostString key(s.data(), s.size());
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return key;
}

class Drive {
public:
    ~Drive() {
        // A forked child (death tests) has no worker thread of its own: the
        // parent's handle is left alone, never joined.
        if (worker_ == nullptr || workerPid_ != getpid()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            wake_.NotifyAll();
        }
        worker_->join();
        delete worker_;
    }

    // --- disc layout -------------------------------------------------------

    void SetRoot(const std::string& hostDir) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        std::error_code ec;
        fs::path p = hostDir.empty() ? fs::current_path(ec) : fs::path(hostDir);
        fs::path abs = fs::absolute(p, ec);
        root_ = HostText(ec ? p : abs.lexically_normal());
        ResetTableLocked();
    }

    // The real path of host when it lies inside the disc folder once every
    // link is followed; false (out untouched) otherwise or when it is gone.
    bool RealInside(const fs::path& host, fs::path& out) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        return RealInsideLocked(host, out);
    }

    std::string Root() {
        std::lock_guard<std::mutex> lock(tableMutex_);
        EnsureRootLocked();
        return std::string(root_.data(), root_.size());
    }

    s32 Resolve(const char* path) {
        if (path == nullptr) return -1;
        std::lock_guard<std::mutex> lock(tableMutex_);
        return ResolveLocked(path);
    }

    bool IsDir(s32 n) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        return n >= 0 && size_t(n) < entries_.size() && entries_[size_t(n)].isDir;
    }

    bool HostPath(s32 n, fs::path& out, bool& isDir) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        if (n < 0 || size_t(n) >= entries_.size()) return false;
        out = fs::path(std::string_view(entries_[size_t(n)].host));
        isDir = entries_[size_t(n)].isDir;
        return true;
    }

    // A listing of folder n in host memory (HostDelete gives it back), its
    // names in byte order; null when n is no folder.
    Listing* List(s32 n) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        if (n < 0 || size_t(n) >= entries_.size() || !entries_[size_t(n)].isDir) return nullptr;
        const fs::path folder{std::string_view(entries_[size_t(n)].host)};
        const HostString discPath = entries_[size_t(n)].discPath;
        HostVector<HostString> found;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            found.push_back(HostText(it->path().filename()));
        }
        std::sort(found.begin(), found.end());
        const std::vector<fs::path> above = FolderChainLocked(folder, discPath);
        Listing* listing = MakeHostUnique<Listing>().release();
        for (const HostString& name : found) {
            const fs::path path = folder / std::string_view(name);
            std::error_code sec;
            const fs::file_status st = fs::status(path, sec);
            const bool isDir = !sec && fs::is_directory(st);
            if (sec || (!isDir && !fs::is_regular_file(st))) continue;
            fs::path real;
            if (!RealInsideLocked(path, real)) continue;  // a link out of the disc
            // A folder link back to this folder or one above it is a loop:
            // every recursive walk over it would go on for ever.
            if (isDir && std::find(above.begin(), above.end(), real) != above.end()) continue;
            HostString disc = discPath;
            if (disc != "/") disc += '/';
            disc += name;
            listing->entries.push_back(Register(real, disc, isDir));
            listing->names.push_back(name);
            listing->dirs.push_back(isDir ? 1 : 0);
        }
        return listing;
    }

    std::string CurrentDir() {
        std::lock_guard<std::mutex> lock(tableMutex_);
        EnsureRootLocked();
        return std::string(cwd_.data(), cwd_.size());
    }

    bool ChangeDir(const char* path) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        s32 n = path ? ResolveLocked(path) : -1;
        if (n < 0 || !entries_[size_t(n)].isDir) return false;
        cwd_ = entries_[size_t(n)].discPath;
        return true;
    }

    // --- commands ----------------------------------------------------------

    bool Queue(const Command& c) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (worker_ == nullptr || workerPid_ != getpid()) {
                // A thread of ours: idle only while it waits for a command.
                OSHostMember* member = OSHostRegisterThread("DVD");
                worker_ = new std::thread([this, member] {
                    OSHostAttachThread(member);
                    Run();
                    OSHostLeaveThread();
                });
                workerPid_ = getpid();
            }
            Command q = c;
            q.sequence = ++sequence_;
            q.block->sequence = q.sequence;
            q.block->transferredSize.store(0);
            q.block->state.store(DVD_STATE_BUSY);
            queue_.insert(q);
            wake_.NotifyAll();
        }
        return true;
    }

    // Removes queued reads of the file and waits for one in progress.
    void Cancel(DVDFileInfo* fi) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->fileInfo == fi) {
                it->block->state.store(DVD_STATE_CANCELED);
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        idle_.wait(lock, [&] { return current_ != fi; });
    }

    s32 BlockStatus(const DVDCommandBlock* block) {
        s32 s = block->state.load(std::memory_order_acquire);
        if (s == DVD_STATE_BUSY || s == DVD_STATE_WAITING) {
            s32 e = error_.load();
            if (e != DVD_STATE_END) return e;
        }
        return s;
    }

    s32 DriveStatus() {
        s32 e = error_.load();
        if (e != DVD_STATE_END) return e;
        std::lock_guard<std::mutex> lock(mutex_);
        if (spinning_) return DVD_STATE_BUSY;
        return (queue_.empty() && current_ == nullptr) ? DVD_STATE_END : DVD_STATE_BUSY;
    }

    void Inject(s32 state) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_.store(state);
        wake_.NotifyAll();
        idle_.notify_all();
    }

    void SpinUp(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        spinning_ = on;
        wake_.NotifyAll();
        idle_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] {
            if (current_ != nullptr) return false;
            if (queue_.empty()) return true;
            return (error_.load() != DVD_STATE_END || spinning_) && !HasCheckLocked();
        });
    }

private:
    fs::path RootPath() const { return fs::path(std::string_view(root_)); }

    void EnsureRootLocked() {
        if (!root_.empty()) return;
        std::error_code ec;
        root_ = HostText(fs::current_path(ec));
        ResetTableLocked();
    }

    void ResetTableLocked() {
        // Links inside the folder are followed, so containment is decided on
        // real paths: the root's own real path is the fence.
        std::error_code ec;
        const fs::path root = RootPath();
        fs::path real = fs::canonical(root, ec);
        if (ec) real = fs::weakly_canonical(root, ec);
        rootReal_ = HostText(ec ? root : real);
        // Fresh tables: what the old ones held goes back.
        entries_ = HostVector<Entry>();
        index_ = EntryIndex();
        folders_.Clear();
        entries_.push_back(Entry{rootReal_, HostString(1, '/'), true});
        index_[HostString(1, '/')] = 0;
        // (assigning the literal trips a false -Wrestrict in GCC 12 at -O3)
        cwd_.assign(1, '/');
    }

    bool RealInsideLocked(const fs::path& host, fs::path& out) const {
        std::error_code ec;
        fs::path real = fs::canonical(host, ec);
        if (ec) return false;
        const fs::path fence{std::string_view(rootReal_)};
        auto r = fence.begin();
        auto p = real.begin();
        for (; r != fence.end(); ++r, ++p) {
            if (r->empty() && std::next(r) == fence.end()) break;  // a trailing separator
            if (p == real.end() || *p != *r) return false;
        }
        out = real;
        return true;
    }

    // Real host paths of a listed folder and of every folder above it on the
    // disc, up to the root.
    std::vector<fs::path> FolderChainLocked(const fs::path& folder, const HostString& discPath) const {
        std::vector<fs::path> chain{folder};
        std::string disc(discPath.data(), discPath.size());
        while (disc.size() > 1) {
            disc.erase(disc.rfind('/'));
            std::error_code ec;
            fs::path real = fs::canonical(RootPath() / fs::path(disc).relative_path(), ec);
            if (!ec) chain.push_back(real);
        }
        std::error_code ec;
        fs::path real = fs::canonical(RootPath(), ec);
        chain.push_back(ec ? fs::path(std::string_view(rootReal_)) : real);
        return chain;
    }

    s32 Register(const fs::path& host, std::string_view disc, bool isDir) {
        HostString key = Folded(disc);
        auto it = index_.find(key);
        if (it != index_.end()) {
            Entry& e = entries_[size_t(it->second)];
            e.host = HostText(host);
            e.discPath.assign(disc.data(), disc.size());
            e.isDir = isDir;
            return it->second;
        }
        s32 n = s32(entries_.size());
        entries_.push_back(Entry{HostText(host), HostString(disc.data(), disc.size()), isDir});
        index_.emplace(std::move(key), n);
        return n;
    }

    // Splits a disc path into components relative to the root; '.' and '..'
    // are applied here, so the root is never left.
    std::vector<std::string> Components(const char* path) const {
        std::vector<std::string> parts;
        std::string p(path);
        std::replace(p.begin(), p.end(), '\\', '/');
        if (p.empty() || p[0] != '/') {
            size_t s = 1;
            while (s < cwd_.size()) {
                size_t e = cwd_.find('/', s);
                if (e == std::string::npos) e = cwd_.size();
                parts.emplace_back(cwd_.data() + s, e - s);
                s = e + 1;
            }
        }
        size_t s = 0;
        while (s <= p.size()) {
            size_t e = p.find('/', s);
            if (e == std::string::npos) e = p.size();
            std::string c = p.substr(s, e - s);
            if (c == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!c.empty() && c != ".") {
                parts.push_back(c);
            }
            s = e + 1;
        }
        return parts;
    }

    s32 ResolveLocked(const char* path) {
        EnsureRootLocked();
        std::vector<std::string> parts = Components(path);
        std::string disc;
        for (const auto& c : parts) disc += "/" + c;
        if (disc.empty()) return 0;
        auto it = index_.find(Folded(disc));
        if (it != index_.end()) {
            const Entry& e = entries_[size_t(it->second)];
            const fs::path kept{std::string_view(e.host)};
            std::error_code ec;
            fs::file_status st = fs::status(kept, ec);
            fs::path real;
            if (!ec && fs::exists(st) && fs::is_directory(st) == e.isDir && RealInsideLocked(kept, real) &&
                SameText(real, e.host)) {
                return it->second;
            }
        }
        // Walk from the root, matching each component without regard to case.
        fs::path host = RootPath();
        std::string walked;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string& want = parts[i];
            std::error_code ec;
            fs::path exact = host / want;
            std::string found;
            if (fs::exists(exact, ec) && !ec) {
                found = want;
            } else {
                // Another case or a miss: the folder's kept listing answers
                // (read once), else the folder is read here.
                std::string lw = Lower(want);
                if (folders_.Find(host, lw, found) == DVDFolderIndex::Answer::Unknown) {
                    found.clear();
                    for (fs::directory_iterator d(host, ec), end; !ec && d != end; d.increment(ec)) {
                        std::string name = d->path().filename().string();
                        if (Lower(name) == lw) {
                            found = name;
                            break;
                        }
                    }
                }
            }
            if (found.empty()) return -1;
            host /= found;
            walked += "/" + found;
            std::error_code sec;
            fs::file_status st = fs::status(host, sec);
            if (sec) return -1;
            bool last = i + 1 == parts.size();
            if (!last && !fs::is_directory(st)) return -1;
            if (last) {
                if (!fs::is_directory(st) && !fs::is_regular_file(st)) return -1;
                // Whatever links the walk followed, the place it reached
                // must lie inside the disc folder.
                fs::path real;
                if (!RealInsideLocked(host, real)) return -1;
                return Register(real, walked, fs::is_directory(st));
            }
        }
        return -1;
    }

    bool HasCheckLocked() const {
        for (const auto& c : queue_) {
            if (c.kind == Kind::Check) return true;
        }
        return false;
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto runnable = queue_.end();
            wake_.Wait(lock, [&] {
                if (stop_) return true;
                runnable = queue_.end();
                bool held = error_.load() != DVD_STATE_END || spinning_;
                for (auto it = queue_.begin(); it != queue_.end(); ++it) {
                    // While the disc is in trouble or spinning up only checks go through.
                    if (!held || it->kind == Kind::Check) {
                        runnable = it;
                        return true;
                    }
                }
                return false;
            });
            if (stop_) return;
            Command c = *runnable;
            queue_.erase(runnable);
            current_ = c.fileInfo;
            lock.unlock();
            if (c.kind == Kind::Read) {
                ExecuteRead(c);
            } else {
                s32 present = error_.load() == DVD_STATE_END ? 1 : 0;
                // Once the state says done the caller may reuse the block.
                const DVDCBCallback done = c.block->callback;
                c.block->state.store(DVD_STATE_END, std::memory_order_release);
                if (done) done(present, c.block);
            }
            lock.lock();
            current_ = nullptr;
            idle_.notify_all();
        }
    }

    static void ExecuteRead(const Command& c) {
        DVDCommandBlock* b = c.block;
        DVDFileInfo* fi = c.fileInfo;
        auto* hf = static_cast<HostFile*>(fi->hostFile);
        u32 got = 0;
        if (hf != nullptr && hf->fd >= 0 && b->offset < fi->length) {
            const u32 want = std::min<u32>(b->length, fi->length - b->offset);
            u8* out = static_cast<u8*>(b->addr);
            while (got < want) {
                const ssize_t n = ::pread(hf->fd, out + got, want - got, off_t(b->offset) + off_t(got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // an error or the file's end: what came so far
                got += u32(n);
            }
        }
        // The drive transfers whole blocks; what lies past the file is zero.
        if (got < b->length) std::memset(static_cast<u8*>(b->addr) + got, 0, b->length - got);
        // Once the state says done the caller may queue the next read, which
        // rewrites the callback: take it first.
        const DVDCallback done = fi->callback;
        b->transferredSize.store(got, std::memory_order_relaxed);
        b->state.store(DVD_STATE_END, std::memory_order_release);
        if (done) done(s32(got), fi);
    }

    std::mutex tableMutex_;
    HostString root_;      // the disc folder as set; empty until set
    HostString rootReal_;  // its real path: the fence of every path found
    HostString cwd_ = HostString(1, '/');
    HostVector<Entry> entries_;
    EntryIndex index_;
    DVDFolderIndex folders_;  // case-folded names of folders read, host memory

    std::mutex mutex_;
    OSHostCondition wake_;
    std::condition_variable idle_;
    std::multiset<Command> queue_;
    DVDFileInfo* current_ = nullptr;
    bool stop_ = false;
    bool spinning_ = false;  // guarded by mutex_
    u64 sequence_ = 0;
    std::atomic<s32> error_{DVD_STATE_END};
    std::thread* worker_ = nullptr;
    pid_t workerPid_ = 0;
};

Drive& TheDrive() {
    static Drive drive;
    return drive;
}

thread_local std::string rootCopy;

}  // namespace

void DVDInit() {
    // Empty when no command line was parsed (tools, tests): the root stays as set.
    const std::string& dir = HostGetOptions().dataDir;
    if (!dir.empty()) TheDrive().SetRoot(dir);
}

void DVDSetRoot(const char* hostDir) { TheDrive().SetRoot(hostDir ? hostDir : ""); }

const char* DVDGetRoot() {
    rootCopy = TheDrive().Root();
    return rootCopy.c_str();
}

BOOL DVDFastOpen(s32 entryNum, DVDFileInfo* fileInfo) {
    if (fileInfo == nullptr) return 0;
    fs::path host;
    bool isDir = false;
    if (!TheDrive().HostPath(entryNum, host, isDir) || isDir) return 0;
    // Checked again at the moment of opening: a file replaced by a link out
    // of the disc since it was found is not opened.
    fs::path real;
    if (!TheDrive().RealInside(host, real) || real != host) return 0;
    // The real path has no links; one put in its place meanwhile is refused.
    int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || u64(st.st_size) > 0xFFFFFFFFull) {
        ::close(fd);
        return 0;
    }
    const u64 size = u64(st.st_size);
    fileInfo->cb.state.store(DVD_STATE_END);
    fileInfo->cb.transferredSize.store(0);
    fileInfo->cb.callback = nullptr;
    fileInfo->entryNum = entryNum;
    fileInfo->length = u32(size);
    fileInfo->callback = nullptr;
    fileInfo->hostFile = new HostFile{fd};
    return 1;
}

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo) {
    s32 n = TheDrive().Resolve(fileName);
    if (n < 0) return 0;
    return DVDFastOpen(n, fileInfo);
}

BOOL DVDClose(DVDFileInfo* fileInfo) {
    if (fileInfo == nullptr || fileInfo->hostFile == nullptr) return 0;
    TheDrive().Cancel(fileInfo);
    auto* hf = static_cast<HostFile*>(fileInfo->hostFile);
    ::close(hf->fd);
    delete hf;
    fileInfo->hostFile = nullptr;
    return 1;
}

BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset,
                      DVDCallback callback, s32 prio) {
    if (fileInfo == nullptr || fileInfo->hostFile == nullptr || addr == nullptr) return 0;
    if (length < 0 || offset < 0) return 0;
    if ((reinterpret_cast<uintptr_t>(addr) & 31) != 0 || (length & 31) != 0 || (offset & 3) != 0) {
        return 0;
    }
    s32 state = fileInfo->cb.state.load();
    if (state == DVD_STATE_BUSY || state == DVD_STATE_WAITING) return 0;
    fileInfo->cb.addr = addr;
    fileInfo->cb.length = u32(length);
    fileInfo->cb.offset = u32(offset);
    fileInfo->cb.priority = prio;
    fileInfo->callback = callback;
    return TheDrive().Queue(Command{prio, 0, Kind::Read, &fileInfo->cb, fileInfo}) ? 1 : 0;
}

s32 DVDReadPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, s32 prio) {
    if (!DVDReadAsyncPrio(fileInfo, addr, length, offset, nullptr, prio)) return DVD_STATE_FATAL_ERROR;
    for (;;) {
        s32 s = DVDGetCommandBlockStatus(&fileInfo->cb);
        if (s == DVD_STATE_END) return s32(fileInfo->cb.transferredSize.load());
        if (s == DVD_STATE_CANCELED) return -3;
        std::this_thread::yield();
    }
}

s32 DVDGetCommandBlockStatus(const DVDCommandBlock* block) {
    if (block == nullptr) return DVD_STATE_FATAL_ERROR;
    // The main thread of a virtual-time run looks once the drive has done
    // what it can: a read it queued has landed (or is held), whatever the
    // host's timing, so the frame that sees it done is always the same.
    OSHostSettle();
    return TheDrive().BlockStatus(block);
}

s32 DVDGetFileInfoStatus(const DVDFileInfo* fileInfo) {
    return fileInfo ? DVDGetCommandBlockStatus(&fileInfo->cb) : DVD_STATE_FATAL_ERROR;
}

s32 DVDGetDriveStatus() {
    OSHostSettle();  // as the command block's status
    return TheDrive().DriveStatus();
}

BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback) {
    if (block == nullptr) return 0;
    block->callback = callback;
    block->priority = 0;
    return TheDrive().Queue(Command{0, 0, Kind::Check, block, nullptr}) ? 1 : 0;
}

s32 DVDConvertPathToEntrynum(const char* path) { return TheDrive().Resolve(path); }

BOOL DVDEntrynumIsDir(s32 entryNum) { return TheDrive().IsDir(entryNum) ? 1 : 0; }

BOOL DVDOpenDir(const char* dirName, DVDDir* dir) {
    if (dir == nullptr) return 0;
    s32 n = TheDrive().Resolve(dirName);
    if (n < 0) return 0;
    Listing* listing = TheDrive().List(n);
    if (listing == nullptr) return 0;
    dir->entryNum = n;
    dir->location = 0;
    dir->listing = listing;
    return 1;
}

BOOL DVDReadDir(DVDDir* dir, DVDDirEntry* entry) {
    if (dir == nullptr || entry == nullptr || dir->listing == nullptr) return 0;
    auto* listing = static_cast<Listing*>(dir->listing);
    if (dir->location >= listing->names.size()) return 0;
    u32 i = dir->location++;
    entry->entryNum = listing->entries[i];
    entry->isDir = listing->dirs[i] ? 1 : 0;
    entry->name = listing->names[i].c_str();
    return 1;
}

BOOL DVDCloseDir(DVDDir* dir) {
    if (dir == nullptr) return 0;
    HostDelete<Listing>()(static_cast<Listing*>(dir->listing));
    dir->listing = nullptr;
    return 1;
}

BOOL DVDGetCurrentDir(char* path, u32 maxlen) {
    if (path == nullptr || maxlen == 0) return 0;
    std::string cwd = TheDrive().CurrentDir();
    if (cwd.size() + 1 > maxlen) return 0;
    std::memcpy(path, cwd.c_str(), cwd.size() + 1);
    return 1;
}

BOOL DVDChangeDir(const char* dirName) { return TheDrive().ChangeDir(dirName) ? 1 : 0; }

void DVDInjectError(s32 state) { TheDrive().Inject(state); }
void DVDInjectSpinUp(BOOL spinning) { TheDrive().SpinUp(spinning != 0); }

void DVDWaitIdle() { TheDrive().WaitIdle(); }
