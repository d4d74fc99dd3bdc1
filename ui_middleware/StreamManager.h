#pragma once
// URL streams served from shared resources instead of a network: the player
// resolves the URL; a texture is served as an ExternalTexture (a generated
// movie showing it), anything else as a SharedBuffer. The core gets the
// bytes in place and gives them back by address later, so an engine-wide
// address table remembers which resource owns each handed-out buffer; each
// handed-out buffer holds one reference of its resource until given back.
// Used under the player's lock; the address table has its own.
#include "ui_middleware/Player.h"
#include "ui_middleware/SharedResource.h"
#include "ui_middleware/StreamResource.h"
#include "ui_middleware/gear/SacRBTree.h"

namespace vesk {

class ExternalTexture;
class SharedBuffer;

class StreamManager {
public:
    // One reference of a stream resource, seen both ways.
    class StreamResourcePtr {
    public:
        StreamResourcePtr() = default;
        StreamResourcePtr(const VeskGear::RefCountedPtr<SharedBuffer>& buffer);
        StreamResourcePtr(const VeskGear::RefCountedPtr<ExternalTexture>& texture);
        SharedResource* GetResource() const { return m_resource.GetPtr(); }
        StreamResource* GetStream() const { return m_stream; }

    private:
        SharedResource::Ptr m_resource;
        StreamResource* m_stream = nullptr;
    };

    class AddressTable {
    public:
        using Map = VeskGear::SacMap<const unsigned char*, SharedResource*>;

        AddressTable() = default;
        ~AddressTable() { Destructor(); }
        void Constructor() {}
        void Destructor() {
            if (ms_instance == this) ms_instance = nullptr;
            m_map.Clear();
        }
        // Records the resource under its data address (kept when present).
        // Callers hold the lock.
        void Insert(const StreamResourcePtr& resource);

        VeskGear::BlockingLock& GetLock() { return m_lock; }
        Map& GetMap() { return m_map; }

        static inline AddressTable* ms_instance = nullptr;

    private:
        VeskGear::BlockingLock m_lock;
        Map m_map;
    };

    explicit StreamManager(Player* player);
    ~StreamManager() = default;
    StreamManager(const StreamManager&) = delete;
    StreamManager& operator=(const StreamManager&) = delete;

    // 1: served, or will be once loaded; 0: cannot be served.
    int OpenStream(unsigned short streamId, const char* url);
    void CancelStream(unsigned short streamId);
    void Tick();
    void OnMovieUnloaded();
    // 1 when the core took the bytes.
    int HandleLoadComplete(unsigned short streamId, const StreamResourcePtr& resource);
    std::uint32_t GetPendingCount() const { return m_pending.Size(); }

    // The core has finished with a buffer it received; null and unknown
    // addresses are ignored.
    static void ReleaseStream(unsigned char* data);
    // A stream resource is going: its address leaves the table.
    static void OnStreamResourceDestroyed(StreamResource* stream);

private:
    void Close(unsigned short streamId);

    Player* m_player;
    VeskGear::SacMap<unsigned short, StreamResourcePtr> m_pending;
};

}  // namespace vesk
