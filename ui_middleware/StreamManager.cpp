#include "ui_middleware/StreamManager.h"

#include "ui_middleware/gear/AutoLock.h"

namespace vesk {

namespace {
using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;
}

void StreamManager::ReleaseStream(unsigned char* data) {
    AddressTable* table = AddressTable::ms_instance;
    if (data == nullptr || table == nullptr) return;
    SharedResource* resource = nullptr;
    {
        Guard hold(table->GetLock());
        auto found = table->GetMap().Find(data);
        if (!(found == table->GetMap().End())) resource = found->second;
    }
    if (resource != nullptr) resource->Release();
}

void StreamManager::OnStreamResourceDestroyed(StreamResource* stream) {
    AddressTable* table = AddressTable::ms_instance;
    if (table == nullptr || stream->GetDataPtr() == nullptr) return;
    Guard hold(table->GetLock());
    table->GetMap().Erase(stream->GetDataPtr());
}

}  // namespace vesk
