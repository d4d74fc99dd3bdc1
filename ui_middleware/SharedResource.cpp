#include "ui_middleware/SharedResource.h"

#include <new>

#include "ui_middleware/gear/MemHelperAlloc.h"
#include "ui_middleware/gear/OutOfMemory.h"

namespace vesk {

std::int32_t SharedResource::GetLoadStatus() const {
    return m_client != nullptr ? m_client->GetLoadStatus() : m_loadStatus.load();
}

void SharedResource::AddDependency(Ptr resource) {
    if (resource.GetPtr() == nullptr) return;
    m_dependencies.Insert(resource);
}

SharedResource::Ptr SharedResource::ClientResource::Make(const Resource* object) {
    void* memory = VeskGear::Private::Checked(VeskGear::MemHelperAlloc<ClientResource>(1, 0, nullptr, nullptr, 0),
                                              sizeof(ClientResource));
    return Ptr(new (memory) ClientResource(object));
}

}  // namespace vesk
