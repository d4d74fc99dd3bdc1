#pragma once
// Chained hash map with a fixed bucket count: it never grows, chains simply
// lengthen. The bucket array is allocated at the first insertion. Entries
// are (key copy, value, next), linked at the head of their chain.
#include <cstdint>
#include <new>

#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/OutOfMemory.h"
#include "ui_middleware/gear/TagMarker.h"

namespace VeskGear {

template <typename Key, typename Value, typename Interface, typename Hash, typename Tag, typename Equal>
class SacHashMap {
public:
    struct Entry {
        Key key;
        Value value;
        Entry* next;
    };

    explicit SacHashMap(std::uint32_t bucketCount, Interface interface = Interface())
        : m_interface(interface), m_bucketCount(bucketCount) {}
    ~SacHashMap() { Clear(); }
    SacHashMap(const SacHashMap&) = delete;
    SacHashMap& operator=(const SacHashMap&) = delete;

    std::uint32_t Size() const { return m_count; }
    std::uint32_t BucketCount() const { return m_bucketCount; }
    std::uint32_t BucketOf(const Key& key) const { return Hash()(key) % m_bucketCount; }

    // The value of the first equal key of the chain, or null.
    Value* Find(const Key& key) const {
        if (m_buckets == nullptr) return nullptr;
        for (Entry* e = m_buckets[BucketOf(key)]; e != nullptr; e = e->next) {
            if (Equal()(e->key, key)) return &e->value;
        }
        return nullptr;
    }

    // Adds an entry at the head of the key's chain; equal keys are the
    // caller's business.
    void Insert(const Key& key, const Value& value) {
        if (m_buckets == nullptr) {
            unsigned long bytes = m_bucketCount * sizeof(Entry*);
            m_buckets = static_cast<Entry**>(Private::Checked(m_interface.Alloc(bytes), bytes));
            for (std::uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
        }
        Entry*& head = m_buckets[BucketOf(key)];
        void* memory = Private::Checked(m_interface.Alloc(sizeof(Entry)), sizeof(Entry));
        head = new (memory) Entry{key, value, head};
        ++m_count;
    }

    // Removes the first entry of the chain whose key equals key.
    void Erase(const Key& key) {
        if (m_buckets == nullptr) return;
        for (Entry** link = &m_buckets[BucketOf(key)]; *link != nullptr; link = &(*link)->next) {
            if (Equal()((*link)->key, key)) {
                Entry* gone = *link;
                *link = gone->next;
                m_interface.Destroy(gone);
                --m_count;
                return;
            }
        }
    }

    void Clear() {
        if (m_buckets == nullptr) return;
        for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
            while (Entry* e = m_buckets[i]) {
                m_buckets[i] = e->next;
                m_interface.Destroy(e);
            }
        }
        m_interface.Free(m_buckets);
        m_buckets = nullptr;
        m_count = 0;
    }

    bool HasBuckets() const { return m_buckets != nullptr; }

private:
    Interface m_interface;
    std::uint32_t m_count = 0;
    std::uint32_t m_bucketCount;
    Entry** m_buckets = nullptr;
};

}  // namespace VeskGear
