#pragma once
// Fixed-size object pool on 4096-byte sub-pages of the game's engine pages
// (the engine's page hook; pages aligned to the page size). No per-object
// header: an object's sub-page is its address with the low 12 bits cleared,
// and the sub-page's header names the owning pool. Freed objects form an
// intrusive list per sub-page; never-used objects come from a bump cursor.
// Used only under the owning player's lock.
#include <cstdint>

namespace vesk {

class Player;

class PoolAllocator {
public:
    class Manager;
    class PageMarker;

    static constexpr std::uintptr_t kSubPageSize = 4096;

    // Every sub-page starts with this header; the objects follow it. It holds
    // host pointers, so it is 40 bytes on the host.
    struct SubPage {
        PoolAllocator* owner;  // kept while the sub-page sits in the manager's free list
        void* freeList;        // freed objects; the link is each object's first word
        std::uint32_t freeCount;      // objects not handed out (free list and never used)
        std::uint32_t pageFreeCount;  // first sub-page of an engine page only: its sub-pages in the free list
        SubPage* next;
        SubPage* prev;
    };
    static_assert(sizeof(SubPage) == 40);

    // alignment: a power of two. The object size is size raised to a multiple
    // of the alignment and to at least a pointer (the free-list link).
    PoolAllocator(Manager* manager, unsigned long size, unsigned long alignment, const char* name);
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    // One object; null when no engine page can be had. The arguments are the
    // call-out's and do not change the result.
    void* Alloc(unsigned long size = 0, const char* file = nullptr, unsigned long line = 0);
    // Takes back an object of this pool; null is ignored.
    void Free(void* object);

    // (alignment + 39) with the alignment's low bits cleared.
    static std::uint32_t HeaderSize(unsigned long alignment);
    // The sub-page an address lies on.
    static SubPage* SubPageOf(const void* address) {
        return reinterpret_cast<SubPage*>(reinterpret_cast<std::uintptr_t>(address) & ~(kSubPageSize - 1));
    }

    std::uint32_t GetObjectSize() const { return m_objectSize; }
    std::uint32_t GetHeaderSize() const { return m_headerSize; }
    std::uint32_t GetObjectsPerSubPage() const { return m_objectsPerSubPage; }
    const char* GetName() const { return m_name; }
    SubPage* GetPartialHead() const { return m_partialHead; }
    SubPage* GetPartialTail() const { return m_partialTail; }
    SubPage* GetFullHead() const { return m_fullHead; }

private:
    bool TakeSubPage();

    Manager* m_manager;
    std::uint32_t m_objectSize;
    std::uint32_t m_headerSize;
    std::uint32_t m_objectsPerSubPage;
    std::uint8_t* m_cursor = nullptr;
    SubPage* m_partialHead = nullptr;
    SubPage* m_partialTail = nullptr;
    SubPage* m_fullHead = nullptr;
    SubPage* m_fullTail = nullptr;
    const char* m_name;
};

}  // namespace vesk
