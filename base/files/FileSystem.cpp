/*
 * Resolves paths through shortcuts and offers them to a list of devices, highest priority first.
 * The lookups decode the path, then take the first device that opens it or says it exists. Devices
 * and shortcuts share one lock, held for the whole of each operation. Methods holding it call
 * others that lock again, such as Open calling DecodePath, so it must allow re-entry by the same
 * thread. The status is kept apart in an atomic.
 */
#include "base/files/FileSystem.h"

#include <algorithm>

#include "base/files/FileDevice.h"
#include "base/files/FileImpl.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFileDevice.h"

namespace {

// Holds the file system's lock for one scope.
class Locked {
public:
    explicit Locked(CriticalSection& cs) : lock(cs) { lock.Lock(); }
    ~Locked() { lock.Unlock(); }
    // A copy would unlock a second time for a single Lock.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CriticalSection& lock;
};

}  // namespace

bool FileSystem::FileDeviceInfo::Sort(const FileDeviceInfo& a, const FileDeviceInfo& b) {
    return a.priority > b.priority;
}

bool FileSystem::SortShortcuts(const Shortcut& a, const Shortcut& b) {
    // Longest path first, so EncodePath tries "data/maps" before "data" and the more specific
    // shortcut wins.
    return a.second.Length() > b.second.Length();
}

FileSystem::FileSystem() : status(FILESYSTEM_STATUS_OK), defaultDevice(nullptr) {
    devices.reserve(4);
    shortcuts.reserve(10);
    defaultDevice = new StdFileDevice();
    AddFileDevice(defaultDevice, 0);
}

FileSystem::~FileSystem() {
    // Added devices belong to the file system from then on, the default one included, and must not
    // be deleted elsewhere.
    for (FileDeviceInfo& info : devices) delete info.device;
    devices.clear();
}

bool FileSystem::Init() { return true; }

bool FileSystem::Exit() { return true; }

void FileSystem::AddFileDevice(FileDevice* device, int priority) {
    Locked hold(lock);
    devices.push_back(FileDeviceInfo{device, priority});
    // The sort is not stable, so devices of equal priority have no guaranteed order.
    std::sort(devices.begin(), devices.end(), &FileDeviceInfo::Sort);
}

FileDevice* FileSystem::GetFileDevice(const char* path) {
    Locked hold(lock);
    if (path == nullptr) return defaultDevice;
    String decoded = DecodePath(String(path));
    for (const FileDeviceInfo& info : devices) {
        if (info.device->FileExists(decoded.c_str())) return info.device;
    }
    // The default device is also the answer when no device has the file, so a result does not
    // prove that the file exists.
    return defaultDevice;
}

FileImpl* FileSystem::Open(const char* path, File::FileAccessMode mode) {
    Locked hold(lock);
    String decoded = DecodePath(String(path));
    for (const FileDeviceInfo& info : devices) {
        // Asks each device to open rather than whether the file exists, so a failed open falls
        // through to the next device.
        FileImpl* impl = info.device->Open(decoded.c_str(), mode);
        if (impl != nullptr) return impl;
    }
    return nullptr;
}

bool FileSystem::FileExists(const char* path) const {
    Locked hold(lock);
    String decoded = DecodePath(String(path));
    for (const FileDeviceInfo& info : devices) {
        if (info.device->FileExists(decoded.c_str())) return true;
    }
    return false;
}

u32 FileSystem::FileLength(const char* path) const {
    Locked hold(lock);
    String decoded = DecodePath(String(path));
    for (const FileDeviceInfo& info : devices) {
        if (info.device->FileExists(decoded.c_str())) return info.device->FileLength(decoded.c_str());
    }
    return 0;
}

void FileSystem::SetShortcut(const char* alias, const char* path) {
    Locked hold(lock);
    // The old entry goes first, so that the alias's previous path takes no part in decoding the
    // new one.
    RemoveShortcut(alias);
    // Stored already decoded: changing a shortcut used inside this path later does not alter it.
    String decoded = DecodePath(String(path));
    shortcuts.emplace_back(String(alias), decoded);
    std::sort(shortcuts.begin(), shortcuts.end(), &FileSystem::SortShortcuts);
}

bool FileSystem::RemoveShortcut(const char* alias) {
    Locked hold(lock);
    String key(alias);
    auto end = std::remove_if(shortcuts.begin(), shortcuts.end(),
                              [&](const Shortcut& s) { return s.first.Compare(key) == 0; });
    bool removed = end != shortcuts.end();
    shortcuts.erase(end, shortcuts.end());
    return removed;
}

String FileSystem::DecodePath(const String& path) const {
    Locked hold(lock);
    String text(path);
    // A replacement may bring in another alias, so passes repeat until one finds nothing. The
    // limit ends the loop for a path that contains its own alias.
    for (int pass = 0; pass < kMaxDecodePasses; ++pass) {
        bool found = false;
        for (const Shortcut& s : shortcuts) {
            if (s.first.Length() == 0) continue;
            if (text.ReplaceNoCase(s.first, s.second, 0, false) >= 0) found = true;
        }
        if (!found) break;
    }
    return PathUtil::ConvertDelimiters(text, '/');
}

String FileSystem::EncodePath(const String& path) const {
    Locked hold(lock);
    // Stored paths use '/' too, so the text must be converted before they can match. Unlike
    // decoding, this makes a single pass.
    String text = PathUtil::ConvertDelimiters(path, '/');
    for (const Shortcut& s : shortcuts) {
        if (s.second.Length() == 0) continue;
        text.ReplaceNoCase(s.second, s.first, 0, false);
    }
    return PathUtil::ConvertDelimiters(text, '/');
}

FileSystem::FileSystemStatus FileSystem::GetStatus() const {
    // Read without the lock; relaxed order makes the value itself atomic but orders no other data
    // around it.
    return FileSystemStatus(status.load(std::memory_order_relaxed));
}

void FileSystem::SetStatus(FileSystemStatus newStatus) {
    status.store(s32(newStatus), std::memory_order_relaxed);
}

// The same lock the methods take, so a caller can hold it across several calls.
CriticalSection& FileSystem::GetFileSystemLock() const { return lock; }
