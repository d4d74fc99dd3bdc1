/*
 * Serves the core's URL streams out of loaded resources. OpenStream turns a URL into a shared
 * resource and either hands its bytes over at once or parks it in m_pending under the stream id.
 * Tick polls the parked entries, delivers the loaded ones through HandleLoadComplete and closes
 * the failed ones. Each delivery records the data address in the address table and takes a
 * reference, which ReleaseStream later finds by that address and drops.
 */
#include "ui_middleware/StreamManager.h"

#include <cstdio>

#include "platform/swf/FI.h"
#include "ui_middleware/ExternalTexture.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/gear/AutoLock.h"

namespace vesk {

namespace {
using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;

// Null while the player, its private state or its movie is missing; callers then skip the core
// call.
Movie* MovieOf(Player* player) {
    return player != nullptr && player->GetPrivate() != nullptr ? player->GetPrivate()->movie : nullptr;
}
}  // namespace

// Both views are taken while the concrete type is known. Only m_resource holds a reference;
// m_stream is a plain pointer that stays valid because of it.
StreamManager::StreamResourcePtr::StreamResourcePtr(const VeskGear::RefCountedPtr<SharedBuffer>& buffer)
    : m_resource(buffer.GetPtr()), m_stream(buffer.GetPtr()) {}

StreamManager::StreamResourcePtr::StreamResourcePtr(const VeskGear::RefCountedPtr<ExternalTexture>& texture)
    : m_resource(texture.GetPtr()), m_stream(texture.GetPtr()) {}

// The map stores a plain pointer and no reference, so the entry has to leave through
// OnStreamResourceDestroyed before the resource is gone.
void StreamManager::AddressTable::Insert(const StreamResourcePtr& resource) {
    m_map.Insert(resource.GetStream()->GetDataPtr(), resource.GetResource());
}

StreamManager::StreamManager(Player* player) : m_player(player), m_pending(DefaultContainerInterface(player)) {}

int StreamManager::OpenStream(unsigned short streamId, const char* url) {
    FileId id;
    if (FileId::Resolve(m_player, Player::kURLStream, url, id).HasFailed()) return 0;
    Player::FileType type = Player::kURLStream;
    if (m_player->ResolveFileType(Player::kURLStream, url, id.CStr(), type).HasFailed()) return 0;
    PlayerPrivate* state = m_player->GetPrivate();
    if (state == nullptr) return 0;
    StreamResourcePtr resource;
    if (type == Player::kTexture) {
        auto texture = state->resourceManager.GetSharedResource<ExternalTexture>(id, nullptr);
        if (texture.GetPtr() != nullptr) resource = StreamResourcePtr(texture);
    } else {
        auto buffer = state->resourceManager.GetSharedResource<SharedBuffer>(id, nullptr);
        if (buffer.GetPtr() != nullptr) resource = StreamResourcePtr(buffer);
    }
    if (resource.GetResource() == nullptr) return 0;
    // A resource that is already loaded never enters m_pending; the core gets its bytes before
    // this call returns.
    if (resource.GetResource()->GetLoadStatus() == Resource::kLoaded) return HandleLoadComplete(streamId, resource);
    m_pending.Insert(streamId, resource);  // an id already pending keeps its entry
    return 1;
}

int StreamManager::HandleLoadComplete(unsigned short streamId, const StreamResourcePtr& resource) {
    if (AddressTable* table = AddressTable::ms_instance) {
        Guard hold(table->GetLock());
        table->Insert(resource);
    }
    // The reference is taken before the core sees the address, so a give-back made during the call
    // already has one to drop.
    SharedResource* owner = resource.GetResource();
    owner->AddRef();  // the core's use of the buffer, given back by ReleaseStream
    Movie* movie = MovieOf(m_player);
    if (movie == nullptr) {
        owner->Release();
        return 0;
    }
    movie->EnterCall();
    int answer = FI_SetURLStreamDataBuffer(movie->GetCore(), streamId, 0, resource.GetStream()->GetDataPtr(),
                                           resource.GetStream()->GetSize());
    movie->LeaveCall();
    if (answer == 1) return 1;
    if (answer == 2) return 0;
    owner->Release();
    return 0;
}

void StreamManager::Close(unsigned short streamId) {
    if (Movie* movie = MovieOf(m_player)) {
        movie->EnterCall();
        FI_URLStreamClosed(movie->GetCore(), streamId, 0, 0);
        movie->LeaveCall();
    }
}

// Entries still loading stay for the next tick. A loaded stream whose hand-over answers 0 is
// closed just like a failed one.
void StreamManager::Tick() {
    for (auto it = m_pending.Begin(); !(it == m_pending.End());) {
        std::int32_t status = it->second.GetResource()->GetLoadStatus();
        if (status == Resource::kLoaded) {
            unsigned short id = it->first;
            // This copy keeps a reference while the entry is erased; without it the erase could
            // drop the last one before the hand-over.
            StreamResourcePtr resource = it->second;
            it = m_pending.Erase(it);
            if (HandleLoadComplete(id, resource) == 0) Close(id);
        } else if (status == Resource::kFailed) {
            unsigned short id = it->first;
            it = m_pending.Erase(it);
            Close(id);
        } else {
            ++it;
        }
    }
}

void StreamManager::CancelStream(unsigned short streamId) {
    m_pending.Erase(streamId);
}

void StreamManager::OnMovieUnloaded() {
    // The first entry is looked up afresh each turn and erased before Close, so no iterator is
    // held across the call into the core.
    while (m_pending.Size() != 0) {
        unsigned short id = m_pending.Begin()->first;
        m_pending.Erase(m_pending.Begin());
        Close(id);
    }
    if (Movie* movie = MovieOf(m_player)) movie->InternalTick(0, false, 1);
}

// The entry stays in the table after a give-back, because one resource can serve several streams,
// each with its own reference.
void StreamManager::ReleaseStream(unsigned char* data) {
    AddressTable* table = AddressTable::ms_instance;
    if (data == nullptr || table == nullptr) return;
    SharedResource* resource = nullptr;
    {
        Guard hold(table->GetLock());
        auto found = table->GetMap().Find(data);
        if (!(found == table->GetMap().End())) resource = found->second;
    }
    if (resource == nullptr) {
        std::fprintf(stderr, "vesk: stream buffer %p given back twice or never handed out\n",
                     static_cast<void*>(data));
        return;
    }
    // Runs after the guard has gone: dropping the last reference can destroy the resource, and
    // OnStreamResourceDestroyed takes the same lock.
    resource->Release();
}

// Call this while the stream can still answer GetDataPtr, since the address is the key to erase.
void StreamManager::OnStreamResourceDestroyed(StreamResource* stream) {
    AddressTable* table = AddressTable::ms_instance;
    if (table == nullptr || stream->GetDataPtr() == nullptr) return;
    Guard hold(table->GetLock());
    table->GetMap().Erase(stream->GetDataPtr());
}

}  // namespace vesk
