#pragma once
// A shared resource bound to its entry in the engine-wide cache of its kind:
// one resource per key. The cache holds no reference; Get hands out a
// reference only while the count is above zero (a resource whose count
// reached zero is being destroyed and counts as absent), and a destructor
// erases only its own entry. A resource dying after the engine's last
// shutdown finds no cache and skips it.
#include <new>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/ResourceKeys.h"
#include "ui_middleware/SharedResource.h"
#include "ui_middleware/gear/AutoLock.h"
#include "ui_middleware/gear/MemHelperAlloc.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/SacHashMap.h"

namespace vesk {

template <typename Key, typename T>
class SharedResourceTemplate : public SharedResource {
public:
    class Cache {
    public:
        static constexpr std::uint32_t kBucketCount = 37;
        using Map = VeskGear::SacHashMap<Key, T*, DefaultContainerInterface, HashingMethod<Key>,
                                         VeskGear::TagMarker<0>, EqualityComparer<Key>>;

        Cache() : m_map(kBucketCount) {}
        // Clears ms_instance first; the resources named by entries are untouched.
        ~Cache() {
            if (ms_instance == this) ms_instance = nullptr;
            m_map.Clear();
        }
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;

        static Cache* GetInstance() { return ms_instance; }
        VeskGear::BlockingLock& GetMutex() { return m_mutex; }
        T* Find(const Key& key) const {
            T* const* value = m_map.Find(key);
            return value != nullptr ? *value : nullptr;
        }
        // Only keys that Find has just missed under the same lock.
        void Insert(T* resource) { m_map.Insert(resource->GetKey(), resource); }
        void Erase(const Key& key) { m_map.Erase(key); }
        const Map& GetMap() const { return m_map; }

        static inline Cache* ms_instance = nullptr;

    private:
        VeskGear::BlockingLock m_mutex;
        Map m_map;
    };

    using Ptr = VeskGear::RefCountedPtr<T>;

    explicit SharedResourceTemplate(const Key& key) : m_key(key) {}
    ~SharedResourceTemplate() override {
        Cache* cache = Cache::GetInstance();
        if (cache == nullptr) return;
        VeskGear::AutoLock<VeskGear::BlockingLock> hold(cache->GetMutex());
        if (cache->Find(m_key) == this) cache->Erase(m_key);
    }

    const Key& GetKey() const { return m_key; }

    // The one live resource of key, made (status 0) when there is none.
    // Needs a started engine.
    static Ptr Get(const Key& key) {
        Cache* cache = Cache::GetInstance();
        if (cache == nullptr) VeskGear::Private::OutOfMemory(0);
        VeskGear::AutoLock<VeskGear::BlockingLock> hold(cache->GetMutex());
        if (T* found = cache->Find(key)) {
            if (found->TryAddRef()) return Ptr::Adopt(found);
            cache->Erase(key);  // dying: its destructor waits for this lock
        }
        void* memory = VeskGear::Private::Checked(VeskGear::MemHelperAlloc<T>(1, 0, nullptr, nullptr, 0), sizeof(T));
        T* made = new (memory) T(key);
        Ptr result(made);
        cache->Insert(made);
        return result;
    }

private:
    Key m_key;
};

}  // namespace vesk
