#include "base/memory/HeapManager.h"

#include <pthread.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/memory/Heap.h"
#include "base/memory/OSMemoryLayer.h"
#include "base/memory/PoolThreadCache.h"
#include "base/memory/ThreadLocalStorageBase.h"

HeapManager::HeapTypeData HeapManager::heapTypeData[HeapManager::kMaxHeapTypes];
std::atomic<u32> HeapManager::numHeapTypes{0};
u32 HeapManager::tempHeapSize = 0;
std::atomic<u32> HeapManager::numCallbackTypes{0};
std::atomic<bool> HeapManager::running{false};
constinit thread_local HeapManager::UserHeaps* HeapManager::userHeaps = nullptr;

namespace {

u32 gUserHeapsOffset = 0xFFFFFFFFu;

// The built-in heaps live in static storage that is never destroyed: after
// HeapManager::Exit they own nothing, and frees that come later (the host's
// libraries, threads still running) must find them there.
template <int N>
Heap* BuiltInHeap(const char* name) {
    alignas(Heap) static unsigned char storage[sizeof(Heap)];
    static Heap* heap = new (storage) Heap(name, nullptr, 0);
    return heap;
}

Heap* DefaultHeap() { return BuiltInHeap<0>("DEFAULT"); }
Heap* Mem2Heap() { return BuiltInHeap<1>("MEM2"); }
Heap* TempHeap() { return BuiltInHeap<2>("TEMP"); }

unsigned NextPowerOfTwo(unsigned long n) {
    if (n > 0x80000000ul) return 0xFFFFFFFFu;
    return std::bit_ceil(static_cast<unsigned>(n));
}

// While the heaps are down (before memory start-up, after HeapManager::Exit)
// requests go to the C library, at its alignment at least.
void* HostAllocate(unsigned long size, unsigned alignment) {
    std::size_t align = alignment < 16 ? 16 : std::bit_ceil(std::size_t(alignment));
    if (align == 16) return std::malloc(size == 0 ? 1 : size);
    if (size > std::size_t(-1) - align) return nullptr;
    std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

bool CallbacksOwn(const HeapManager::HeapFunctions& f, void* p) {
    if (f.contains != nullptr) return f.contains(p);
    return f.queryBlock != nullptr && f.queryBlock(p) != 0;
}

// fork() keeps only the calling thread: every heap lock is taken before and
// released after (in parent and child), so no lock is copied while held.
void LockHeapsForFork() {
    for (u32 i = 0; i < HeapManager::GetNumHeapTypes(); ++i) {
        if (Heap* heap = HeapManager::GetHeap(HeapManager::GetHeapType(i))) heap->LockForFork();
    }
}

void UnlockHeapsAfterFork() {
    for (u32 i = HeapManager::GetNumHeapTypes(); i-- > 0;) {
        if (Heap* heap = HeapManager::GetHeap(HeapManager::GetHeapType(i))) heap->UnlockAfterFork();
    }
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void HeapManager::Init() {
    OSMemoryLayer::Init();
    Heap* def = DefaultHeap();
    def->Assign(OSMemoryLayer::GetMEM1Base(), OSMemoryLayer::GetMEM1Size());
    Heap* mem2 = Mem2Heap();
    mem2->Assign(OSMemoryLayer::GetMEM2Base(), OSMemoryLayer::GetMEM2Size());
    AddHeapType(0, def);
    AddHeapType(1, mem2);
    AddHeapType(2, TempHeap());
    for (u32 i = 0; i < numHeapTypes; ++i) {
        if (heapTypeData[i].heap != nullptr && heapTypeData[i].type != 2) heapTypeData[i].heap->Init();
    }
    mem2->EnableMemoryPools(false);
    PoolThreadCache::SetHeap(def);
    pthread_atfork(&LockHeapsForFork, &UnlockHeapsAfterFork, &UnlockHeapsAfterFork);
    running.store(true, std::memory_order_release);
}

void HeapManager::Exit() {
    // From here on requests go to the C library; blocks of the heaps are
    // still freed until their heap ends, and ignored after.
    running.store(false, std::memory_order_release);
    // No thread takes an element of a heap that ends from its cache.
    PoolThreadCache::SetHeap(nullptr);
    SetTempHeapMemory(nullptr, 0);
    Purge();
    for (u32 i = numHeapTypes; i-- > 0;) {
        if (heapTypeData[i].heap != nullptr && heapTypeData[i].type != 2) heapTypeData[i].heap->Exit(Heap::IgnoreLeaks);
    }
    OSMemoryLayer::Exit();
}

void HeapManager::PreExit() { Purge(); }

void HeapManager::Purge() {
    PoolThreadCache::FlushAll();
    for (u32 i = numHeapTypes; i-- > 0;) {
        if (heapTypeData[i].heap != nullptr) heapTypeData[i].heap->Purge();
    }
}

// ---------------------------------------------------------------- table

bool HeapManager::AddHeapType(unsigned type, Heap* heap) { return DoAddHeapType(type, heap, HeapFunctions{}); }

bool HeapManager::DoAddHeapType(unsigned type, Heap* heap, const HeapFunctions& functions) {
    int index = GetHeapTypeIndex(type);
    if (index >= 0) {
        heapTypeData[index].heap = heap;
        heapTypeData[index].functions = functions;
        heapTypeData[index].state = 2;
    } else {
        const u32 count = numHeapTypes.load(std::memory_order_relaxed);
        if (count >= kMaxHeapTypes) return false;
        HeapTypeData& entry = heapTypeData[count];
        entry.type = type;
        entry.heap = heap;
        entry.functions = functions;
        entry.state = 2;
        // Threads that see the new count see the whole entry.
        numHeapTypes.store(count + 1, std::memory_order_release);
    }
    CountCallbackTypes();
    return true;
}

void HeapManager::RemoveHeapType(unsigned type) {
    int index = GetHeapTypeIndex(type);
    if (index < 0) return;
    heapTypeData[index].heap = nullptr;
    heapTypeData[index].functions = HeapFunctions{};
    heapTypeData[index].state = 2;
    CountCallbackTypes();
}

void HeapManager::CountCallbackTypes() {
    u32 n = 0;
    for (u32 i = 0; i < numHeapTypes; ++i) {
        const HeapFunctions& f = heapTypeData[i].functions;
        if (heapTypeData[i].heap == nullptr && (f.contains != nullptr || f.queryBlock != nullptr)) ++n;
    }
    numCallbackTypes = n;
}

int HeapManager::GetHeapTypeIndex(unsigned type) {
    for (u32 i = 0; i < numHeapTypes; ++i) {
        if (heapTypeData[i].type == type) return static_cast<int>(i);
    }
    return -1;
}

unsigned HeapManager::GetHeapType(unsigned index) { return index < numHeapTypes ? heapTypeData[index].type : 0xFFFFFFFFu; }

Heap* HeapManager::GetHeap(unsigned type) {
    int index = GetHeapTypeIndex(type);
    return index < 0 ? nullptr : heapTypeData[index].heap;
}

bool HeapManager::GetCallbacks(unsigned type, HeapFunctions& functions) {
    int index = GetHeapTypeIndex(type);
    if (index < 0) return false;
    functions = heapTypeData[index].functions;
    return true;
}

const char* HeapManager::GetHeapStr(unsigned type) {
    Heap* heap = GetHeap(type);
    return heap != nullptr ? heap->GetName() : nullptr;
}

void HeapManager::GetStatistics(unsigned type, HeapStatistics& stats) {
    if (type == 1) {
        stats = HeapStatistics{};
        return;
    }
    int index = GetHeapTypeIndex(type);
    if (index < 0) return;
    HeapTypeData& entry = heapTypeData[index];
    if (entry.heap != nullptr) {
        unsigned total = 0, used = 0, largest = 0;
        entry.heap->GetStatistics(total, used, largest);
        stats = HeapStatistics{total, used, largest};
    } else if (entry.functions.getStatistics != nullptr) {
        entry.functions.getStatistics(stats);
    } else {
        stats = HeapStatistics{};
    }
}

u32 HeapManager::GetPeakUsage(unsigned type) {
    Heap* heap = GetHeap(type);
    return heap != nullptr ? heap->GetPeakUsedBytes() : 0;
}

// ---------------------------------------------------------------- routing

void* HeapManager::AllocateInHeap(Heap* heap, unsigned long size, unsigned alignment, AllocationAlgorithm algorithm) {
    if (algorithm == AllocationFirstFit) return heap->AllocFirstFit(size, alignment);
    if (algorithm == AllocationLastFit) return heap->AllocLastFit(size, alignment);
    if (size <= 256 && heap->ArePoolsEnabled()) {
        // An alignment that is not a power of two counts as the next one (as
        // in the tree): the element size must stay a power of two.
        unsigned element = NextPowerOfTwo(size + 4 < alignment ? alignment : size + 4);
        if (element <= 256) return heap == PoolThreadCache::GetHeap() ? PoolThreadCache::Alloc(element < 8 ? 8 : element) : heap->MemPoolAlloc(element);
    }
    return heap->TreeAllocAligned(size, alignment);
}

void* HeapManager::AllocateDefault(unsigned long size, unsigned alignment) {
    HeapTypeData& entry = heapTypeData[0];
    UserHeaps* user = userHeaps;
    // Type 0 is the first entry from start-up on; until then, or with an
    // override of type 0, the request takes the full route.
    if (!IsRunning() || numHeapTypes == 0 || entry.type != 0 || entry.heap == nullptr ||
        (user != nullptr && (user->heaps[0] != nullptr || user->functions[0].allocate != nullptr))) {
        return DoAllocate(size, alignment, 0, true, AllocationDefault);
    }
    return AllocateInHeap(entry.heap, size, alignment, AllocationDefault);
}

void* HeapManager::Allocate(unsigned long size, unsigned alignment, unsigned type, AllocationAlgorithm algorithm) {
    return DoAllocate(size, alignment, type, true, algorithm);
}

void* HeapManager::DoAllocate(unsigned long size, unsigned alignment, unsigned type, bool useOverrides, AllocationAlgorithm algorithm) {
    if (!IsRunning()) return HostAllocate(size, alignment);
    int index = GetHeapTypeIndex(type);
    if (useOverrides && index >= 0) {
        if (UserHeaps* user = GetUserHeaps()) {
            if (user->heaps[index] != nullptr) return AllocateInHeap(user->heaps[index], size, alignment, algorithm);
            if (user->functions[index].allocate != nullptr) return user->functions[index].allocate(size, alignment);
        }
    }
    if (type == 2) {
        if (tempHeapSize != 0) {
            if (void* p = AllocateInHeap(TempHeap(), size, alignment, algorithm)) return p;
        }
        return DoAllocate(size, alignment, 0, useOverrides, algorithm);
    }
    // A type that was never registered has nothing to allocate from.
    if (index < 0) return nullptr;
    HeapTypeData& entry = heapTypeData[index];
    if (entry.heap != nullptr) return AllocateInHeap(entry.heap, size, alignment, algorithm);
    if (entry.functions.allocate != nullptr) return entry.functions.allocate(size, alignment);
    return nullptr;
}

Heap* HeapManager::FindHeapData(void* p, bool useOverrides, HeapFunctions*& functions) {
    functions = nullptr;
    if (Heap* heap = FirstHeapOwning(p, useOverrides)) return heap;
    if (useOverrides) {
        if (UserHeaps* user = GetUserHeaps()) {
            for (u32 i = 0; i < user->count && i < kMaxHeapTypes; ++i) {
                if (user->heaps[i] != nullptr && user->heaps[i]->Owns(p)) return user->heaps[i];
                if (CallbacksOwn(user->functions[i], p)) {
                    functions = &user->functions[i];
                    return nullptr;
                }
            }
        }
    }
    if (tempHeapSize != 0 && TempHeap()->Owns(p)) return TempHeap();
    // Newest first: a heap carved from another heap's block is found before it.
    for (u32 i = numHeapTypes; i-- > 0;) {
        HeapTypeData& entry = heapTypeData[i];
        if (entry.heap != nullptr) {
            if (entry.heap->Owns(p)) return entry.heap;
        } else if (CallbacksOwn(entry.functions, p)) {
            functions = &entry.functions;
            return nullptr;
        }
    }
    return nullptr;
}

bool HeapManager::Free(void* p) { return DoFree(p, true); }

bool HeapManager::DoFree(void* p, bool useOverrides) {
    if (p == nullptr) return true;
    if (Heap* heap = FirstHeapOwning(p, useOverrides)) {
        heap->FreeOwned(p);
        return true;
    }
    HeapFunctions* functions = nullptr;
    if (Heap* heap = FindHeapData(p, useOverrides, functions)) {
        heap->FreeOwned(p);
        return true;
    }
    if (functions != nullptr) {
        if (functions->release != nullptr) functions->release(p);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- temporary heap

Heap* HeapManager::GetTempHeap() { return TempHeap(); }

void HeapManager::SetTempHeapMemory(void* mem, unsigned size) {
    Heap* temp = TempHeap();
    if (tempHeapSize != 0) {
        temp->Purge();
        temp->Exit(Heap::AssertOnLeaks);
    }
    if (size != 0) {
        temp->Assign(mem, size);
        temp->Init();
    }
    tempHeapSize = size;
}

// ---------------------------------------------------------------- per-thread overrides

void HeapManager::ReserveThreadStorage() {
    if (gUserHeapsOffset == 0xFFFFFFFFu) gUserHeapsOffset = ThreadLocalStorageBase::Reserve(sizeof(UserHeaps));
}

// The table's place is fixed while the thread's block is: the allocator
// reads it on every request without asking for the block.
void HeapManager::InitUserHeaps() {
    u8* block = ThreadLocalStorageBase::GetBlock();
    if (block == nullptr || gUserHeapsOffset == 0xFFFFFFFFu) {
        userHeaps = nullptr;
        return;
    }
    userHeaps = reinterpret_cast<UserHeaps*>(block + gUserHeapsOffset);
    std::memset(static_cast<void*>(userHeaps), 0, sizeof(UserHeaps));
}

// The main thread's block is freed right after this.
void HeapManager::ExitUserHeaps() { userHeaps = nullptr; }

void HeapManager::OnThreadStart() { InitUserHeaps(); }

// The block goes next.
void HeapManager::OnThreadTermination() { userHeaps = nullptr; }
