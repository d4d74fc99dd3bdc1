/*
 * Hands out and takes back equal-sized objects, tracking free space per sub-page. A sub-page with
 * room is on the partial list and moves to the full list when its last object goes out; the first
 * free after that puts it at the partial tail. Once all its objects are back it returns to the
 * manager, which Alloc asks for another only when the partial list is empty.
 */
#include "ui_middleware/PoolAllocator.h"

#include <cstring>

#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/PoolAllocatorManager.h"

namespace vesk {

namespace {

using SubPage = PoolAllocator::SubPage;

// The free-list link lives in an object's first word, which may not be
// aligned for a pointer (alignment-4 pools).
void* LoadLink(const void* object) {
    void* link;
    std::memcpy(&link, object, sizeof link);
    return link;
}

void StoreLink(void* object, void* link) {
    std::memcpy(object, &link, sizeof link);
}

// The head and tail passed in must be those of the list that s is on.
void Unlink(SubPage* s, SubPage*& head, SubPage*& tail) {
    if (s->prev != nullptr) s->prev->next = s->next; else head = s->next;
    if (s->next != nullptr) s->next->prev = s->prev; else tail = s->prev;
    s->next = s->prev = nullptr;
}

void PushFront(SubPage* s, SubPage*& head, SubPage*& tail) {
    s->prev = nullptr;
    s->next = head;
    if (head != nullptr) head->prev = s; else tail = s;
    head = s;
}

}  // namespace

std::uint32_t PoolAllocator::HeaderSize(unsigned long alignment) {
    // Alignment 8 gives 47, cut to 40; alignment 16 gives 55, cut to 48. The first object after
    // the header is therefore aligned.
    return std::uint32_t((alignment + sizeof(SubPage) - 1) & ~(alignment - 1));
}

PoolAllocator::PoolAllocator(Manager* manager, unsigned long size, unsigned long alignment, const char* name)
    : m_manager(manager), m_headerSize(HeaderSize(alignment)), m_name(name) {
    if (size < sizeof(void*)) size = sizeof(void*);
    m_objectSize = std::uint32_t((size + alignment - 1) & ~(alignment - 1));
    // With size 20 and alignment 8 an object takes 24 bytes, and (4096 - 40) / 24 gives 169
    // objects.
    m_objectsPerSubPage = std::uint32_t((kSubPageSize - m_headerSize) / m_objectSize);
}

bool PoolAllocator::TakeSubPage() {
    SubPage* s = m_manager->TakeFreeSubPage();
    if (s == nullptr) return false;
    s->owner = this;
    s->freeCount = m_objectsPerSubPage;
    s->freeList = nullptr;
    auto* first = reinterpret_cast<SubPage*>(reinterpret_cast<std::uintptr_t>(s) &
                                             ~(std::uintptr_t(EngineConfig::ms_pageSize) - 1));
    // The counting sub-page may be s itself, which is why s->pageFreeCount is not reset above.
    --first->pageFreeCount;
    s->next = s->prev = nullptr;
    // Overwriting both ends loses nothing, because Alloc calls this only with an empty partial
    // list.
    m_partialHead = m_partialTail = s;
    m_cursor = reinterpret_cast<std::uint8_t*>(s) + m_headerSize;
    return true;
}

void* PoolAllocator::Alloc(unsigned long size, const char* file, unsigned long line) {
    (void)size;
    (void)file;
    (void)line;
    if (m_partialHead == nullptr && !TakeSubPage()) return nullptr;
    SubPage* s = m_partialHead;
    void* object;
    if (s->freeList != nullptr) {
        object = s->freeList;
        s->freeList = LoadLink(object);
    } else {
        // Only the newest sub-page has never-used objects: one that was full
        // once has all its free objects on its list.
        object = m_cursor;
        m_cursor += m_objectSize;
    }
    if (--s->freeCount == 0) {
        Unlink(s, m_partialHead, m_partialTail);
        PushFront(s, m_fullHead, m_fullTail);
    }
    return object;
}

void PoolAllocator::Free(void* object) {
    if (object == nullptr) return;
    SubPage* s = SubPageOf(object);
    // This overwrites the object's first word. The object freed last is the first one reused from
    // its sub-page.
    StoreLink(object, s->freeList);
    s->freeList = object;
    if (s->freeCount == 0) {
        // Behind the sub-page being consumed.
        Unlink(s, m_fullHead, m_fullTail);
        s->prev = m_partialTail;
        s->next = nullptr;
        if (m_partialTail != nullptr) m_partialTail->next = s; else m_partialHead = s;
        m_partialTail = s;
    }
    // A one-object sub-page joins the partial list above and leaves it here at once. After
    // ReturnSubPage the engine page may be gone, so s must not be touched again.
    if (++s->freeCount == m_objectsPerSubPage) {
        Unlink(s, m_partialHead, m_partialTail);
        m_manager->ReturnSubPage(s);
    }
}

}  // namespace vesk
