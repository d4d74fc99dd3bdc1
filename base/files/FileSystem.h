#pragma once
// Every file operation of the program goes through this singleton: paths are
// decoded (shortcuts such as "[PP]" replaced, separators normalised), then the
// devices are asked in priority order (highest first). The lock is
// re-entrant and held by every device lookup, shortcut change and decoding.
#include <atomic>
#include <utility>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/files/File.h"
#include "base/threads/CriticalSection.h"

class FileDevice;
class FileImpl;

class FileSystem : public Singleton<FileSystem, 4> {
public:
    // The disc's state as last reported by the disc layer.
    enum FileSystemStatus {
        FILESYSTEM_STATUS_OK = 0,
        FILESYSTEM_STATUS_NO_DISC = 1,
        FILESYSTEM_STATUS_WRONG_DISC = 2,
        FILESYSTEM_STATUS_RETRY = 3,
        FILESYSTEM_STATUS_FATAL_ERROR = 4,
    };

    struct FileDeviceInfo {
        FileDevice* device;
        s32 priority;
        // a before b exactly when a's priority is greater.
        static bool Sort(const FileDeviceInfo& a, const FileDeviceInfo& b);
    };

    using Shortcut = std::pair<String, String>;  // alias, decoded path

    // A decoding makes at most this many passes, so shortcuts whose stored
    // paths lead back to their own alias cannot make it loop without end.
    static constexpr int kMaxDecodePasses = 64;

    FileSystem();
    ~FileSystem() override;

    bool Init();
    bool Exit();

    // The file system owns the device from then on.
    void AddFileDevice(FileDevice* device, int priority);
    // The first device (in priority order) that has the decoded path; the
    // disc device for a null path or when none has it.
    FileDevice* GetFileDevice(const char* path);

    FileImpl* Open(const char* path, File::FileAccessMode mode);
    bool FileExists(const char* path) const;
    u32 FileLength(const char* path) const;

    void SetShortcut(const char* alias, const char* path);
    bool RemoveShortcut(const char* alias);
    String DecodePath(const String& path) const;
    String EncodePath(const String& path) const;

    // Plain 32-bit accesses without the lock (written by the disc layer).
    FileSystemStatus GetStatus() const;
    void SetStatus(FileSystemStatus status);

    CriticalSection& GetFileSystemLock() const;

private:
    // Longer decoded path first.
    static bool SortShortcuts(const Shortcut& a, const Shortcut& b);

    std::vector<FileDeviceInfo> devices;
    std::vector<Shortcut> shortcuts;
    std::atomic<s32> status;
    FileDevice* defaultDevice;
    mutable CriticalSection lock;
};
