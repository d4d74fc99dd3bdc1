#pragma once
// Advances one resource and lets a loading resource ask for what it depends
// on. Every resource handed out through a loader with an owner becomes the
// owner's dependency; every failed request fails the owner.
//
// TickResource holds the resource's lock for its whole run, dependency walk
// included, so that players ticking one resource on several threads take
// turns; locks go from a resource down to its dependencies only.
#include <cstdint>

#include "ui_middleware/AutoFactoryPtr.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/FileId.h"
#include "ui_middleware/FileReader.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/SharedResourceTemplate.h"
#include "ui_middleware/Sound.h"
#include "ui_middleware/Texture.h"

namespace vesk {

class ResourceLoader {
public:
    ResourceLoader(Player* player, SharedResource* owner) : m_player(player), m_owner(owner) {}

    static void TickResource(SharedResource* resource, Player* player);

    // The resource of that file, started or not; null when it has failed.
    template <typename T>
    VeskGear::RefCountedPtr<T> GetSharedResource(const FileId& id);
    // Resolves the name first; null when it does not resolve.
    template <typename T>
    VeskGear::RefCountedPtr<T> GetSharedResource(const char* name, Player::FileType type);
    template <typename T>
    VeskGear::RefCountedPtr<T> GetSharedResource(const GradientInfo& info);
    // A new game object, already asked to load; empty on failure.
    template <typename T, typename Key>
    AutoFactoryPtr<T> GetClientResource(const Key& key);

    std::int32_t GetRequestCount() const { return m_requestCount; }
    Player* GetPlayer() const { return m_player; }

private:
    void FailOwner() {
        if (m_owner != nullptr) m_owner->SetLoadStatus(Resource::kFailed);
    }
    template <typename T, typename Key>
    VeskGear::RefCountedPtr<T> Fetch(const Key& key);

    Player* m_player;
    SharedResource* m_owner;
    std::int32_t m_requestCount = 0;
};

namespace LoaderPrivate {

// What the factory makes and how each game object loads.
inline FileReader* Make(const Factory* f, FileReader*) { return f->MakeFileReader(); }
inline Texture* Make(const Factory* f, Texture*) { return f->MakeTexture(); }
inline Sound* Make(const Factory* f, Sound*) { return f->MakeSound(); }
inline Gradient* Make(const Factory* f, Gradient*) { return f->MakeGradient(); }
inline Result Load(FileReader* o, const FileId& id) { return o->Open(id.CStr()); }
inline Result Load(Texture* o, const FileId& id) { return o->Load(id.CStr()); }
inline Result Load(Sound* o, const FileId& id) { return o->Load(id.CStr()); }
inline Result Load(Gradient* o, const GradientInfo& info) { return o->Build(info); }

}  // namespace LoaderPrivate

template <typename T, typename Key>
VeskGear::RefCountedPtr<T> ResourceLoader::Fetch(const Key& key) {
    ++m_requestCount;
    VeskGear::RefCountedPtr<T> resource = T::Get(key);
    if (resource->GetLoadStatus() == Resource::kFailed) {
        FailOwner();
        return {};
    }
    if (m_owner != nullptr) m_owner->AddDependency(SharedResource::Ptr(resource.GetPtr()));
    return resource;
}

template <typename T>
VeskGear::RefCountedPtr<T> ResourceLoader::GetSharedResource(const FileId& id) {
    return Fetch<T>(id);
}

template <typename T>
VeskGear::RefCountedPtr<T> ResourceLoader::GetSharedResource(const char* name, Player::FileType type) {
    FileId id;
    if (FileId::Resolve(m_player, type, name, id).HasFailed()) {
        FailOwner();
        return {};
    }
    return Fetch<T>(id);
}

template <typename T>
VeskGear::RefCountedPtr<T> ResourceLoader::GetSharedResource(const GradientInfo& info) {
    return Fetch<T>(info);
}

template <typename T, typename Key>
AutoFactoryPtr<T> ResourceLoader::GetClientResource(const Key& key) {
    ++m_requestCount;
    const Factory* factory = Engine::GetFactory();
    T* object = factory != nullptr ? LoaderPrivate::Make(factory, static_cast<T*>(nullptr)) : nullptr;
    if (object == nullptr) {
        FailOwner();
        return {};
    }
    object->SetLoadStatus(Resource::kLoading);
    Result result = LoaderPrivate::Load(object, key);
    if (result.HasFailed()) {
        object->SetLoadStatus(Resource::kFailed);
        FailOwner();
        factory->Delete(object);
        return {};
    }
    if (result == Result::kPending) {
        object->SetAsync(true);
    } else {
        object->SetLoadStatus(Resource::kLoaded);
    }
    if (m_owner != nullptr) m_owner->AddDependency(SharedResource::ClientResource::Make(object));
    return AutoFactoryPtr<T>(factory, object);
}

}  // namespace vesk
