#pragma once
// URL streams served from shared resources. So far only the engine-wide
// address table (which resource owns each buffer handed to the core) and
// its two static entries. Lacks: the per-player stream table, OpenStream,
// CancelStream, Tick, OnMovieUnloaded and HandleLoadComplete.
#include "ui_middleware/SharedResource.h"
#include "ui_middleware/StreamResource.h"
#include "ui_middleware/gear/SacRBTree.h"

namespace vesk {

class StreamManager {
public:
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

        VeskGear::BlockingLock& GetLock() { return m_lock; }
        Map& GetMap() { return m_map; }

        static inline AddressTable* ms_instance = nullptr;

    private:
        VeskGear::BlockingLock m_lock;
        Map m_map;
    };

    // The core has finished with a buffer it received; null and unknown
    // addresses are ignored.
    static void ReleaseStream(unsigned char* data);
    // A stream resource is going: its address leaves the table.
    static void OnStreamResourceDestroyed(StreamResource* stream);
};

}  // namespace vesk
